/*
 * Keeps a stock document's label on screen: the view registers as the label's window on
 * construction, passes printer and setting changes to its view data, and paints with the same
 * sheet routine as lumoView.
 */
#include "designer/view/TStockView.h"

#include "designer/document/TLabel.h"
#include "designer/document/TStockDocument.h"
#include "platform/framework/TDC.h"

TStockView::TStockView(TStockDocument& doc, TWindow* parent)
    : TWindowView(doc, parent), Doc(doc), ViewData(&doc.GetData())
{
    if (TLabel* label = GetLabel())
        label->Window = this;
}

TStockView::~TStockView()
{
    // The pointer is cleared only while it still names this view, so another view that took over
    // the label stays registered.
    if (IsOK())
        if (TLabel* label = GetLabel(); label && label->Window == this)
            label->Window = nullptr;
}

void TStockView::SetEditMode(int mode)
{
    EditMode = mode == -2 ? 0 : mode;
}

int TStockView::ChangePrinterAndRedraw()
{
    const int result = ViewData.ChangePrinter();
    if (result == 0 && IsWindow())
        Invalidate();
    return result;
}

void TStockView::SetBkgndColor(TColor color)
{
    TWindow::SetBkgndColor(color.GetValue());
}

void TStockView::SettingChanged(const char* section)
{
    ViewData.NoteSettingChange(section);
    if (IsWindow())
        Invalidate();
}

void TStockView::ReloadStockFlags() {}

void TStockView::Paint(TDC& dc, bool, RECT& rect)
{
    PaintLabelSheet(dc, ViewData.GetLabel(false), rect);
}
