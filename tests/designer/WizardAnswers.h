// Answers of tests that run the designer's wizards as a user would.
#pragma once

#include "designer/ui/wizards/TBarcodeWizard.h"
#include "designer/ui/wizards/TTextWizard.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"

namespace testsupport {

// A user who keeps a fixed text in the text wizard: the fixed-text choice,
// with "Text" typed when the text is empty. Other dialogs are left alone.
inline void AnswerTextWizardWithFixedText(TDialog& dialog)
{
    auto* wizard = dynamic_cast<TTextWizard*>(&dialog);
    if (!wizard)
        return;
    if (auto* fixed = dynamic_cast<TRadioButton*>(wizard->GetDlgItem(TTextWizard::IdFixed)))
        if (fixed->IsWindowEnabled())
            fixed->Click();
    auto* edit = dynamic_cast<TEdit*>(wizard->GetDlgItem(TTextWizard::IdFixedText));
    if (edit && edit->GetText().empty())
        edit->SetText("Text");
}

// A user who keeps fixed contents in the barcode wizard: the fixed choice,
// with "12345" typed when the contents are empty. Other dialogs are left
// alone.
inline void AnswerBarcodeWizardWithFixedContents(TDialog& dialog)
{
    auto* wizard = dynamic_cast<TBarcodeWizard*>(&dialog);
    if (!wizard)
        return;
    if (auto* fixed = dynamic_cast<TRadioButton*>(wizard->GetDlgItem(TBarcodeWizard::IdFixed)))
        if (fixed->IsWindowEnabled())
            fixed->Click();
    auto* edit = dynamic_cast<TEdit*>(wizard->GetDlgItem(TBarcodeWizard::IdContents));
    if (edit && edit->GetText().empty())
        edit->SetText("12345");
}

} // namespace testsupport
