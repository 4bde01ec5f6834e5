// The base of the wizards of label objects (text, box, ellipse, barcode): a
// wizard of the lgood base on one object of a label, told whether the object
// is new. Its run answers Accepted (1) when it was finished and its CanClose
// agreed, Cancelled (2) otherwise.
#pragma once

#include "components/lgood/TWizzard.h"

#include <cstdint>

class TLabelContext;
class TObject;

class TObjectWizard : public TWizzard {
public:
    static constexpr int Accepted = 1;
    static constexpr int Cancelled = 2;
    // The dialog resource every object wizard is built from.
    static constexpr int WizardResource = 44;

    // Runs the wizard modally: Accepted when it was finished with OK,
    // Cancelled otherwise. Without a display the framework's execute hook
    // answers (cancel without one).
    int Execute() override;

    TLabelContext* GetLabel() const { return Label; }
    TObject* GetObject() const { return Object; }
    // The object was already on the label (or is made for a frame that is
    // already set), rather than just drawn.
    bool IsNotNew() const { return NotNew; }
    // Every object wizard answers true.
    bool CanFinish() override { return true; }
    bool CanGoBack() override { return CurrentPage != 0; }

protected:
    TObjectWizard(TWindow* parent, const tagCATEGORYDEF* categories, const tagV3WIZSECTION* sections, int pageCount,
                  const int* pictures, TLabelContext* label, TObject* object, bool notNew);

    // The controls read into the transfer record / filled from it (nothing
    // while the window does not exist).
    void ReadControls();
    void WriteControls();
    // Clears usageBit of the usage preference when the usage check box is
    // checked, sets it otherwise, and writes the preferences.
    void StoreUsageBit(int32_t usageBit);

private:
    TLabelContext* Label;
    TObject* Object;
    bool NotNew;
};
