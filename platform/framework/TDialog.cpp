/*
 * Runs dialogs: creates them, fills in texts, lays out controls, exchanges data with a transfer
 * record and returns a result. SetupWindow goes through texts, layout and transfer in that order.
 * Execute then waits in an event loop, or asks a hook where no dialog can be shown, until
 * EndDialog or the hook's answer settles Result. OK passes CanClose and copies the controls back
 * into the record; Cancel does neither. The hook and the text loader are shared by all dialogs of
 * the process.
 */
#include "platform/framework/TDialog.h"

#include "platform/framework/DialogLayout.h"

#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/shell/MessageBox.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

TDialogExecuteHook& ExecuteHook()
{
    // A static inside the function is built on first use, so the hook can be set even while other
    // static objects are still being initialised.
    static TDialogExecuteHook hook;
    return hook;
}

TDialogTextLoader& TextLoader()
{
    static TDialogTextLoader loader;
    return loader;
}

void LoadControlTexts(TWindow* window, int resId)
{
    for (TWindow* child : window->GetChildren()) {
        if (auto* control = dynamic_cast<TControl*>(child)) {
            std::string text;
            // The loader is called without a test for being set; LoadResourceTexts has to check
            // that first, since an empty std::function throws when called. Controls with an id of
            // 0 or less have no text to look up.
            if (control->GetId() <= 0 || !TextLoader()(resId, std::to_string(control->GetId()), text))
                continue;
            // A field's text is the caption in front of it.
            if (IsCaptionedField(control)) {
                if (control->GetCaptionText().empty() && !control->GetCaptionStatic())
                    control->SetCaptionText(text.c_str());
            } else if (control->GetWindowText().empty()) {
                control->SetWindowText(text.c_str());
            }
        } else if (!dynamic_cast<TDialog*>(child)) {
            // Pages and panels share the dialog's text set, so the search goes down into them. A
            // nested dialog is left out because it loads texts by its own ResId.
            LoadControlTexts(child, resId);
        }
    }
}

// How many times a headless run asks again after CanClose refused an OK.
constexpr int MaxRefusedAnswers = 3;

constexpr int LayoutMargin = 8;
constexpr int LayoutSpacing = 6;
constexpr int DefaultDialogWidth = 320;

// Searches depth first: a child, then everything below it, then the next sibling. With duplicate
// ids the first one met in that order is the answer.
TWindow* FindById(const TWindow* window, int id)
{
    for (TWindow* child : window->GetChildren()) {
        if (child->GetId() == id)
            return child;
        if (TWindow* found = FindById(child, id))
            return found;
    }
    return nullptr;
}

bool IsTallControl(const TWindow* w)
{
    if (auto* edit = dynamic_cast<const TEdit*>(w))
        return edit->IsMultiline();
    return dynamic_cast<const TListBox*>(w) || dynamic_cast<const TGroupBox*>(w);
}

} // namespace

// ---------------------------------------------------------------- transfer

namespace {

void CollectTransferControls(TWindow* window, std::vector<TControl*>& controls)
{
    for (TWindow* child : window->GetChildren()) {
        if (auto* control = dynamic_cast<TControl*>(child)) {
            if (control->IsTransferEnabled())
                controls.push_back(control);
        } else if (!dynamic_cast<TDialog*>(child)) {
            // Pages and panels hold controls of the same record.
            CollectTransferControls(child, controls);
        }
    }
}

} // namespace

void ForEachTransferControl(TWindow* window, const std::function<void(TControl&)>& action)
{
    // The tree walk yields controls page by page, while the record follows the order of
    // construction, so they are gathered first and then sorted. The action runs on this list, not
    // on the live child lists.
    std::vector<TControl*> controls;
    CollectTransferControls(window, controls);
    std::stable_sort(controls.begin(), controls.end(), [](const TControl* a, const TControl* b) {
        return a->GetCreationOrder() < b->GetCreationOrder();
    });
    for (TControl* control : controls)
        action(*control);
}

