// The open dialog in which the user chooses a label whose objects are
// inserted into the current label: the framework's open dialog with room for
// a preview of the chosen label (no preview is shown yet).
#pragma once

#include "platform/framework/TOpenSaveDialog.h"

class TLabelOpenDialog : public TFileOpenDialog {
public:
    // The dialog resource of the language module that the dialog stands for.
    static constexpr int Resource = 1001;

    TLabelOpenDialog(TWindow* parent, TData& data, const char* title = nullptr);

    // The preview of the label at path; 1.
    int UpdatePreview(const char* path);
    // The dialog's second command: nothing; 0.
    int ExtraCommand();
};
