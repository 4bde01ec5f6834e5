// The wizards of the label objects: text, box, ellipse and barcode, and the
// runs that edit an existing object with them.
//
// The run functions wrap a wizard on an object of the label into one undo
// step: when the wizard is accepted, the object's state before it (the copy
// the caller made) is recorded for undo, and the screen area of the object
// before and after is added to the area to repaint.
#pragma once

#include "designer/ui/wizards/TBarcodeWizard.h"
#include "designer/ui/wizards/TObjectWizard.h"
#include "designer/ui/wizards/TShapeWizards.h"
#include "designer/ui/wizards/TTextWizard.h"

class TLabel;

// Runs the text wizard on a text of the label; copy is the text as it was
// before, repaint grows by the text's screen area. deleted tells whether
// the wizard deleted the object (then the caller must not use it).
int RunTextWizard(TLabel* label, TObject* object, TObject* copy, RECT& repaint, bool& deleted);
// The same for a box and an ellipse.
int RunRectangleWizard(TLabel* label, TObject* object, TObject* copy, RECT& repaint);
int RunEllipseWizard(TLabel* label, TObject* object, TObject* copy, RECT& repaint);
