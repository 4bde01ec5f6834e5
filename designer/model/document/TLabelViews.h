// The one way a label tells the windows that show it what changed. A view
// registers with its label (TLabel::Views) as a TLabelObserver; the label
// announces a change to every registered view, and each view decides what
// to repaint or show. The label knows no window class: without a view
// (printing, a command file, a test) the announcements go nowhere.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <vector>

class TLabel;

// The status texts a label shows in the status bar of its view's window.
enum class TLabelStatusText {
    PrinterName,  // the label's printer (code page)
    SideText,     // the side, face and form shown in the file-name field (code page)
    Message,      // the selection's or a print job's message (UTF-8)
};

// The dimensions bar of the label's window.
enum class TDimensionsBarChange { Show, Hide, Update };

// What a view tells its label of itself where the label lays out its
// canvas: the client area's size in pixels and its scroller's units, page
// and position (units below 1 count as 1; no scroller: scrolled says so).
struct TLabelViewport {
    int64_t width = 0;
    int64_t height = 0;
    bool scroller = false;
    int xUnit = 1;
    int yUnit = 1;
    long xPage = 0;
    long yPage = 0;
    long xPos = 0;
    long yPos = 0;
};

class TLabelObserver {
public:
    virtual ~TLabelObserver() = default;

    // Part of the label's picture changed: area in the view's device
    // pixels, or null for all of it; erase: the background is drawn again.
    virtual void LabelChanged(TLabel& label, const RECT* area, bool erase) = 0;
    // The label set its view's scroll range and position anew (zoom, fit),
    // in scroll units: the rulers follow.
    virtual void LabelScrolled(TLabel&, long /*hRange*/, long /*vRange*/, long /*hPos*/, long /*vPos*/) {}
    // An editor opened at a double click: the pointer mode that suits the
    // selection (1 nothing selected, 3 a selection).
    virtual void LabelEditorOpened(TLabel&, int /*mode*/) {}
    // A status text of the label.
    virtual void LabelStatusChanged(TLabel&, TLabelStatusText, const char* /*text*/) {}
    // The selection changed and the panes and bars around the view may
    // show it; true when the view has such panes.
    virtual bool LabelSelectionChanged(TLabel&) { return false; }
    // The dimensions bar shows, hides or shows the label's values again.
    virtual void LabelDimensionsBar(TLabel&, TDimensionsBarChange) {}
    // A label setup was accepted: rulers in the label's unit, the bars and
    // side panes refill (the printer or its fonts may have changed).
    virtual void LabelSetupApplied(TLabel&, int /*unit*/) {}
    // The label is being destroyed while the view is still registered: the
    // view forgets it (and must not take itself off).
    virtual void LabelGoing(TLabel&) {}

    // What the label asks of a view (not announcements): the handle of the
    // view's window, which owns the label's messages (null while the view
    // is no window), and the view's viewport (false: none to give).
    virtual HWND LabelWindowHandle(const TLabel&) const { return nullptr; }
    virtual bool LabelViewport(const TLabel&, TLabelViewport&) const { return false; }
};

// The views registered with one label, and the announcements to them.
class TLabelViews {
public:
    explicit TLabelViews(TLabel& label) : Label(label) {}
    // Tells the views still registered that the label goes.
    ~TLabelViews();
    TLabelViews(const TLabelViews&) = delete;
    TLabelViews& operator=(const TLabelViews&) = delete;

    // Registers a view (once; again is harmless) and takes it off.
    void Add(TLabelObserver* view);
    void Remove(TLabelObserver* view);
    bool Empty() const { return Views.empty(); }
    // Whether view is the one registered last (the one shown last).
    bool IsLast(const TLabelObserver* view) const { return !Views.empty() && Views.back() == view; }
    // The registered views, the one registered last at the end.
    const std::vector<TLabelObserver*>& List() const { return Views; }

    void Changed(const RECT* area = nullptr, bool erase = true);
    void Changed(const RECT& area, bool erase = true) { Changed(&area, erase); }
    void Scrolled(long hRange, long vRange, long hPos, long vPos);
    void EditorOpened(int mode);
    void StatusChanged(TLabelStatusText which, const char* text);
    bool SelectionChanged();
    void DimensionsBar(TDimensionsBarChange change);
    void SetupApplied(int unit);

    // The window of the view registered last that is a window: it owns the
    // label's messages (null without one, and the messages have no owner).
    HWND Owner() const;
    // Whether a view shows the label in a window.
    bool Shown() const { return Owner() != nullptr; }
    // Whether a view of a window (made or still to be made) shows the
    // label: one that gives a viewport.
    bool HasWindowView() const
    {
        TLabelViewport viewport;
        return Viewport(viewport);
    }
    // The viewport of the view registered last that gives one.
    bool Viewport(TLabelViewport& viewport) const;

private:
    // Each announcement goes to a copy of the list: a view may register or
    // leave while it is told.
    template <class Call>
    void Tell(Call call);

    TLabel& Label;
    std::vector<TLabelObserver*> Views;
};
