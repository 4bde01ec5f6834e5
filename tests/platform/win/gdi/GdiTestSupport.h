// Helpers of the device-context tests: a memory context with a bitmap of a
// chosen depth, its pixels as text, and the application object that fonts
// need.
#pragma once

#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/GdiQt.h"

#include <QApplication>

#include <cstdint>
#include <string>

namespace gditest {

// Fonts need an application object; when no other test has made one, a
// QApplication (which widget tests can share) is made and kept.
inline void EnsureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// A memory context with a white bitmap of width x height at bits per pixel.
class Canvas {
public:
    Canvas(int width, int height, int bits = 24)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(width, height, 1, UINT(bits), nullptr);
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, width, height, WHITENESS);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int Width() const { return GetDCImage(dc)->width(); }
    int Height() const { return GetDCImage(dc)->height(); }
    COLORREF Pixel(int x, int y) const
    {
        QRgb c = GetDCImage(dc)->pixel(x, y);
        return RGB(BYTE(qRed(c)), BYTE(qGreen(c)), BYTE(qBlue(c)));
    }
    // One line per row: '.' white, '#' black, 'o' any other colour.
    std::string Text() const
    {
        std::string s;
        for (int y = 0; y < Height(); ++y) {
            for (int x = 0; x < Width(); ++x) {
                COLORREF c = Pixel(x, y);
                s += c == RGB(255, 255, 255) ? '.' : c == 0 ? '#' : 'o';
            }
            s += '\n';
        }
        return s;
    }
    int Count(COLORREF color) const
    {
        int n = 0;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                n += Pixel(x, y) == color;
        return n;
    }
    int CountNotWhite() const { return Width() * Height() - Count(RGB(255, 255, 255)); }
    // The bounds of the pixels that are not white: left, top, right, bottom
    // (exclusive), or all zero when there are none.
    RECT InkBox() const
    {
        RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                if (Pixel(x, y) != RGB(255, 255, 255)) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        if (r.left == INT32_MAX)
            return RECT{0, 0, 0, 0};
        return r;
    }
    uint64_t Checksum() const
    {
        uint64_t h = 1469598103934665603ull;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x) {
                h ^= Pixel(x, y);
                h *= 1099511628211ull;
            }
        return h;
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

// Rows of text joined with newlines, for pixel pictures in tests.
inline std::string Rows(std::initializer_list<const char*> rows)
{
    std::string s;
    for (const char* r : rows) {
        s += r;
        s += '\n';
    }
    return s;
}

} // namespace gditest
