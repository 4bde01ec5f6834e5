// Gadget windows lay their gadgets out from left to right in the order they
// were inserted, each at its desired width (a gadget that is wide as
// possible takes what is left), over the window's whole height, and paint
// them. The window's font (a LOGFONT) gives the gadgets' text and the width
// of a character; the window's desired height fits one line of it.
//
// TMessageBar is a gadget window whose first gadget, the message gadget
// (IDG_MESSAGE), takes the width left over and shows a message text, or a
// hint text while one is set.
#pragma once

#include "platform/framework/FrameworkIds.h"
#include "platform/framework/TGadget.h"
#include "platform/framework/TWindow.h"

#include <memory>
#include <vector>

class TGadgetWindow : public TWindow {
public:
    enum TPlacement { Before, After };

    // font: the window's font (null: the interface font, 8 points).
    explicit TGadgetWindow(TWindow* parent = nullptr, const LOGFONT* font = nullptr);

    // While set, gadget windows made measure their font when they are first
    // painted instead of when they are made, with the sizes of an 8-point
    // font until then: a run that shows no window (a silent command-file
    // run) then never starts the font configuration for them.
    static void SetMeasureWhenPainted(bool on);
    ~TGadgetWindow() override;

    // Takes ownership of gadget and places it before or after sibling (null:
    // at the start or at the end).
    virtual void Insert(TGadget& gadget, TPlacement placement = After, TGadget* sibling = nullptr);
    // Gives ownership of gadget back to the caller; null when it is not here.
    virtual TGadget* Remove(TGadget& gadget);

    unsigned NumGadgets() const { return unsigned(Gadgets.size()); }
    TGadget* FirstGadget() const { return Gadgets.empty() ? nullptr : Gadgets.front().get(); }
    TGadget* NextGadget(const TGadget& gadget) const;
    TGadget* GadgetWithId(int id) const;
    // The visible gadget whose bounds hold point (client co-ordinates).
    TGadget* GadgetFromPoint(const POINT& point) const;

    // Mouse capture of a gadget: its window holds the capture for it.
    bool GadgetSetCapture(TGadget& gadget);
    void GadgetReleaseCapture(TGadget& gadget);
    TGadget* GadgetWithCapture() const { return Capture; }

    void SetFont(const LOGFONT& font);
    const LOGFONT& GetFont() const { return Font; }
    // Metrics of the font, measured on the screen context.
    int GetFontHeight() const { return FontHeight; }
    int GetAverageCharWidth() const { return AveCharWidth; }
    // Width of a narrow text in the font, measured on the screen context.
    int GetTextWidth(const std::string& text) const;
    // A font object of the font for painting (owned by the window).
    HFONT GetFontHandle() const { return FontHandle; }

    // Height for one line of text with the gadgets' borders.
    int GetDesiredHeight() const;
    // Places the gadgets again and repaints.
    virtual void LayoutSession();
    void GadgetChangedSize(TGadget& gadget);

    void Paint(TDC& dc, bool erase, RECT& rect) override;
    bool IdleAction(long idleCount) override;

protected:
    void SetupWindow() override;
    void EvSize(UINT sizeType, const SIZE& size);
    void EvLButtonDown(UINT modKeys, const POINT& point);
    void EvLButtonUp(UINT modKeys, const POINT& point);
    void EvLButtonDblClk(UINT modKeys, const POINT& point);
    void EvMouseMove(UINT modKeys, const POINT& point);

    std::vector<std::unique_ptr<TGadget>> Gadgets;
    TGadget* Capture = nullptr;

private:
    void Measure();

    static bool MeasureWhenPainted;
    bool Measured = false;

    LOGFONT Font;
    HFONT FontHandle = nullptr;
    int FontHeight = 13;
    int AveCharWidth = 6;

    DECLARE_RESPONSE_TABLE(TGadgetWindow);
};

class TMessageBar : public TGadgetWindow {
public:
    explicit TMessageBar(TWindow* parent = nullptr, const LOGFONT* font = nullptr);

    TTextGadget* GetMessageGadget() const;
    // The message gadget's text.
    void SetText(const char* text);
    std::string GetText() const;
    // Shows text in place of the message until the hint is cleared (null).
    void SetHintText(const char* text);
    bool IsShowingHint() const { return ShowingHint; }

private:
    std::string Message;
    bool ShowingHint = false;
};