size_t TransferControls(TWindow* window, void* buffer, size_t size, TTransferDirection direction)
{
    if (!window || !buffer)
        return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t offset = 0;
    ForEachTransferControl(window, [&](TControl& control) {
        const size_t align = std::max<size_t>(1, control.TransferAlignment());
        // Rounds up to the next multiple of align. A static with a text limit of 5 fills bytes 0
        // to 4, a check box after it goes to (5 + 1) / 2 * 2 = 6, and a scroll bar's data follows
        // at 8 and ends at 20.
        offset = (offset + align - 1) / align * align;
        // Ask for the share's size first so that no control writes past the
        // end of the record.
        const size_t need = control.Transfer(nullptr, tdSizeData);
        // The check comes before this control's share is touched, but the shares of earlier
        // controls have been moved by then.
        if (offset + need > size)
            throw TXWindow("(the transfer record is smaller than the controls need)");
        if (need == 0)
            return;
        offset += control.Transfer(bytes + offset, direction);
    });
    // This is the end of the last share without padding at the tail, so it can be less than the
    // sizeof of the struct.
    return offset;
}

// ---------------------------------------------------------------- TDialog

DEFINE_RESPONSE_TABLE1(TDialog, TWindow)
    EV_COMMAND(IDOK, CmOk),
    EV_COMMAND(IDCANCEL, CmCancel),
    EV_WM_CLOSE,
END_RESPONSE_TABLE;

TDialog::TDialog(TWindow* parent, int resId, const char* title) : TWindow(parent, title), ResId(resId)
{
    Attr.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | WS_VISIBLE;
    ClearFlag(wfAutoCreate);
}

TDialog::~TDialog()
{
    // By now the derived parts are gone, so virtual calls made while the window is destroyed reach
    // no override of a class derived from TDialog.
    Destroy();
}

void TDialog::SetExecuteHook(TDialogExecuteHook hook)
{
    ExecuteHook() = std::move(hook);
}

void TDialog::PerformCreate()
{
    TWindow::PerformCreate();
    // setWindowFlags replaces the widget's flags and hides a widget already on screen, so it
    // belongs to creation. A dialog embedded in another window is not a Qt window and keeps its
    // flags.
    if (QWidget* w = GetWidget(); w && w->isWindow())
        w->setWindowFlags(Qt::Dialog);
}

bool TDialog::Create()
{
    // A failure while setting up (a record too small for the controls)
    // leaves no half-made window behind.
    try {
        return TWindow::Create();
    } catch (...) {
        Destroy();
        throw;
    }
}

void TDialog::SetTextLoader(TDialogTextLoader loader)
{
    TextLoader() = std::move(loader);
}

void TDialog::LoadResourceTexts()
{
    if (!TextLoader() || ResId == 0)
        return;
    std::string text;
    if (Title.empty() && TextLoader()(ResId, "Title", text))
        SetWindowText(text.c_str());
    LoadControlTexts(this, ResId);
}

bool TDialog::PreProcessMsg(MSG& msg)
{
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
        TWindow* target = GetWindowPtr(msg.hwnd);
        // Escape cancels wherever the focus is, even in a multi-line edit.
        if (msg.wParam == VK_ESCAPE) {
            HandleMessage(WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), 0), 0);
            return true;
        }
        auto* edit = dynamic_cast<TEdit*>(target);
        // Enter belongs to a multi-line edit as a line break and to a focused push button as its
        // own key, so neither triggers the default button.
        if ((edit && edit->IsMultiline()) || dynamic_cast<TButton*>(target))
            return TWindow::PreProcessMsg(msg);
        // The default button, else OK.
        int id = IDOK;
        std::function<bool(TWindow*)> findDefault = [&](TWindow* w) {
            for (TWindow* child : w->GetChildren()) {
                if (auto* b = dynamic_cast<TButton*>(child); b && b->IsDefault() && b->IsWindowEnabled()) {
                    id = b->GetId();
                    return true;
                }
                // Pages are searched too, but not hidden ones, so a default button on a page out
                // of view is not chosen. The result comes back through id, which stays IDOK when
                // no enabled default button is found.
                if (!dynamic_cast<TControl*>(child) && child->IsWindowVisible() && findDefault(child))
                    return true;
            }
            return false;
        };
        findDefault(this);
        HandleMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
        return true;
    }
    return TWindow::PreProcessMsg(msg);
}

