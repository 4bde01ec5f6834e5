// Device contexts as the framework hands them to windows: a thin object over
// an HDC of the device interface, with the calls the windows make most. A
// TDC made from a handle leaves the handle alone; the derived kinds own
// theirs:
// - TPaintDC: the context of a window's paint message (its clipping is the
//   area to paint), made by TWindow::EvPaint;
// - TClientDC: the client area outside painting (GetDC / ReleaseDC);
// - TMemoryDC: a memory context compatible with another one.
#pragma once

#include "platform/win/gdi/Gdi.h"

class TWindow;

class TDC {
public:
    explicit TDC(HDC handle) : Handle(handle) {}
    virtual ~TDC() = default;
    TDC(const TDC&) = delete;
    TDC& operator=(const TDC&) = delete;

    HDC GetHDC() const { return Handle; }
    operator HDC() const { return Handle; }
    bool IsValid() const { return Handle != nullptr; }

    int SaveDC() const { return ::SaveDC(Handle); }
    bool RestoreDC(int savedDC = -1) const { return ::RestoreDC(Handle, savedDC) != 0; }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(Handle, index); }

    HGDIOBJ SelectObject(HGDIOBJ object) const { return ::SelectObject(Handle, object); }
    HGDIOBJ SelectStockObject(int index) const { return ::SelectObject(Handle, ::GetStockObject(index)); }
    int SetROP2(int rop) const { return ::SetROP2(Handle, rop); }
    int GetROP2() const { return ::GetROP2(Handle); }
    int SetBkMode(int mode) const { return ::SetBkMode(Handle, mode); }
    COLORREF SetBkColor(COLORREF color) const { return ::SetBkColor(Handle, color); }
    COLORREF SetTextColor(COLORREF color) const { return ::SetTextColor(Handle, color); }
    UINT SetTextAlign(UINT align) const { return ::SetTextAlign(Handle, align); }

    int SetMapMode(int mode) const { return ::SetMapMode(Handle, mode); }
    bool SetWindowOrg(const POINT& origin, POINT* old = nullptr) const
    {
        return ::SetWindowOrgEx(Handle, origin.x, origin.y, old) != 0;
    }
    bool SetViewportOrg(const POINT& origin, POINT* old = nullptr) const
    {
        return ::SetViewportOrgEx(Handle, origin.x, origin.y, old) != 0;
    }
    bool DPtoLP(POINT* points, int count = 1) const { return ::DPtoLP(Handle, points, count) != 0; }
    bool LPtoDP(POINT* points, int count = 1) const { return ::LPtoDP(Handle, points, count) != 0; }

    int IntersectClipRect(const RECT& r) const { return ::IntersectClipRect(Handle, r.left, r.top, r.right, r.bottom); }
    int GetClipBox(RECT& r) const { return ::GetClipBox(Handle, &r); }

    bool MoveTo(int x, int y) const { return ::MoveToEx(Handle, x, y, nullptr) != 0; }
    bool LineTo(int x, int y) const { return ::LineTo(Handle, x, y) != 0; }
    bool Rectangle(const RECT& r) const { return ::Rectangle(Handle, r.left, r.top, r.right, r.bottom) != 0; }
    bool Ellipse(const RECT& r) const { return ::Ellipse(Handle, r.left, r.top, r.right, r.bottom) != 0; }
    bool FillRect(const RECT& r, HBRUSH brush) const { return ::FillRect(Handle, &r, brush) != 0; }
    bool FrameRect(const RECT& r, HBRUSH brush) const { return ::FrameRect(Handle, &r, brush) != 0; }
    bool InvertRect(const RECT& r) const { return ::InvertRect(Handle, &r) != 0; }
    bool DrawFocusRect(const RECT& r) const { return ::DrawFocusRect(Handle, &r) != 0; }
    bool PatBlt(const RECT& r, DWORD rop = PATCOPY) const
    {
        return ::PatBlt(Handle, r.left, r.top, r.right - r.left, r.bottom - r.top, rop) != 0;
    }
    bool BitBlt(const RECT& dest, const TDC& source, const POINT& sourceOrigin, DWORD rop = SRCCOPY) const
    {
        return ::BitBlt(Handle, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source.Handle,
                        sourceOrigin.x, sourceOrigin.y, rop) != 0;
    }
    COLORREF SetPixel(int x, int y, COLORREF color) const { return ::SetPixel(Handle, x, y, color); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(Handle, x, y); }
    bool TextOut(int x, int y, const char* text, int count = -1) const;
    bool TextOut(int x, int y, const WCHAR* text, int count = -1) const;
    SIZE GetTextExtent(const char* text, int count = -1) const;

protected:
    HDC Handle;
};

// The context of the paint message being handled by window; valid only
// during that message.
class TPaintDC : public TDC {
public:
    explicit TPaintDC(TWindow& window);
    // Whether the background still needs erasing, and the area to paint.
    bool Erase() const { return EraseFlag; }
    const RECT& GetPaintRect() const { return PaintRect; }

private:
    bool EraseFlag = false;
    RECT PaintRect;
};

// The client area of a window outside painting (GetDC); released by the
// destructor.
class TClientDC : public TDC {
public:
    explicit TClientDC(TWindow& window);
    explicit TClientDC(HWND hwnd);
    ~TClientDC() override;

private:
    HWND Window;
};

// A memory context compatible with another context (the screen when none);
// deleted by the destructor.
class TMemoryDC : public TDC {
public:
    TMemoryDC();
    explicit TMemoryDC(const TDC& compatible);
    ~TMemoryDC() override;
};
