/*
 * Passes construction to the framework's open dialog and answers its two calls with constants.
 */
#include "designer/document/TLabelOpenDialog.h"

TLabelOpenDialog::TLabelOpenDialog(TWindow* parent, TData& data, const char* title)
    : TFileOpenDialog(parent, data, title)
{
}

int TLabelOpenDialog::UpdatePreview(const char*)
{
    return 1;
}

int TLabelOpenDialog::ExtraCommand()
{
    return 0;
}
