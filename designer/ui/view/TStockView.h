// The stock view: the window that shows a stock document's label inside an
// MDI child frame: the paper with its labels in rows and columns. Dragging
// an edge of the paper, a label or a gap changes the stock's settings; the
// edge being dragged is shown on the window's drag feedback layer. The view
// scrolls (the child's rulers follow), zooms, and shows the pointer's
// position on the status bar in centimetres, inches, printer dots or
// millimetres.
#pragma once

#include "designer/ui/frame/TFramedView.h"
#include "designer/ui/view/TCommonViewData.h"
#include "designer/ui/view/TLabelViewObserver.h"
#include "platform/framework/TWindowView.h"
#include "platform/win/types/WinTypes.h"

#include <string>
#include <vector>

class TStockDocument;
class TLabel;
class TProductionState;
class TMDIChild;

class TStockView : public TWindowView, public TFramedView, public TLabelViewObserver {
public:
    explicit TStockView(TStockDocument& doc, TWindow* parent = nullptr);
    ~TStockView() override;

    const char* GetViewName() override { return "stockView"; }
    // The window menu's entry takes the title too.
    bool SetDocTitle(const char* docName, int index) override;

    TLabel* GetLabel(bool refresh = false) override { return ViewData.GetLabel(refresh); }
    // The stock's label is edited through the stock's own dialogs, never
    // from the rulers or the pickers.
    bool IsLabelView() const override { return false; }
    // The rulers follow the label's scrolling.
    void LabelScrolled(TLabel&, long hRange, long vRange, long hPos, long vPos) override
    {
        FollowLabelScroll(hRange, vRange, hPos, vPos);
        UpdateRulers(hPos, vPos);
    }
    bool CanEditLabel(bool, bool) override { return false; }
    LRESULT EvColorSelected(WPARAM, LPARAM) override { return 0; }
    LRESULT EvBarcodeSelected(WPARAM, LPARAM) override { return 0; }
    void SetChild(TMDIChild* child) { ViewData.SetChild(child); }
    TMDIChild* GetChild() const { return ViewData.GetChild(); }

    // Handle mode of the stock view; -2 takes the label's handle mode, 0.
    void SetEditMode(int mode);
    int GetEditMode() const { return EditMode; }
    // Unit of the status bar's position: 0 centimetres, 1 inches, 2 printer
    // dots, 3 millimetres; -2 takes the label's unit. The position is shown
    // again.
    void SetUnit(int unit) override;
    int GetUnit() const override { return Unit; }
    // Fits the paper, or one label, into the view.
    void ZoomToPaper();
    void ZoomToLabel();
    // The rulers take the view's new scroll position (the label sets it
    // when it fits or zooms the view).
    void UpdateRulers(long hPos, long vPos);
    // Binds the label to its printer again and redraws; 0, or the message
    // number of the failure.
    int ChangePrinterAndRedraw();
    void SetBkgndColor(TColor color);
    // A setting changed (passed on by the MDI client).
    virtual void SettingChanged(const char* section);
    const std::vector<std::string>& GetSettingChanges() const { return ViewData.GetSettingChanges(); }
    void Paint(TDC& dc, bool erase, RECT& rect) override;

    // The handle being dragged (0 for none), and whether feedback is drawn.
    int GetDraggedHandle() const { return DraggedHandle; }
    bool IsFeedbackShown() const { return FeedbackDC != nullptr; }
    // The pointer's last position (label device units) and the position
    // the status bar was last given, in the view's unit.
    POINT GetLastPosition() const { return LastPosition; }
    // Where the view's client point lies in the label's device space.
    POINT ToLabelDevice(POINT clientPoint) const;
    // The pointer's last position in the view's unit (x, y).
    std::pair<double, double> PositionInUnit() const;

    void EvLButtonDown(UINT modKeys, const POINT& point);
    void EvMouseMove(UINT modKeys, const POINT& point);
    void EvLButtonUp(UINT modKeys, const POINT& point);
    void EvLButtonDblClk(UINT modKeys, const POINT& point);
    void EvHScroll(UINT scrollCode, UINT thumbPos, HWND hWndCtl);
    void EvVScroll(UINT scrollCode, UINT thumbPos, HWND hWndCtl);
    void EvSetFocus(HWND lostFocus);
    void CmZoomIn();
    void CmZoomOut();
    void CmLabelSetup();
    void CmZoomToPaper() { ZoomToPaper(); }
    void CmZoomToLabel() { ZoomToLabel(); }

protected:
    void SetupWindow() override;

    TStockDocument& Doc;
    TCommonViewData ViewData;
    int EditMode = 0;

private:
    // The scroller's distance beyond the label's own view scroll.
    POINT GetScrollOffset() const;
    void DrawFeedback();
    void EndFeedback();
    void ShowPosition();
    void AfterScroll(bool horizontal, UINT scrollCode);
    void ShowModifiedMark();
    // Context help instead of the command while help is pending.
    bool HelpInstead(UINT command);

    int Unit = 0;
    HDC FeedbackDC = nullptr;
    POINT DragStart{};
    int DraggedHandle = 0;
    POINT LastPosition{};

    DECLARE_RESPONSE_TABLE(TStockView);
};

// Paints the label (the paper, its labels and the label's contents, or the
// stock lines of a stock) within the update rectangle of the client area,
// converted with the screen scale and moved by the view's scroll position;
// nothing while a print job runs. Answers the first label's rectangle in
// the client area (empty without a label). run is the production run the
// view shows (its simulation), or null.
RECT PaintLabelSheet(TDC& dc, TLabel* label, const RECT& update, TProductionState* run);
// The first label's rectangle in the client area.
RECT LabelSheetRect(const TLabel* label);
