/*
 * Runs a wizard on one label object and gives the wizards derived from it shared steps for the
 * transfer record and the usage preference.
 */
#include "designer/ui/wizards/TObjectWizard.h"

#include "designer/model/services/TDeskTop.h"

TObjectWizard::TObjectWizard(TWindow* parent, const tagCATEGORYDEF* categories, const tagV3WIZSECTION* sections,
                             int pageCount, const int* pictures, TLabelContext* label, TObject* object, bool notNew)
    : TWizzard(parent, categories, sections, pageCount, pictures, nullptr, WizardResource, nullptr), Label(label),
      Object(object), NotNew(notNew)
{
}

int TObjectWizard::Execute()
{
    return TWizzard::Execute() == IDOK ? Accepted : Cancelled;
}

// Without a transfer buffer nothing is read either, and the record keeps its earlier values.
void TObjectWizard::ReadControls()
{
    if (IsWindow() && GetTransferBuffer())
        TransferData(tdGetData);
}

void TObjectWizard::WriteControls()
{
    if (IsWindow() && GetTransferBuffer())
        TransferData(tdSetData);
}

void TObjectWizard::StoreUsageBit(int32_t usageBit)
{
    // Only the bits in usageBit change; those of other wizards stay.
    if (UsageCheckBox->IsChecked())
        DeskTop.WizardUsageFlags &= ~usageBit;
    else
        DeskTop.WizardUsageFlags |= usageBit;
    DeskTop.SavePreferences(false);
}
