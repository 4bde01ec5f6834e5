// What the label model asks of the program's windows: the object wizards and
// the label setup, the dialogs the label opens (the label to insert, a
// picture, the printer for a model the label names), the views the document
// templates make, the view's in-place editor of a new text, the editors of
// the text kinds that have no wizard and the program's own rich-text dialog;
// and the tool bars, which show the selection's colour and the label's
// printer, and whose text bar may have a printer font chosen.
//
// The model holds no window code and reaches no window by itself: the
// windows hand an implementation to the label model's document manager when
// they make it (TLabelDocManager), and a label asks the manager of its
// document (TLabel::Windows; a label made without a document takes them when
// it is made), and its parts ask the label (TLabelContext::Windows). A label
// without windows (a label printed without them, a test of the model) has
// none: its wizards count as cancelled, its dialogs as closed without a
// choice, no editor opens and no bar shows it.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>

class TLabel;
class TLumoContents;
class TObject;
class TOnScreenEditLink;
class TRTFText;

class TLabelWindows {
public:
    virtual ~TLabelWindows() = default;

    // The answers of the wizards: finished with OK, or cancelled.
    static constexpr int WizardAccepted = 1;
    static constexpr int WizardCancelled = 2;
    // The barcode wizard's failure to be made.
    static constexpr int BarcodeWizardFailure = 32761;

    // The wizard of a new text, box, ellipse or barcode (by the object's
    // type) on the label's window; notNew: drawn with a variable tool, whose
    // kind (PreselectedVariableKind) the wizard starts on. Answers
    // WizardAccepted or WizardCancelled.
    virtual int RunNewObjectWizard(TLabel& label, TObject& object, bool notNew) = 0;
    // The wizard of a text, box or ellipse on the label at a double click
    // (copy: the object as it was; repaint grows by what the wizard changed;
    // deleted: the text was removed).
    virtual int RunEditObjectWizard(TLabel& label, TObject& object, TObject& copy, RECT& repaint,
                                    bool& deleted) = 0;
    // The barcode wizard on a barcode of the label at a double click, with
    // the wizard's flag; beforeRun is called once the wizard is made and
    // before it shows (the label takes the barcode off while it runs).
    // Raises TXOwl(BarcodeWizardFailure) when the wizard cannot be made.
    virtual int RunBarcodeEditWizard(TLabel& label, TObject& barcode, int flag,
                                     const std::function<void()>& beforeRun) = 0;
    // The label setup wizard on the label (pending: the setup of a new
    // label; caption: the stock setup's caption, empty for the label's);
    // beforeRun is called once the wizard is made and before it shows.
    virtual int RunLabelSetup(TLabel& label, bool pending, const std::string& caption,
                              const std::function<void()>& beforeRun) = 0;
    // The open dialog that chooses the label file to insert into the label
    // (with previews), over the file filter ("description|mask|...") and
    // starting in folder (empty: the current one). Answers true and the
    // file's path when one was chosen.
    virtual bool ChooseLabelToInsert(TLabel& label, const std::string& filter, const std::string& folder,
                                     std::string& path) = 0;
    // The picture open dialog over the label's window (with the picture
    // beside the file list), starting in folder, or the clip-art browser
    // (clipart). path holds the current picture and gets the chosen one.
    // Answers true when one was chosen.
    virtual bool ChoosePicture(TLabel& label, bool clipart, const std::string& folder, std::string& path) = 0;
    // The dialog that asks for a printer for the printer model a label
    // names; device holds the first choice (256 characters) and gets the
    // chosen printer. Answers IDOK when one was chosen.
    virtual int SelectPrinterForModel(char* device, const TLumoContents& model) = 0;
    // Makes the document templates of labels, text labels and stocks with
    // their views, and hands them to SetDocTemplates.
    virtual void MakeDocTemplates() = 0;
    // Starts the in-place editor of the view on a new text, which takes the
    // text over (the text is not on the label yet); answers the running
    // editor, or null when none can run (the text wizard runs instead).
    virtual TOnScreenEditLink* StartOnScreenEdit(TLabel& label, TObject& text) = 0;
    // Opens the editor of a paragraph, rich text, OLE object, printer-held
    // picture or further text kind (types 307 to 312) at a double click;
    // answers 1 when the user accepted it.
    virtual int EditTextObject(TLabel& label, TObject& object) = 0;
    // The program's own rich-edit dialog on a rich text, used when the
    // outside editor's server cannot be bound: edits rtf and answers whether
    // it was accepted.
    virtual bool EditRichText(TRTFText& object, std::string& rtf) = 0;

    // The tool bars: the colour of the selection (mixed when its objects
    // differ) and the printer the label is bound to, with the printer
    // language its driver reports.
    virtual void ShowSelectedColor(COLORREF color, bool mixed) = 0;
    virtual void ShowPrinter(const std::string& deviceName, uint16_t printerLanguage) = 0;
    // Whether the font chosen in the text bar is a printer font (a new text
    // keeps it: its charset is then not set from the keyboard layout).
    virtual bool ChosenFontIsPrinterFont() = 0;
};
