// The stock view: the window that shows a stock document's label inside an
// MDI child frame, painted like a label view.
#pragma once

#include "designer/view/TCommonViewData.h"
#include "platform/framework/TView.h"
#include "platform/win/types/WinTypes.h"

#include <string>
#include <vector>

class TStockDocument;
class TLabel;
class TMDIChild;

class TStockView : public TWindowView {
public:
    explicit TStockView(TStockDocument& doc, TWindow* parent = nullptr);
    ~TStockView() override;

    const char* GetViewName() override { return "stockView"; }

    TLabel* GetLabel(bool refresh = false) { return ViewData.GetLabel(refresh); }
    void SetChild(TMDIChild* child) { ViewData.SetChild(child); }
    TMDIChild* GetChild() const { return ViewData.GetChild(); }

    // Handle mode of the stock view; -2 takes the label's handle mode, 0.
    void SetEditMode(int mode);
    int GetEditMode() const { return EditMode; }
    // Binds the label to its printer again and redraws; 0, or the message
    // number of the failure.
    int ChangePrinterAndRedraw();
    void SetBkgndColor(TColor color);
    // A setting changed (passed on by the MDI client).
    virtual void SettingChanged(const char* section);
    const std::vector<std::string>& GetSettingChanges() const { return ViewData.GetSettingChanges(); }
    // Re-reads the stock flags (a stock view keeps none of its own).
    virtual void ReloadStockFlags();

    void Paint(TDC& dc, bool erase, RECT& rect) override;

protected:
    TStockDocument& Doc;
    TCommonViewData ViewData;
    int EditMode = 0;
};

// Paints the label (the paper, its labels and the label's contents, or the
// stock lines of a stock) within the update rectangle of the client area,
// converted with the screen scale and moved by the view's scroll position;
// nothing while a print job runs. Answers the first label's rectangle in
// the client area (empty without a label).
RECT PaintLabelSheet(TDC& dc, TLabel* label, const RECT& update);
// The first label's rectangle in the client area.
RECT LabelSheetRect(const TLabel* label);