void TDialog::SetupWindow()
{
    TWindow::SetupWindow();
    // The order matters: captions must be there before the layout measures the controls, and the
    // record is copied in last. An exception from the transfer passes through Create, which
    // destroys the window.
    LoadResourceTexts();
    LayoutControls();
    TransferData(tdSetData);
}

void TDialog::LayoutControls()
{
    // Controls given no width are laid out by Qt layouts from their
    // contents, with the dialog's buttons in a row at the bottom.
    QBoxLayout* layout = BuildControlLayout(this, true, true);
    QWidget* w = GetWidget();
    if (!layout) {
        // Every control has its own place: a dialog without a size fits
        // round them.
        const SIZE used = LayoutColumn(this, LayoutMargin, LayoutMargin, DefaultDialogWidth - 2 * LayoutMargin);
        // An explicit width in Attr.W keeps the size the dialog was given; otherwise it is at
        // least 320 wide.
        if (Attr.W <= 0 && w) {
            const int width = std::max(int(used.cx) + LayoutMargin, DefaultDialogWidth);
            const int height = std::max(int(used.cy) + LayoutMargin, 2 * LayoutMargin);
            w->resize(width, height);
        }
        return;
    }
    if (!w)
        return;
    // Controls with places of their own stay clear of the laid-out ones:
    // the layout starts below them.
    int below = 0;
    int right = 0;
    for (TWindow* child : GetChildren())
        if (child->IsWindow() && (child->GetStyle() & WS_CHILD) && child->Attr.W > 0 &&
            dynamic_cast<TControl*>(child)) {
            below = std::max(below, child->Attr.Y + child->Attr.H);
            right = std::max(right, child->Attr.X + child->Attr.W);
        }
    // If the lowest placed control ends at 50, the layout starts at 56. The margins must be set
    // before the size hint is taken, because the hint includes them.
    if (below > 0)
        layout->setContentsMargins(LayoutMargin, below + LayoutSpacing, LayoutMargin, LayoutMargin);
    const QSize hint = layout->totalSizeHint();
    const int width = std::max({hint.width(), right + LayoutMargin, DefaultDialogWidth});
    if (Attr.W <= 0)
        w->resize(width, hint.height());
    else
        w->resize(std::max(w->width(), hint.width()), std::max(w->height(), hint.height()));
    // Applies the geometry at once instead of waiting for the event loop to do it.
    layout->activate();
}

SIZE TDialog::LayoutColumn(TWindow* container, int x, int top, int width)
{
    // Controls without a width are stacked from top. With top 8 and two controls of default
    // height, they go to y = 8 and y = 36, and bottom becomes 64, which includes the spacing after
    // the last one.
    int y = top;
    int right = 0;
    int bottom = 0;
    for (TWindow* child : container->GetChildren()) {
        if (!child->IsWindow() || (child->GetStyle() & WS_CHILD) == 0)
            continue;
        // Windows with a width are just measured, not moved. Since a stacked control gets its
        // width stored in Attr.W below, a second call treats it as placed.
        if (child->Attr.W > 0) {
            right = std::max(right, child->Attr.X + child->Attr.W);
            bottom = std::max(bottom, child->Attr.Y + child->Attr.H);
            continue;
        }
        if (!dynamic_cast<TControl*>(child))
            continue;  // pages and panels are placed by their owner
        const int h = child->Attr.H > 0 ? child->Attr.H : DefaultControlHeight * (IsTallControl(child) ? 4 : 1);
        child->Attr.X = x;
        child->Attr.Y = y;
        child->Attr.W = width;
        child->Attr.H = h;
        child->MoveWindow(x, y, width, h);
        y += h + LayoutSpacing;
        right = std::max(right, x + width);
        bottom = std::max(bottom, y);
    }
    return SIZE{right, bottom};
}

