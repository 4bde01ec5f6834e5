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

// Paints label as a white sheet of its size at its zoom, with a frame, one
// centimetre from the top left of the client area; the rest is the window's
// background. Answers the sheet's rectangle (empty without a label).
RECT PaintLabelSheet(TDC& dc, const TLabel* label);
// The sheet's rectangle as PaintLabelSheet places it.
RECT LabelSheetRect(const TLabel* label);
