// Dialogs: a top-level window holding controls with identifiers, run
// modally (Execute, which answers the EndDialog result) or modelessly
// (Create).
//
// A dialog's controls are made in its constructor (or that of a class
// derived from it) as child objects with their identifiers; SetupWindow
// creates their windows, gives them the texts of the dialog's resource,
// lays them out and fills them from the transfer record. A control given a
// position and size keeps them; controls given no width are laid out by Qt
// layouts from their contents and fonts (see DialogLayout.h): each edit,
// combo or list box with its caption, group boxes round their fields, the
// dialog's buttons in a row at the bottom right. A dialog given no size
// takes the size its contents need; a larger one lays itself out again,
// and none can be made smaller than its contents.
//
// Transfer records: SetTransferBuffer names a record whose parts the
// transfer-enabled controls take in creation order (depth first through
// child windows that are not controls, such as pages), each share aligned
// as its type is in a C++ struct (see TControl.h). tdSetData fills the
// controls at SetupWindow; tdGetData reads them back when OK closes the
// dialog. A record too small for the controls raises TXWindow instead of
// writing past its end.
//
// OK (IDOK) asks CanClose, which asks every control (an edit refuses while
// its validator refuses its text), then reads the record back and ends the
// dialog with IDOK; Cancel (IDCANCEL) and closing the window end it with
// IDCANCEL and leave the record alone.
//
// Without a display (silent or headless runs) Execute shows nothing and
// does not wait: it creates the window hidden (SetupWindow runs, the record
// is transferred in) and asks the execute hook for the answer (IDCANCEL
// without one). The hook may work the controls first; an IDOK answer goes
// through CanClose and the transfer out as the OK button does (a refusal
// asks the hook again, and after the third refusal the answer is IDCANCEL).
#pragma once

#include "platform/framework/TControl.h"
#include "platform/framework/TXOwl.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TDialog;

// Answers a modal dialog that is run without a display.
using TDialogExecuteHook = std::function<int(TDialog& dialog)>;

// Texts of dialog resources (the program reads them from its language
// module): key "Title" is a dialog's caption, a decimal control identifier
// that control's text (for an edit, combo or list box the caption in front
// of it). False when the resource has no such text.
using TDialogTextLoader = std::function<bool(int resId, const std::string& key, std::string& text)>;

// Where a dialog of this size opens: centred over its owner's window (over
// the screen's free area without one), then moved into that area so that
// no edge is off the screen (its top left stays inside when it is larger).
QPoint DialogPlace(const QSize& dialog, const QRect& owner, const QRect& screenArea);
// The rectangle a dialog is centred over for an owner window: the window's
// frame; for a maximised window its screen's free area, which it fills once
// the window system has carried the maximising out (a dialog opened just
// after a maximised start would otherwise be centred over the window's size
// from before).
QRect DialogOwnerRect(const QWidget& owner);

class TDialog : public TWindow {
public:
    // resId names the dialog (0 for none); title is the caption (narrow
    // text) or null.
    TDialog(TWindow* parent, int resId = 0, const char* title = nullptr);
    ~TDialog() override;

    // Runs the dialog modally; answers the EndDialog result.
    virtual int Execute();
    // Creates it modelessly (shown when WS_VISIBLE is set).
    bool Create() override;
    // Ends a modal dialog with result (a modeless one is destroyed).
    virtual void EndDialog(int result);
    bool IsModal() const { return Modal; }
    // A dialog that keeps its window is run again and again on the same
    // window: the first Execute creates it, each Execute leaves it open
    // where it is (where the user moved it), and the next one runs on it
    // again; the window goes with the dialog object (or Destroy).
    void SetKeepWindow(bool keep) { KeepWindow = keep; }
    bool KeepsWindow() const { return KeepWindow; }
    int GetResult() const { return Result; }
    int GetResId() const { return ResId; }

    // The transfer record; size is its size in bytes.
    template <class T>
    void SetTransferBuffer(T* buffer)
    {
        SetTransferBuffer(static_cast<void*>(buffer), buffer ? sizeof(T) : 0);
    }
    void SetTransferBuffer(void* buffer, size_t size)
    {
        TransferBuffer = buffer;
        TransferBufferSize = size;
    }
    void* GetTransferBuffer() const { return TransferBuffer; }
    // Moves the record to the controls (tdSetData) or back (tdGetData);
    // answers the bytes used. Without a record nothing moves.
    virtual size_t TransferData(TTransferDirection direction);

    // The control with this identifier at any depth below the dialog.
    TWindow* GetDlgItem(int id) const;
    HWND GetItemHandle(int id) const;
    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const char* text);
    void CheckDlgButton(int id, WORD state);
    WORD IsDlgButtonChecked(int id) const;

    // OK and Cancel as the buttons IDOK and IDCANCEL carry them out.
    virtual void CmOk();
    virtual void CmCancel();
    bool CanClose() override;

    // For runs without a display.
    static void SetExecuteHook(TDialogExecuteHook hook);
    // Where the captions and control texts of a dialog with a resource id
    // come from when its code gives none.
    static void SetTextLoader(TDialogTextLoader loader);

    // Enter carries out the default button (unless a multi-line edit or a
    // button has the focus), Escape is Cancel.
    bool PreProcessMsg(MSG& msg) override;

protected:
    void SetupWindow() override;
    void PerformCreate() override;
    // Gives the dialog and its controls the texts of its resource.
    void LoadResourceTexts();
    // Lays out the controls given no width; sizes the dialog when it has
    // none.
    virtual void LayoutControls();
    // Places the controls of container given no width one under the other
    // from (x, top) with the given width (a dialog whose controls all have
    // places of their own); answers the right and bottom edge of what it
    // holds.
    static SIZE LayoutColumn(TWindow* container, int x, int top, int width);
    void EvClose();

    int ResId;
    void* TransferBuffer = nullptr;
    size_t TransferBufferSize = 0;
    bool Modal = false;
    int Result = 0;
    bool KeepWindow = false;

private:
    class QEventLoop* Loop = nullptr;

    DECLARE_RESPONSE_TABLE(TDialog);
};

// The controls of a window (and of its non-control children, depth first)
// that have a share in transfer, in creation order.
void ForEachTransferControl(TWindow* window, const std::function<void(TControl&)>& action);
// Moves buffer (size bytes) to or from the controls below window; raises
// TXWindow when the record is too small for them. Answers the bytes used.
size_t TransferControls(TWindow* window, void* buffer, size_t size, TTransferDirection direction);
