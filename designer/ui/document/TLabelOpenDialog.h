// The open dialog in which the user chooses a label whose objects are
// inserted into the current label: the open dialog with a preview, showing
// for the file under the pointer its stored preview picture and the three
// texts of its head (author, comments, title, in this order), read by the
// preview loaders without opening the label. Label files are recognised by
// ".lbl" anywhere in the path, stock files by ".stk"; other files, and files
// whose head cannot be read, show nothing.
#pragma once

#include "components/lgood/TPreviewOpenDialog.h"

class TLabelOpenDialog : public TPreviewOpenDialog {
public:
    // The dialog resource of the language module that the dialog stands for.
    static constexpr int Resource = 1001;

    TLabelOpenDialog(TWindow* parent, TData& data, const char* title = nullptr, int resId = Resource,
                     HINSTANCE module = nullptr, bool flag = false);

    // The preview of the file at path; 1.
    int UpdatePreview(const char* path) override;
    // The dialog's second command: nothing; 0.
    int ExtraCommand() override;
};
