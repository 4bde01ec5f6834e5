// Gadgets: the light parts of a gadget window (status bars, message bars),
// laid out side by side and painted by their window. A gadget has an
// identifier, a border, bounds in its window's client co-ordinates, and an
// enabled state; a text gadget shows a text in a width given in characters
// of its window's font.
#pragma once

#include "platform/win/types/WinMessages.h"
#include "platform/win/types/WinTypes.h"

#include <string>

class TDC;
class TGadgetWindow;

class TGadget {
public:
    enum TBorderStyle { None, Plain, Raised, Recessed, Embossed };

    explicit TGadget(int id = 0, TBorderStyle borderStyle = None);
    virtual ~TGadget();
    TGadget(const TGadget&) = delete;
    TGadget& operator=(const TGadget&) = delete;

    int GetId() const { return Id; }
    TGadgetWindow* GetGadgetWindow() const { return Window; }
    const RECT& GetBounds() const { return Bounds; }

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return Enabled; }
    void SetVisible(bool visible);
    bool IsVisible() const { return Visible; }
    void SetBorderStyle(TBorderStyle style);
    TBorderStyle GetBorderStyle() const { return BorderStyle; }
    // Pixels of the border on each side (0 or 1; 2 for Embossed).
    int BorderWidth() const;

    // Takes the width left over in its window.
    bool WideAsPossible = false;
    // Pixels between the border and the content, left and right.
    int HorizontalMargin = 2;

    // The size the gadget would like (width at least; the window sets the
    // height).
    virtual void GetDesiredSize(SIZE& size);
    // Paints the border and then the content (PaintContent) inside it.
    virtual void Paint(TDC& dc);
    virtual void PaintContent(TDC& dc, const RECT& inner);

    // Mouse input that the window passes to the gadget under the pointer
    // (or to the gadget that holds the window's capture).
    virtual void LButtonDown(UINT modKeys, const POINT& point);
    virtual void LButtonUp(UINT modKeys, const POINT& point);
    virtual void MouseMove(UINT modKeys, const POINT& point);

    // Asks the window to paint the gadget again.
    void Invalidate();
    bool PtIn(const POINT& point) const { return Visible && PtInRect(&Bounds, point); }

protected:
    friend class TGadgetWindow;
    // Called when the gadget has been placed in or taken from a window.
    virtual void Inserted() {}
    virtual void Removed() {}

    TGadgetWindow* Window = nullptr;
    RECT Bounds;
    int Id;
    TBorderStyle BorderStyle;
    bool Enabled = true;
    bool Visible = true;
};

// Text in a width of NumChars average characters of the window's font.
class TTextGadget : public TGadget {
public:
    enum TAlign { Left, Center, Right };

    // text: narrow text in the ANSI code page (UTF-8 once SetUtf8 is
    // on), or null.
    explicit TTextGadget(int id = 0, TBorderStyle borderStyle = Recessed, TAlign align = Left, UINT numChars = 10,
                         const char* text = nullptr);

    const std::string& GetText() const { return Text; }
    void SetText(const char* text);
    UINT GetNumChars() const { return NumChars; }
    void SetNumChars(UINT numChars);
    // A text the gadget is wide enough to show whole, measured in the
    // window's font; the gadget is never narrower than its characters.
    void SetWidestText(const std::string& text);
    TAlign GetAlign() const { return Align; }
    // Whether the text is UTF-8 (any script) rather than the code page.
    void SetUtf8(bool utf8);
    bool IsUtf8() const { return Utf8; }

    void GetDesiredSize(SIZE& size) override;
    void PaintContent(TDC& dc, const RECT& inner) override;

protected:
    std::string Text;
    TAlign Align;
    UINT NumChars;
    std::string WidestText;
    bool Utf8 = false;
};

// Empty room between gadgets.
class TSeparatorGadget : public TGadget {
public:
    explicit TSeparatorGadget(int size = 6);
    void GetDesiredSize(SIZE& size) override;
    void PaintContent(TDC&, const RECT&) override {}

private:
    int Size;
};
