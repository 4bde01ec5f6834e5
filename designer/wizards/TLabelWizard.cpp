#include "designer/wizards/TLabelWizard.h"

TLabelWizard::TLabelWizard(TWindow* parent, TWindow* view, TLabel* label, const int* pages, int count,
                           bool firstSetup)
    : TDialog(parent, ResourceId), View(view), Label(label), FirstSetup(firstSetup)
{
    if (pages && count > 0)
        Pages.assign(pages, pages + count);
}

TLabelWizard::~TLabelWizard() = default;

int TLabelWizard::Execute()
{
    return TDialog::Execute() == IDOK ? Accepted : Cancelled;
}
