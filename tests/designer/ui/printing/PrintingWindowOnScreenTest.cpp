// The Printing window of a large job as a user meets it on a real screen,
// under a window manager: a label on the virtual label printer (which makes
// a page's copies itself, so 20,000 labels are one page of 20,000 copies)
// opened from the command line, Ctrl+P, 20,000 labels to a print file, all
// typed and clicked through the X server. The window is drawn whole (its
// texts and its Cancel in the screen's pixels) before the first page goes
// out, a click on Cancel 0.3 s after the print was ordered (or as the pages
// start, when a loaded machine starts them later) stops the job at once,
// and nothing is left where the pages were to go.
//
// These tests run on the X server and window manager that
// WindowPlacement.* (WindowPlacementTest.cpp) starts for them.
#include "designer/model/document/TLabel.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/ui/printing/APXProdDialog.h"
#include "tests/designer/ui/shell/DesignerOnScreen.h"
#include "tests/support/TestHome.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace printing_window_on_screen_test {

namespace {

using Clock = std::chrono::steady_clock;

qint64 Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The Printing window as the program shows it, taken when it is shown (its
// native window, where its Cancel and its texts are, its background) and
// when it goes.
class TPrintingWindowWatch : public QObject {
public:
    TPrintingWindowWatch() { qApp->installEventFilter(this); }
    ~TPrintingWindowWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* w = qobject_cast<QWidget*>(object);
        if (!w || !w->isWindow())
            return false;
        if (event->type() == QEvent::Show && !Shown && w->windowTitle() == QStringLiteral("Printing")) {
            Shown = w;
            Take(*w);
            Window = xscreen::WindowOf(*w);
            // Gone with the job: hidden or deleted.
            QObject::connect(w, &QObject::destroyed, this, [this] {
                if (!Gone)
                    Gone = Clock::now();
            });
        } else if (w == Shown && event->type() == QEvent::Paint) {
            // Laid out again: the places as painted.
            Take(*w);
        } else if (w == Shown && event->type() == QEvent::Hide && !Gone) {
            Gone = Clock::now();
        }
        return false;
    }
    // Where the window's texts and its Cancel are.
    void Take(const QWidget& w)
    {
        std::lock_guard lock(Lock);
        Texts.clear();
        // What is printed and where it goes (the page's number changes).
        for (QLabel* text : w.findChildren<QLabel*>())
            if (text->text().startsWith(QStringLiteral("Printing ")) || text->text().startsWith(QStringLiteral("to ")) ||
                text->text().startsWith(QStringLiteral("on ")))
                Texts.push_back({text->text().toStdString(), Area(*text)});
        for (QPushButton* button : w.findChildren<QPushButton*>())
            if (button->text().remove('&') == QStringLiteral("Cancel"))
                Cancel = Area(*button);
    }
    static QRect Area(const QWidget& w)
    {
        return QRect(xscreen::InWindow(w, QPoint(0, 0)), xscreen::InWindow(w, QPoint(w.width(), w.height())) -
                                                              QPoint(1, 1));
    }

    struct TText {
        std::string Text;
        QRect At;
    };
    std::mutex Lock;
    std::vector<TText> Texts;
    QRect Cancel;
    const QWidget* Shown = nullptr;
    std::atomic<unsigned long> Window{0};
    std::optional<Clock::time_point> Gone;
};

// What a picture of the Printing window shows of it: the share of its
// pixels in its most frequent colour when that is a light one (its
// background), and for each of its texts and its Cancel the dark pixels
// (the characters) in its place. A window the program has not painted shows
// no background and no characters.
struct TDrawnWindow {
    double BackgroundShare = 0;
    std::vector<std::pair<std::string, int>> Characters;
};

TDrawnWindow Read(const QImage& picture, TPrintingWindowWatch& watch)
{
    TDrawnWindow seen;
    if (picture.isNull())
        return seen;
    std::lock_guard lock(watch.Lock);
    std::map<QRgb, qint64> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++colours[picture.pixel(x, y)];
    const auto most = std::max_element(colours.begin(), colours.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most != colours.end() && qGray(most->first) > 200)
        seen.BackgroundShare = double(most->second) / (double(picture.width()) * picture.height());
    auto dark = [&](const QRect& area) {
        int n = 0;
        for (int y = std::max(0, area.top()); y <= std::min(picture.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(picture.width() - 1, area.right()); ++x)
                n += qGray(picture.pixel(x, y)) < 100;
        return n;
    };
    for (const auto& text : watch.Texts)
        seen.Characters.emplace_back(text.Text, dark(text.At));
    seen.Characters.emplace_back("Cancel", dark(watch.Cancel));
    return seen;
}

class PrintingWindowOnScreen : public DesignerOnScreenTest {};

TEST_F(PrintingWindowOnScreen, DISABLED_IsDrawnBeforeTheFirstPageAndItsCancelStopsTwentyThousandCopies)
{
    const std::string folder = testsupport::HomePath("large-job");
    std::filesystem::create_directories(folder + "/out");
    const std::string label = folder + "/example.lbt", target = folder + "/out/many.prn";
    std::filesystem::copy_file(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt", label);

    TPrintingWindowWatch watch;
    // The window's picture when the job made its first file at the target
    // (before its first page); when Cancel was clicked.
    QImage atFirstFile;
    std::optional<Clock::time_point> ordered, clicked;
    std::thread clicker;
    std::string failed;
    bool attached = false, done = false;
    int stage = 0;
    QElapsedTimer idle;
    QTimer steps;
    bool fileMade = false;
    std::string firstFile;

    RunDesigner({"Design", label}, [&](lumoApp& app) {
        auto* doc = dynamic_cast<lumoDocument*>(app.GetDocManager()->GetCurrentDoc());
        if (!doc) {
            failed = "the label was not opened";
            Close(app);
            return;
        }
        attached = doc->GetLabel()->GetSVisor().IsAttached();
        // The user's steps, each once the window it goes to is there.
        idle.start();
        QObject::connect(&steps, &QTimer::timeout, [&] {
            if (stage < 99 && idle.elapsed() > 20000) {
                failed = "stuck at step " + std::to_string(stage) + (watch.Window ? ", the Printing window shown" : "") +
                         (watch.Gone ? " and gone" : "");
                stage = 99;
            }
            switch (stage) {
            case 0:
                xscreen::Keys({"ctrl+p"});
                stage = 1;
                idle.restart();
                break;
            case 1:
                // The print dialog: 20,000 labels, to a file, Print.
                if (auto* print = ActiveDialog<APXProdDialog>()) {
                    QWidget* quantity = print->GetDlgItem(APXProdDialog::IdQuantity)->GetWidget();
                    auto* toFile = qobject_cast<QCheckBox*>(print->GetDlgItem(APXProdDialog::IdPrintToFile)->GetWidget());
                    xscreen::Click(*quantity);
                    xscreen::Keys({"ctrl+a"});
                    xscreen::Type("20000");
                    // On its box: a check box takes clicks on its box and text only.
                    if (toFile && !toFile->isChecked())
                        xscreen::Click(*toFile, QPoint(toFile->height() / 2, toFile->height() / 2));
                    xscreen::Click(*print->GetDlgItem(IDOK)->GetWidget());
                    stage = 2;
                    idle.restart();
                }
                break;
            case 2:
                // The print file's dialog: its name typed over the one
                // proposed, then Enter starts the job.
                if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                    files && files->isActiveWindow() && !files->windowHandle()->frameMargins().isNull()) {
                    if (auto* name = files->findChild<QLineEdit*>("fileNameEdit"))
                        xscreen::Click(*name);
                    xscreen::Keys({"ctrl+a"});
                    xscreen::Type(target);
                    // The clicker watches the target from before the
                    // job starts; Cancel is clicked 0.3 s after Enter.
                    const int notify = inotify_init1(IN_CLOEXEC);
                    inotify_add_watch(notify, (folder + "/out").c_str(), IN_CREATE | IN_MOVED_TO);
                    const Clock::time_point enter = Clock::now();
                    clicker = std::thread([&, notify, enter] {
                        // The job's first file at the target: its print
                        // file's temporary, made as its pages start. The
                        // window's pixels then are what it showed before
                        // the first page.
                        pollfd fd{notify, POLLIN, 0};
                        fileMade = poll(&fd, 1, 10000) > 0;
                        const unsigned long window = watch.Window;
                        if (fileMade && window)
                            atFirstFile = xscreen::WindowPixels(window);
                        if (fileMade) {
                            alignas(inotify_event) char events[4096];
                            const ssize_t n = read(notify, events, sizeof events);
                            if (n >= ssize_t(sizeof(inotify_event)))
                                firstFile = reinterpret_cast<inotify_event*>(events)->name;
                        }
                        close(notify);
                        if (!fileMade || !window)
                            return;
                        // Cancel 0.3 s after Enter, on the job making its
                        // copies (on a loaded machine the pages may start
                        // later: then as they start).
                        std::this_thread::sleep_until(enter + std::chrono::milliseconds(300));
                        QRect cancel;
                        {
                            std::lock_guard lock(watch.Lock);
                            cancel = watch.Cancel;
                        }
                        clicked = Clock::now();
                        xscreen::ClickAt(window, cancel.center());
                    });
                    ordered = enter;
                    xscreen::Keys({"Return"});
                    stage = 3;
                    idle.restart();
                }
                break;
            case 3:
                // The job ended; the print dialog, when it comes back
                // ("Close after printing" off), is closed.
                if (watch.Gone) {
                    if (auto* print = ActiveDialog<APXProdDialog>())
                        xscreen::Click(*print->GetDlgItem(IDCANCEL)->GetWidget());
                    else if (QApplication::activeModalWidget() || idle.elapsed() < 500)
                        break;
                    stage = 99;
                }
                break;
            default:
                break;
            }
            // The end, once no job runs: what is left open is closed.
            if (stage == 99 && !done && (!watch.Window || watch.Gone)) {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    if (TWindow* dialog = TWindowSystem::FromWidget(modal))
                        dialog->CloseWindow(IDCANCEL);
                    return;
                }
                done = true;
                steps.stop();
                Close(app);
            }
        });
        steps.start(20);
    });
    if (clicker.joinable())
        clicker.join();

    ASSERT_TRUE(failed.empty()) << failed;
    EXPECT_TRUE(attached) << "the label prints through the virtual printer's driver";
    ASSERT_TRUE(ordered);
    ASSERT_NE(watch.Window.load(), 0u) << "no Printing window";

    // Drawn whole before the first page: in the screen's pixels the window
    // has its background, and characters where each text and Cancel are.
    ASSERT_TRUE(fileMade) << "the job made no file at the target";
    {
        SCOPED_TRACE("the job's first file: " + firstFile);
        ASSERT_FALSE(atFirstFile.isNull()) << "the window was not on the screen";
        const TDrawnWindow seen = Read(atFirstFile, watch);
        EXPECT_GT(seen.BackgroundShare, 0.6) << "the window's own background";
        ASSERT_GE(seen.Characters.size(), 3u) << "two texts and Cancel";
        for (const auto& [text, characters] : seen.Characters)
            EXPECT_GE(characters, 20) << "\"" << text << "\" not drawn";
    }
    {
        std::lock_guard lock(watch.Lock);
        bool namesTarget = false;
        for (const auto& text : watch.Texts)
            namesTarget = namesTarget || text.Text == "to \"" + target + "\"";
        EXPECT_TRUE(namesTarget) << "the window names the print file";
    }

    // Cancel 0.3 s after the print was ordered stopped the job at once.
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(watch.Gone);
    EXPECT_LT(Ms(*clicked, *watch.Gone), 1000) << "the job went on after Cancel";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // Nothing at the target: no print file, picture or temporary file.
    EXPECT_TRUE(FilesIn(folder + "/out").empty()) << ::testing::PrintToString(FilesIn(folder + "/out"));
}

} // namespace

}  // namespace printing_window_on_screen_test
