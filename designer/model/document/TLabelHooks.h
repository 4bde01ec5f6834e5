// Every call of the label model into the program's windows: the object
// wizards and the label setup, the dialogs the label opens (the label to
// insert, a picture, the printer for a model the label names), the views the document
// templates make, completing a new paragraph or rich text after the drag that sized it (an
// empty hook: the label's own completion runs), starting the in-place text
// editor, and the editors of the text kinds that have no wizard.
//
// The model holds no window code: the windows library sets these at the
// program's start-up (InstallLabelWindowCalls), and the start-up refuses to
// go on while one of them is empty (Unset).
#pragma once

#include "designer/model/objects/TRTFText.h"
#include "platform/win/types/WinTypes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TDocTemplate;
class TLabel;
class TLumoContents;
class TObject;
class TOnScreenEditLink;

struct TLabelHooks {
    // The answers of the wizards: finished with OK, or cancelled.
    static constexpr int WizardAccepted = 1;
    static constexpr int WizardCancelled = 2;

    // The wizard of a new text, box, ellipse or barcode (by the object's
    // type) on the label's window; notNew: drawn with a variable tool, whose
    // kind (PreselectedVariableKind) the wizard starts on. Answers
    // WizardAccepted or WizardCancelled.
    static inline std::function<int(TLabel& label, TObject& object, bool notNew)> RunNewObjectWizard;
    // The wizard of a text, box or ellipse on the label at a double click
    // (copy: the object as it was; repaint grows by what the wizard changed;
    // deleted: the text was removed).
    static inline std::function<int(TLabel& label, TObject& object, TObject& copy, RECT& repaint, bool& deleted)>
        RunEditObjectWizard;
    // The barcode wizard on a barcode of the label at a double click, with
    // the wizard's flag; beforeRun is called once the wizard is made and
    // before it shows (the label takes the barcode off while it runs).
    // Raises TXOwl(BarcodeWizardFailure) when the wizard cannot be made.
    static inline std::function<int(TLabel& label, TObject& barcode, int flag, const std::function<void()>& beforeRun)>
        RunBarcodeEditWizard;
    // The label setup wizard on the label (pending: the setup of a new
    // label; caption: the stock setup's caption, empty for the label's);
    // beforeRun is called once the wizard is made and before it shows.
    static inline std::function<int(TLabel& label, bool pending, const std::string& caption,
                                    const std::function<void()>& beforeRun)>
        RunLabelSetup;
    // The open dialog that chooses the label file to insert into the label
    // (with previews), over the file filter ("description|mask|...") and
    // starting in folder (empty: the current one). Answers true and the
    // file's path when one was chosen.
    static inline std::function<bool(TLabel& label, const std::string& filter, const std::string& folder,
                                     std::string& path)>
        ChooseLabelToInsert;
    // The picture open dialog over the label's window (with the picture
    // beside the file list), starting in folder, or the clip-art browser
    // (clipart). path holds the current picture and gets the chosen one.
    // Answers true when one was chosen.
    static inline std::function<bool(TLabel& label, bool clipart, const std::string& folder, std::string& path)>
        ChoosePicture;
    // The dialog that asks for a printer for the printer model a label
    // names; device holds the first choice (256 characters) and gets the
    // chosen printer. Answers IDOK when one was chosen.
    static inline std::function<int(char* device, const TLumoContents& model)> SelectPrinterForModel;
    // Makes the document templates of labels, text labels and stocks with
    // their views, and hands them to SetDocTemplates.
    static inline std::function<void()> MakeDocTemplates;
    // The barcode wizard's failure to be made.
    static constexpr int BarcodeWizardFailure = 32761;

    // Completes a new paragraph (309) or rich text (312) after the drag that
    // sized it is finished (its wizard or editor, its contents). Empty in the
    // program: the label's own completion runs, which opens the editors;
    // tests put a recorder here.
    static inline std::function<void(TLabel& label, TObject& object)> CompleteNewText;
    // Starts the in-place editor of the view on a new text, which takes the
    // text over (the text is not on the label yet); answers the running
    // editor, or null when none can run (the text wizard runs instead).
    static inline std::function<TOnScreenEditLink*(TLabel& label, TObject& text)> StartOnScreenEdit;
    // Opens the editor of a paragraph, rich text, OLE object, printer-held
    // picture or further text kind (types 307 to 312) at a double click;
    // answers 1 when the user accepted it. An empty hook: no editor opens.
    static inline std::function<int(TLabel& label, TObject& object)> EditTextObject;
    // The names of the hooks above that the program's windows must set at
    // start-up and that are still empty (the completion of new texts is
    // not among them: empty, the label completes them itself).
    static std::vector<std::string> Unset()
    {
        std::vector<std::string> names;
        if (!RunNewObjectWizard)
            names.emplace_back("RunNewObjectWizard");
        if (!RunEditObjectWizard)
            names.emplace_back("RunEditObjectWizard");
        if (!RunBarcodeEditWizard)
            names.emplace_back("RunBarcodeEditWizard");
        if (!RunLabelSetup)
            names.emplace_back("RunLabelSetup");
        if (!ChooseLabelToInsert)
            names.emplace_back("ChooseLabelToInsert");
        if (!ChoosePicture)
            names.emplace_back("ChoosePicture");
        if (!SelectPrinterForModel)
            names.emplace_back("SelectPrinterForModel");
        if (!MakeDocTemplates)
            names.emplace_back("MakeDocTemplates");
        if (!TRTFText::OwnEditor)
            names.emplace_back("OwnEditor");
        if (!StartOnScreenEdit)
            names.emplace_back("StartOnScreenEdit");
        if (!EditTextObject)
            names.emplace_back("EditTextObject");
        return names;
    }
};
