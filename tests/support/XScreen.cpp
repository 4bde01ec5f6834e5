/*
 * Drives windows on an X display with xdotool and reads their pixels back over xcb. Widget points
 * are first turned into native window pixels by InWindow, then Click hands them with the window's
 * id to ClickAt; clicks, keys and text all end in Xdotool, which forks a process and waits for it.
 * WindowPixels is independent of that path and opens a connection for each call.
 */
#include "tests/support/XScreen.h"

#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace xscreen {

bool CanGiveInput()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

bool Xdotool(const std::vector<std::string>& arguments)
{
    // Made before the fork: the child only replaces itself.
    std::vector<std::string> words{"xdotool"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // Holds pointers into the strings of words, so words must not change from here until the exec.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would stay unreaped and a good
    // run would count as failed.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QPoint InWindow(const QWidget& widget, QPoint local)
{
    // Qt's coordinates are logical, X's are native. A local point (10, 20) in a widget at (30, 40)
    // of its window is (40, 60), and at a ratio of 2 it becomes (80, 120).
    const QPointF logical = widget.mapTo(widget.window(), QPointF(local));
    const qreal ratio = widget.window()->devicePixelRatioF();
    return QPoint(int(std::lround(logical.x() * ratio)), int(std::lround(logical.y() * ratio)));
}

unsigned long WindowOf(const QWidget& widget)
{
    return static_cast<unsigned long>(widget.window()->winId());
}

bool ClickAt(unsigned long window, QPoint at)
{
    // Move and click go in one xdotool run, so no second process has to start between them.
    return Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(at.x()), std::to_string(at.y()),
                    "click", "1"});
}

bool Click(const QWidget& widget)
{
    return Click(widget, widget.rect().center());
}

bool Click(const QWidget& widget, QPoint local)
{
    return ClickAt(WindowOf(widget), InWindow(widget, local));
}

bool Keys(std::initializer_list<const char*> keys)
{
    std::vector<std::string> arguments{"key", "--delay", "60"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return Xdotool(arguments);
}

bool Type(const std::string& text)
{
    // The "--" ends the options, so that text starting with a hyphen is typed and not parsed.
    return Xdotool({"type", "--delay", "15", "--", text});
}

QImage WindowPixels(unsigned long window)
{
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> c(xcb_connect(nullptr, nullptr),
                                                                          xcb_disconnect);
    // xcb_connect returns an object even when it fails, so the error state has to be asked for as
    // well.
    if (!c || xcb_connection_has_error(c.get()))
        return {};
    const auto win = static_cast<xcb_window_t>(window);
    // xcb replies are allocated with malloc and belong to the caller, hence std::free. The null
    // error argument means that a failed request shows only as a null reply.
    const std::unique_ptr<xcb_get_geometry_reply_t, void (*)(void*)> geometry(
        xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), win), nullptr), std::free);
    if (!geometry || geometry->width == 0 || geometry->height == 0)
        return {};
    // An unmapped window has no pixels to give (the request fails).
    const std::unique_ptr<xcb_get_image_reply_t, void (*)(void*)> image(
        xcb_get_image_reply(c.get(),
                            xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, win, 0, 0, geometry->width,
                                          geometry->height, ~0u),
                            nullptr),
        std::free);
    if (!image)
        return {};
    const int w = geometry->width, h = geometry->height;
    // Depth 24 or 32, 32 bits a pixel, rows padded to 32 bits: as Qt's RGB32.
    if (xcb_get_image_data_length(image.get()) < w * h * 4)
        return {};
    // The inner QImage merely wraps the reply's memory, which is freed on return; copy() gives the
    // result pixels of its own.
    QImage pixels = QImage(xcb_get_image_data(image.get()), w, h, w * 4, QImage::Format_RGB32).copy();
    // The server leaves the fourth byte as it likes; Qt's RGB32 has it full.
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] |= 0xFF000000u;
    }
    return pixels;
}

} // namespace xscreen
