// The wizards of the label objects: text, box, ellipse and barcode. Each is
// built on one object of a label, told whether the object is new; its run
// answers Accepted (1) when it was finished with OK, anything else when it
// was cancelled. Their pages are added with the object dialogs; the run and
// its answer are here.
//
// The run functions wrap a wizard on an object of the label into one undo
// step: when the wizard is accepted, the object's state before it (the copy
// the caller made) is recorded for undo, and the screen area of the object
// before and after is added to the area to repaint.
#pragma once

#include "platform/framework/TDialog.h"
#include "platform/win/types/WinTypes.h"

class TLabel;
class TObject;

class TObjectWizard : public TDialog {
public:
    static constexpr int Accepted = 1;
    static constexpr int Cancelled = 2;

    // Runs the wizard modally: Accepted when it was finished with OK,
    // Cancelled otherwise. Without a display the framework's execute hook
    // answers (cancel without one).
    int Execute() override;

    TLabel* GetLabel() const { return Label; }
    TObject* GetObject() const { return Object; }
    // The object was already on the label (or is made for a frame that is
    // already set), rather than just drawn.
    bool IsNotNew() const { return NotNew; }

protected:
    TObjectWizard(TWindow* parent, int resId, TLabel* label, TObject* object, bool notNew);

private:
    TLabel* Label;
    TObject* Object;
    bool NotNew;
};

class TTextWizard : public TObjectWizard {
public:
    static constexpr int ResourceId = 1460;
    TTextWizard(TWindow* parent, TLabel* label, TObject* object, bool notNew)
        : TObjectWizard(parent, ResourceId, label, object, notNew)
    {
    }
};

class TRectWizard : public TObjectWizard {
public:
    static constexpr int ResourceId = 1470;
    TRectWizard(TWindow* parent, TLabel* label, TObject* object, bool notNew)
        : TObjectWizard(parent, ResourceId, label, object, notNew)
    {
    }
};

class TEllipseWizard : public TObjectWizard {
public:
    static constexpr int ResourceId = 1480;
    TEllipseWizard(TWindow* parent, TLabel* label, TObject* object, bool notNew)
        : TObjectWizard(parent, ResourceId, label, object, notNew)
    {
    }
};

class TBarcodeWizard : public TObjectWizard {
public:
    static constexpr int ResourceId = 1490;
    // barcodeFlag is the caller's second flag (the barcode is edited from
    // the object's own command rather than made).
    TBarcodeWizard(TWindow* parent, TLabel* label, TObject* object, bool notNew, int barcodeFlag = 0)
        : TObjectWizard(parent, ResourceId, label, object, notNew), BarcodeFlag(barcodeFlag)
    {
    }
    int GetBarcodeFlag() const { return BarcodeFlag; }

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
