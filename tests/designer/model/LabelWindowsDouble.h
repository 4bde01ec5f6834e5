// A stand-in for the program's windows as the label model asks for them: a
// test sets the calls it wants answered and counts what was asked; a call
// left empty goes to the windows behind it when there are (the program's, in
// a test of the windows), else answers as a cancelled dialog does (a
// cancelled wizard, no file chosen, no editor).
#pragma once

#include "designer/model/label/TLabelWindows.h"
#include "platform/win/shell/MessageBox.h"

#include <cstdint>
#include <functional>
#include <string>

// Answers the label model's requests for windows from std::function members that a test fills in.
// Each override counts the call in Calls, then turns to its own handler, then to the windows in
// Behind, and gives a fixed answer when both are missing: a cancel code, false, null or zero. A
// handler wins over Behind, so a test can put the program's windows behind and still replace a
// single dialog. Behind is a plain pointer that is not deleted here, so its target must outlive
// the calls.
class TLabelWindowsDouble : public TLabelWindows {
public:
    std::function<int(TLabel&, TObject&, bool)> NewObjectWizard;
    std::function<int(TLabel&, TObject&, TObject&, RECT&, bool&)> EditObjectWizard;
    std::function<int(TLabel&, TObject&, int)> BarcodeEditWizard;
    std::function<int(TLabel&, bool, const std::string&)> LabelSetup;
    std::function<bool(TLabel&, const std::string&, const std::string&, std::string&)> LabelToInsert;
    std::function<bool(TLabel&, bool, const std::string&, std::string&)> Picture;
    std::function<int(char*, const TLumoContents&)> PrinterForModel;
    std::function<void()> DocTemplates;
    std::function<TOnScreenEditLink*(TLabel&, TObject&)> OnScreenEdit;
    std::function<int(TLabel&, TObject&)> TextObjectEditor;
    std::function<bool(TRTFText&, std::string&)> RichTextDialog;
    std::function<void(COLORREF, bool)> SelectedColorShown;
    std::function<void(const std::string&, uint16_t)> PrinterShown;
    std::function<bool()> PrinterFontChosen;
    // Where the calls left empty go (null: nowhere).
    TLabelWindows* Behind = nullptr;
    // How many calls the model made, of any kind.
    int Calls = 0;

    int RunNewObjectWizard(TLabel& label, TObject& object, bool notNew) override
    {
        ++Calls;
        if (NewObjectWizard)
            return NewObjectWizard(label, object, notNew);
        return Behind ? Behind->RunNewObjectWizard(label, object, notNew) : WizardCancelled;
    }
    // A handler reports through repaint and deleted as well as through its result. With no handler
    // and nothing behind, both keep the values the caller gave them.
    int RunEditObjectWizard(TLabel& label, TObject& object, TObject& copy, RECT& repaint, bool& deleted) override
    {
        ++Calls;
        if (EditObjectWizard)
            return EditObjectWizard(label, object, copy, repaint, deleted);
        return Behind ? Behind->RunEditObjectWizard(label, object, copy, repaint, deleted) : WizardCancelled;
    }
    int RunBarcodeEditWizard(TLabel& label, TObject& barcode, int flag,
                             const std::function<void()>& beforeRun) override
    {
        ++Calls;
        // Tested before beforeRun is called, because the windows behind receive that callback
        // themselves; calling it here too could run it twice.
        if (!BarcodeEditWizard && Behind)
            return Behind->RunBarcodeEditWizard(label, barcode, flag, beforeRun);
        // Runs even when the answer is a plain cancel, so the caller's preparations take place
        // with no handler set. An empty beforeRun would throw std::bad_function_call here.
        beforeRun();
        return BarcodeEditWizard ? BarcodeEditWizard(label, barcode, flag) : WizardCancelled;
    }
    int RunLabelSetup(TLabel& label, bool pending, const std::string& caption,
                      const std::function<void()>& beforeRun) override
    {
        ++Calls;
        // The same order as in RunBarcodeEditWizard: the windows behind get beforeRun not yet run,
        // while a handler or the cancelled answer comes after it.
        if (!LabelSetup && Behind)
            return Behind->RunLabelSetup(label, pending, caption, beforeRun);
        beforeRun();
        return LabelSetup ? LabelSetup(label, pending, caption) : WizardCancelled;
    }
    bool ChooseLabelToInsert(TLabel& label, const std::string& filter, const std::string& folder,
                             std::string& path) override
    {
        ++Calls;
        if (LabelToInsert)
            return LabelToInsert(label, filter, folder, path);
        // With neither handler nor windows behind, the result is false and path stays as the
        // caller passed it.
        return Behind && Behind->ChooseLabelToInsert(label, filter, folder, path);
    }
    bool ChoosePicture(TLabel& label, bool clipart, const std::string& folder, std::string& path) override
    {
        ++Calls;
        if (Picture)
            return Picture(label, clipart, folder, path);
        return Behind && Behind->ChoosePicture(label, clipart, folder, path);
    }
    // device is a bare character buffer that comes without its size, so a handler has to know from
    // the caller how much it may write.
    int SelectPrinterForModel(char* device, const TLumoContents& model) override
    {
        ++Calls;
        if (PrinterForModel)
            return PrinterForModel(device, model);
        return Behind ? Behind->SelectPrinterForModel(device, model) : IDCANCEL;
    }
    void MakeDocTemplates() override
    {
        ++Calls;
        if (DocTemplates)
            DocTemplates();
        else if (Behind)
            Behind->MakeDocTemplates();
    }
    TOnScreenEditLink* StartOnScreenEdit(TLabel& label, TObject& text) override
    {
        ++Calls;
        if (OnScreenEdit)
            return OnScreenEdit(label, text);
        // Null means that no editor was started. A link is passed on as it is: this class keeps no
        // copy and does not delete it.
        return Behind ? Behind->StartOnScreenEdit(label, text) : nullptr;
    }
    int EditTextObject(TLabel& label, TObject& object) override
    {
        ++Calls;
        if (TextObjectEditor)
            return TextObjectEditor(label, object);
        return Behind ? Behind->EditTextObject(label, object) : 0;
    }
    bool EditRichText(TRTFText& object, std::string& rtf) override
    {
        ++Calls;
        if (RichTextDialog)
            return RichTextDialog(object, rtf);
        return Behind && Behind->EditRichText(object, rtf);
    }
    void ShowSelectedColor(COLORREF color, bool mixed) override
    {
        ++Calls;
        // A handler takes the place of the windows behind, so these are not told of the colour
        // when one is set.
        if (SelectedColorShown)
            SelectedColorShown(color, mixed);
        else if (Behind)
            Behind->ShowSelectedColor(color, mixed);
    }
    void ShowPrinter(const std::string& deviceName, uint16_t printerLanguage) override
    {
        ++Calls;
        if (PrinterShown)
            PrinterShown(deviceName, printerLanguage);
        else if (Behind)
            Behind->ShowPrinter(deviceName, printerLanguage);
    }
    bool ChosenFontIsPrinterFont() override
    {
        ++Calls;
        if (PrinterFontChosen)
            return PrinterFontChosen();
        return Behind && Behind->ChosenFontIsPrinterFont();
    }
};
