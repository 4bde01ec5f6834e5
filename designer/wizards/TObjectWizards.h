// The wizards of the label objects: text, box, ellipse and barcode, and the
// runs that edit an existing object with them.
//
// The run functions wrap a wizard on an object of the label into one undo
// step: when the wizard is accepted, the object's state before it (the copy
// the caller made) is recorded for undo, and the screen area of the object
// before and after is added to the area to repaint.
#pragma once

#include "designer/wizards/TObjectWizard.h"
#include "designer/wizards/TShapeWizards.h"
#include "designer/wizards/TTextWizard.h"

class TBarcodeWizard : public TObjectWizard {
public:
    static constexpr int ResourceId = 1490;
    // barcodeFlag is the caller's second flag (the barcode is edited from
    // the object's own command rather than made).
    TBarcodeWizard(TWindow* parent, TLabel* label, TObject* object, bool notNew, int barcodeFlag = 0);
    int GetBarcodeFlag() const { return BarcodeFlag; }
    bool CanGoNext() override { return false; }

private:
    int BarcodeFlag;
};

// Runs the text wizard on a text of the label; copy is the text as it was
// before, repaint grows by the text's screen area. deleted tells whether
// the wizard deleted the object (then the caller must not use it).
int RunTextWizard(TLabel* label, TObject* object, TObject* copy, RECT& repaint, bool& deleted);
// The same for a box and an ellipse.
int RunRectangleWizard(TLabel* label, TObject* object, TObject* copy, RECT& repaint);
int RunEllipseWizard(TLabel* label, TObject* object, TObject* copy, RECT& repaint);