size_t TDialog::TransferData(TTransferDirection direction)
{
    // Without a record there is nothing to exchange, and the dialog still works.
    if (!TransferBuffer)
        return 0;
    return TransferControls(this, TransferBuffer, TransferBufferSize, direction);
}

int TDialog::Execute()
{
    // While Modal is set, EndDialog records the result and ends the loop but leaves the window
    // alive; Execute itself destroys it at the end.
    Modal = true;
    Result = IDCANCEL;
    // A kept window runs again as it stands.
    const bool again = KeepWindow && IsWindow();
    if (!again) {
        const DWORD style = Attr.Style;
        // The window is created hidden because it is placed and shown further down. The style is
        // put back on success, failure and exception alike, so a later run starts from the same
        // value.
        Attr.Style &= ~WS_VISIBLE;
        bool created;
        try {
            created = Create();
        } catch (...) {
            Attr.Style = style;
            Modal = false;
            Destroy();
            throw;
        }
        Attr.Style = style;
        if (!created) {
            Modal = false;
            return IDCANCEL;
        }
    }

    // A hook takes precedence even when a display is available.
    if (!ExecuteHook() && CanShowDialogs() && !MessageBoxesSuppressed()) {
        QEventLoop loop;
        Loop = &loop;
        Result = IDCANCEL;
        QWidget* w = GetWidget();
        // Qt ignores a change of modality on a widget that is already visible, so it is set before
        // show.
        if (!w->isVisible())
            w->setWindowModality(Qt::ApplicationModal);
        // A dialog without a place of its own opens centred over its
        // owner's window, as dialogs do; without an owner, over the
        // program's active window, else over the screen. It stays on the
        // screen and comes in front, with the keyboard. A kept window
        // stays where it is.
        if (!again && Attr.X == 0 && Attr.Y == 0) {
            // The parent may be a control or a page, so its top-level window serves as owner. A
            // hidden owner, or the dialog itself, gives way to the active window, which must pass
            // the same test.
            QWidget* owner = GetParentO() && GetParentO()->GetWidget() ? GetParentO()->GetWidget()->window() : nullptr;
            if (!owner || owner == w || !owner->isVisible())
                owner = QApplication::activeWindow();
            if (owner == w || (owner && !owner->isVisible()))
                owner = nullptr;
            // The size has to be settled first, since DialogPlace centres by it.
            w->adjustSize();
            QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
            const QRect area = screen ? screen->availableGeometry() : QRect();
            w->move(DialogPlace(w->size(), owner ? DialogOwnerRect(*owner) : area, area));
        }
        w->show();
        w->raise();
        w->activateWindow();
        loop.exec();
        // The loop is a local object, so the pointer must not outlive it; EndDialog tests it
        // before quitting.
        Loop = nullptr;
    } else {
        // No display: the hook answers for the user.
        Result = IDCANCEL;
        // An accepted OK does the same as CmOk: CanClose, then the transfer. Another answer ends
        // the run without either, and after three refused OKs the result stays IDCANCEL.
        for (int refused = 0; refused < MaxRefusedAnswers; ++refused) {
            const int answer = ExecuteHook() ? ExecuteHook()(*this) : IDCANCEL;
            if (answer != IDOK) {
                Result = answer;
                break;
            }
            if (CanClose()) {
                TransferData(tdGetData);
                Result = IDOK;
                break;
            }
        }
    }
    // A kept window stays created, so the next Execute skips creation and with it the loading of
    // texts, the layout and the transfer into the controls.
    if (!KeepWindow)
        Destroy(Result);
    Modal = false;
    return Result;
}

