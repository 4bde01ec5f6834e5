/*
 * Answers the label model's requests for user interface by opening the matching wizard or dialog,
 * or by updating the tool bars. The model calls through the TLabelWindows interface; one stateless
 * object implements it and forwards most calls to the free functions, which build a window over
 * the label's own window, run it modally and hand its result code back. Results travel as return
 * values and through reference parameters, so nothing about a label is kept here between calls.
 * The document templates are the exception: they are built once and stay for the life of the
 * program.
 */
#include "designer/ui/document/LabelWindowCalls.h"
#include "designer/ui/frame/LabelWindow.h"

#include "components/ldibl/LDibl.h"
#include "components/lgood/TLumoContents.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/label/TLabelWindows.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/objects/TRTFText.h"
#include "designer/ui/document/TLabelOpenDialog.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/ui/objects/TRichEditDialog.h"
#include "designer/ui/printing/TSelectPrinter.h"
#include "designer/ui/view/TOnScreenEdit.h"
#include "designer/ui/view/TStockView.h"
#include "designer/ui/view/lumoView.h"
#include "designer/ui/wizards/TBarcodeWizard.h"
#include "designer/ui/wizards/TLabelWizard.h"
#include "designer/ui/wizards/TObjectWizards.h"
#include "designer/ui/wizards/TShapeWizards.h"
#include "designer/ui/wizards/TTextWizard.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/framework/TWindow.h"
#include "platform/framework/TXOwl.h"

#include <memory>
#include <new>

// The wizards' result codes are returned to the model as plain integers with no translation, so
// both wizard families must use the same values as the interface. A mismatch stops the build here
// instead of turning a cancel into an accept.
static_assert(TLabelWindows::WizardAccepted == TObjectWizard::Accepted &&
              TLabelWindows::WizardCancelled == TObjectWizard::Cancelled);
static_assert(TLabelWindows::WizardAccepted == TLabelWizard::Accepted &&
              TLabelWindows::WizardCancelled == TLabelWizard::Cancelled);