void TDialog::EndDialog(int result)
{
    Result = result;
    // In a modal run the handler that called this can still use the controls, as the window goes
    // after the loop returns. A modeless dialog is destroyed right here.
    if (Modal) {
        if (Loop)
            Loop->quit();
        return;
    }
    Destroy(result);
}

void TDialog::CmOk()
{
    // A refusal leaves the record untouched. The transfer must precede EndDialog, which may
    // destroy the controls it reads.
    if (!CanClose())
        return;
    TransferData(tdGetData);
    EndDialog(IDOK);
}

void TDialog::CmCancel()
{
    EndDialog(IDCANCEL);
}

void TDialog::EvClose()
{
    // Closing the window counts as Cancel, so neither CanClose nor the transfer is run.
    CmCancel();
}

bool TDialog::CanClose()
{
    return TWindow::CanClose();
}

// ---------------------------------------------------------------- controls by id

TWindow* TDialog::GetDlgItem(int id) const
{
    return FindById(this, id);
}

HWND TDialog::GetItemHandle(int id) const
{
    TWindow* w = GetDlgItem(id);
    return w ? w->GetHandle() : nullptr;
}

std::string TDialog::GetDlgItemText(int id) const
{
    TWindow* w = GetDlgItem(id);
    if (!w)
        return std::string();
    if (auto* edit = dynamic_cast<TEdit*>(w))
        return edit->GetText();
    if (auto* combo = dynamic_cast<TComboBox*>(w))
        return combo->GetText();
    return w->GetWindowText();
}

void TDialog::SetDlgItemText(int id, const char* text)
{
    TWindow* w = GetDlgItem(id);
    if (!w)
        return;
    // Null becomes an empty string for an edit; for combo boxes and other windows it is passed on
    // as it is.
    if (auto* edit = dynamic_cast<TEdit*>(w))
        edit->SetText(text ? text : "");
    else if (auto* combo = dynamic_cast<TComboBox*>(w))
        combo->SetText(text);
    else
        w->SetWindowText(text);
}

void TDialog::CheckDlgButton(int id, WORD state)
{
    // Radio buttons are check boxes by inheritance, and SetCheck is virtual, so checking one here
    // also clears the others of its group. Other kinds of control and unknown ids are ignored.
    if (auto* box = dynamic_cast<TCheckBox*>(GetDlgItem(id)))
        box->SetCheck(state);
}

WORD TDialog::IsDlgButtonChecked(int id) const
{
    auto* box = dynamic_cast<TCheckBox*>(GetDlgItem(id));
    // A missing control or one of another kind reads as unchecked.
    return box ? box->GetCheck() : BF_UNCHECKED;
}

QRect DialogOwnerRect(const QWidget& owner)
{
    if (owner.isMaximized() && owner.screen())
        return owner.screen()->availableGeometry();
    return owner.frameGeometry();
}

QPoint DialogPlace(const QSize& dialog, const QRect& owner, const QRect& screenArea)
{
    // Centres the dialog: one of 320 × 200 over an owner at (100, 100) of 400 × 300 goes to (140,
    // 150).
    QPoint at(owner.x() + (owner.width() - dialog.width()) / 2, owner.y() + (owner.height() - dialog.height()) / 2);
    if (screenArea.isValid() && !screenArea.isEmpty()) {
        // QRect's right() is the last column inside, hence the + 1. The left and top limits come
        // last and win: a dialog 2000 wide on a screen area from 0 to 1919 is first moved to -80,
        // then to 0, which keeps its title and upper left corner in view.
        at.setX(std::min(at.x(), screenArea.right() + 1 - dialog.width()));
        at.setY(std::min(at.y(), screenArea.bottom() + 1 - dialog.height()));
        at.setX(std::max(at.x(), screenArea.left()));
        at.setY(std::max(at.y(), screenArea.top()));
    }
    return at;
}