namespace {

// Flags shared by the three templates (those of their registration tables):
// documents go with their last view, new documents are opened too, the
// folder follows the dialog, and saving asks before replacing a file.
constexpr DWORD CommonFlags = dtAutoDelete | dtAutoOpen | dtUpdateDir | dtOverwritePrompt;

using TLabelTemplate = TDocTemplateT<lumoDocument, lumoView>;
using TStockTemplate = TDocTemplateT<TStockDocument, TStockView>;

// The static pointers make each template once, however often this is called; a repeated call only
// passes the same three to SetDocTemplates again. Both label templates share one document and view
// class and differ in file pattern and extension, and only the first carries dtSelected.
void MakeTemplates()
{
    static TLabelTemplate* label = [] {
        auto* t = new TLabelTemplate("KavexDesigner Label", "*.lbl", nullptr, "lbl", CommonFlags | dtSelected);
        t->ViewName = "lumoView";
        return t;
    }();
    static TStockTemplate* stock = [] {
        auto* t = new TStockTemplate("KavexDesigner Stock", "*.stk", nullptr, "stk", CommonFlags);
        t->ViewName = "stockView";
        return t;
    }();
    static TLabelTemplate* textLabel = [] {
        auto* t = new TLabelTemplate("KavexDesigner Label (text)", "*.lbt", nullptr, "lbt", CommonFlags);
        t->ViewName = "lumoView";
        return t;
    }();
    SetDocTemplates(label, textLabel, stock);
}

// Picks the wizard by the object's type and returns its result code. A type without a wizard here
// reports a cancel without showing anything, so the caller needs no separate case for it.
int RunNewObjectWizard(TLabel& label, TObject& object, bool notNew)
{
    switch (object.Type) {
    case ObjectText: {
        TTextWizard wizard(LabelWindow(label), &label, &object, notNew);
        // Drawn with a variable sub-command of the text tool, the wizard
        // opens on the page of the preselected kind.
        if (notNew)
            wizard.SetToolSubKind(PreselectedVariableKind);
        return wizard.Execute();
    }
    case ObjectBox:
        return TRectWizard(LabelWindow(label), &label, &object, notNew).Execute();
    case ObjectEllipse:
        return TEllipseWizard(LabelWindow(label), &label, &object, notNew).Execute();
    case ObjectBarcode: {
        TBarcodeWizard wizard(LabelWindow(label), &label, &object, notNew);
        // As with text, the preselected variable kind is handed over only when notNew is set, and
        // before Execute, since the wizard is already running after that.
        if (notNew)
            wizard.SetVariableTool(PreselectedVariableKind);
        return wizard.Execute();
    }
    default:
        return TLabelWindows::WizardCancelled;
    }
}

// The wizard gets both the object and a copy of it, and reports through repaint and deleted. Only
// the text wizard is given deleted; for the other types it keeps the value the caller put in, so
// it has to be initialised before the call. Barcodes are not handled here and come back as
// cancelled: they go through RunBarcodeEditWizard.
int RunEditObjectWizard(TLabel& label, TObject& object, TObject& copy, RECT& repaint, bool& deleted)
{
    switch (object.Type) {
    case ObjectText:
        return RunTextWizard(&label, &object, &copy, repaint, deleted);
    case ObjectBox:
        return RunRectangleWizard(&label, &object, &copy, repaint);
    case ObjectEllipse:
        return RunEllipseWizard(&label, &object, &copy, repaint);
    default:
        return TLabelWindows::WizardCancelled;
    }
}

// Construction comes first, so that beforeRun is called only once a wizard exists; if memory runs
// out, the caller's preparation has not happened and needs no undoing. Only construction is inside
// the try block: a bad_alloc from there becomes a TXOwl, while one thrown by beforeRun or Execute
// passes through unchanged.
int RunBarcodeEditWizard(TLabel& label, TObject& barcode, int flag, const std::function<void()>& beforeRun)
{
    std::unique_ptr<TBarcodeWizard> wizard;
    try {
        wizard = std::make_unique<TBarcodeWizard>(LabelWindow(label), &label, &barcode, true, flag);
    } catch (const std::bad_alloc&) {
        throw TXOwl(TLabelWindows::BarcodeWizardFailure);
    }
    beforeRun();
    return wizard->Execute();
}

int RunLabelSetup(TLabel& label, bool pending, const std::string& caption, const std::function<void()>& beforeRun)
{
    TLabelWizard wizard(LabelWindow(label), LabelWindow(label), &label, nullptr, 0, pending);
    // An empty caption means that the wizard keeps the one it has.
    if (!caption.empty())
        wizard.SetCaption(caption.c_str());
    // Called after the wizard is built and captioned but before it runs, the same order as in
    // RunBarcodeEditWizard.
    beforeRun();
    return wizard.Execute();
}

bool ChooseLabelToInsert(TLabel& label, const std::string& filter, const std::string& folder, std::string& path)
{
    TOpenSaveDialog::TData data(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, filter.c_str(), nullptr,
                                folder.empty() ? nullptr : folder.c_str());
    // Anything but IDOK leaves path untouched, so the caller's earlier value survives a cancel.
    if (TLabelOpenDialog(LabelWindow(label), data).Execute() != IDOK)
        return false;
    path = data.FileName;
    return true;
}

bool ChoosePicture(TLabel& label, bool clipart, const std::string& folder, std::string& path)
{
    const HWND owner = label.Views.Owner();
    const int languageId = DeskTop.CurrentLanguage;
    // The clip art chooser takes no start folder, so folder matters only for ordinary pictures.
    // Both library calls receive path directly and report success as a nonzero value, which is
    // turned into a bool.
    if (clipart)
        return ldibl4OpenClipart(owner, path, LDIBL_INTERFACE_LEVEL, languageId) != 0;
    return ldibl4Open(owner, path, folder.c_str(), LDIBL_INTERFACE_LEVEL, languageId, 0) != 0;
}

int SelectPrinterForModel(char* device, const TLumoContents& model)
{
    TSelectPrinter dialog(nullptr, device, model);
    return dialog.Execute();
}

// The program's windows as the label model asks for them.
class TProgramLabelWindows final : public TLabelWindows {
public:
    int RunNewObjectWizard(TLabel& label, TObject& object, bool notNew) override
    {
        // The leading :: is needed here and in the methods below that share a name with a free
        // function: without it the name would resolve to the member itself, which would call
        // itself without end.
        return ::RunNewObjectWizard(label, object, notNew);
    }
    int RunEditObjectWizard(TLabel& label, TObject& object, TObject& copy, RECT& repaint, bool& deleted) override
    {
        return ::RunEditObjectWizard(label, object, copy, repaint, deleted);
    }
    int RunBarcodeEditWizard(TLabel& label, TObject& barcode, int flag,
                             const std::function<void()>& beforeRun) override
    {
        return ::RunBarcodeEditWizard(label, barcode, flag, beforeRun);
    }
    int RunLabelSetup(TLabel& label, bool pending, const std::string& caption,
                      const std::function<void()>& beforeRun) override
    {
        return ::RunLabelSetup(label, pending, caption, beforeRun);
    }
    bool ChooseLabelToInsert(TLabel& label, const std::string& filter, const std::string& folder,
                             std::string& path) override
    {
        return ::ChooseLabelToInsert(label, filter, folder, path);
    }
    bool ChoosePicture(TLabel& label, bool clipart, const std::string& folder, std::string& path) override
    {
        return ::ChoosePicture(label, clipart, folder, path);
    }
    int SelectPrinterForModel(char* device, const TLumoContents& model) override
    {
        return ::SelectPrinterForModel(device, model);
    }
    void MakeDocTemplates() override { MakeTemplates(); }
    // New texts made for editing in place are edited by the view's editor.
    TOnScreenEditLink* StartOnScreenEdit(TLabel& label, TObject& text) override
    {
        // The new editor is not kept here; the returned pointer is this class's only link to it.
        return new TOnScreenEdit(&label, &text, true);
    }
    int EditTextObject(TLabel& label, TObject& object) override { return EditTextObjectDialog(label, object); }
    bool EditRichText(TRTFText& object, std::string& rtf) override
    {
        // A label may have no window; the editor is then given a null parent widget instead of the
        // call failing.
        TWindow* window = LabelWindow(object.Label);
        QWidget* widget = window ? window->GetWidget() : nullptr;
        return ::EditRichText(widget, object, rtf);
    }
    void ShowSelectedColor(COLORREF color, bool mixed) override { ShowSelectedColorInBars(color, mixed); }
    void ShowPrinter(const std::string& deviceName, uint16_t printerLanguage) override
    {
        ShowPrinterInBars(deviceName, printerLanguage);
    }
    bool ChosenFontIsPrinterFont() override { return TextBarFontIsPrinterFont(); }
};

} // namespace

// The object is created on the first call and lives until the program ends, so callers may keep
// the reference but must not delete it. Every call returns the same one.
TLabelWindows& ProgramLabelWindows()
{
    static TProgramLabelWindows windows;
    return windows;
}
