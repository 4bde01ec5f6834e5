// Controls of dialogs and windows over Qt widgets: the control base with
// its share of a transfer record, static texts, push buttons, check boxes,
// radio buttons, group boxes and scroll bars.
//
// A control is a child window with an identifier; its Qt widget paints
// itself and handles its own input. What the user does is told to the parent
// as WM_COMMAND (control identifier, notification code, control window),
// matched by EV_CHILD_NOTIFY entries.
//
// Transfer records: a dialog hands each control that has a share in transfer,
// in creation order, its share of one record laid out as a plain C++ struct
// (natural alignment): an edit a char array of its text limit, a check box
// or radio button a WORD state, a list or combo box a TListBoxData /
// TComboBoxData object, a scroll bar a TScrollBarData object.
#pragma once

#include "platform/framework/TWindow.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Notification codes of controls (the high word of WM_COMMAND's wParam).
constexpr UINT BN_CLICKED = 0;
constexpr UINT BN_DOUBLECLICKED = 5;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_UPDATE = 0x0400;
constexpr UINT EN_MAXTEXT = 0x0501;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_DBLCLK = 2;
constexpr UINT CBN_EDITCHANGE = 5;
constexpr UINT CBN_DROPDOWN = 7;
constexpr UINT CBN_CLOSEUP = 8;

// Button and control identifiers beyond IDOK .. IDCONTINUE.
constexpr int IDHELP = 9;

// Check states.
constexpr WORD BF_UNCHECKED = 0;
constexpr WORD BF_CHECKED = 1;
constexpr WORD BF_GRAYED = 2;

// Styles of controls.
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_AUTO3STATE = 0x0006;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SBS_VERT = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_SORT = 0x0100;

// Errors of list and combo boxes.
constexpr int LB_ERR = -1;
constexpr int CB_ERR = -1;

enum TTransferDirection { tdGetData, tdSetData, tdSizeData };

// A control's size when its constructor is given none: the dialog places it
// in its column (see TDialog).
constexpr int DefaultControlHeight = 22;

class TControl : public TWindow {
public:
    // A control at (x, y) of size w × h in its parent's client area; a width
    // of 0 lets the dialog lay it out.
    TControl(TWindow* parent, int id, const char* title = nullptr, int x = 0, int y = 0, int w = 0, int h = 0);

    // Moves this control's share of a transfer record between buffer and
    // control; answers the size of that share (0 when it has none).
    virtual UINT Transfer(void* buffer, TTransferDirection direction);
    // The alignment its share needs in a record.
    virtual size_t TransferAlignment() const { return 1; }

    void EnableTransfer() { TransferEnabled = true; }
    void DisableTransfer() { TransferEnabled = false; }
    bool IsTransferEnabled() const { return TransferEnabled; }

    // Tells the parent (WM_COMMAND with this control's id and code).
    void Notify(UINT notifyCode);

    // Controls are numbered as they are made: transfer records follow this
    // order also when the controls sit on different pages.
    uint64_t GetCreationOrder() const { return CreationOrder; }

    // The caption a dialog's layout shows in front of this control (an
    // edit, combo or list box): a text of its own, or a static of the same
    // container that the layout places there instead.
    void SetCaptionText(const char* text);
    const std::string& GetCaptionText() const { return CaptionText; }
    void SetCaptionStatic(class TStatic* caption) { CaptionStatic = caption; }
    class TStatic* GetCaptionStatic() const { return CaptionStatic; }

protected:
    // A control that makes no Qt control of its own is a plain window that
    // paints itself (a picture, a preview).
    void PerformCreate() override;
    // Hands widget over as this control's window.
    void AttachControl(QWidget* widget);
    QWidget* ControlParentWidget() const;
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The widget's own text (set on create and on WM_SETTEXT).
    virtual void ApplyTextToWidget();

    bool TransferEnabled = false;

private:
    uint64_t CreationOrder;
    std::string CaptionText;
    class TStatic* CaptionStatic = nullptr;
};

// A text. The id may be -1 (a label that is never addressed).
class TStatic : public TControl {
public:
    TStatic(TWindow* parent, int id, const char* text, int x = 0, int y = 0, int w = 0, int h = 0,
            UINT textLimit = 0);
    // Its share: char[textLimit] when transfer is enabled (off by default).
    UINT Transfer(void* buffer, TTransferDirection direction) override;
    void SetText(const char* text) { SetWindowText(text); }
    std::string GetText() const { return GetWindowText(); }
    UINT GetTextLimit() const { return TextLimit; }

protected:
    void PerformCreate() override;
    void ApplyTextToWidget() override;
    UINT TextLimit;
};

// A push button: a click sends its id as a command (BN_CLICKED = 0) to the
// parent, so EV_COMMAND(id, ...) answers it.
class TButton : public TControl {
public:
    TButton(TWindow* parent, int id, const char* text, int x = 0, int y = 0, int w = 0, int h = 0,
            bool isDefault = false);
    bool IsDefault() const { return (Attr.Style & BS_DEFPUSHBUTTON) != 0; }
    // Clicks the button as the user would.
    void Click();

protected:
    void PerformCreate() override;
    void ApplyTextToWidget() override;
};

// A check box: its share is a WORD state (BF_UNCHECKED, BF_CHECKED,
// BF_GRAYED).
class TCheckBox : public TControl {
public:
    TCheckBox(TWindow* parent, int id, const char* text, int x = 0, int y = 0, int w = 0, int h = 0,
              class TGroupBox* group = nullptr);
    UINT Transfer(void* buffer, TTransferDirection direction) override;
    size_t TransferAlignment() const override { return alignof(WORD); }

    WORD GetCheck() const;
    virtual void SetCheck(WORD state);
    void Check() { SetCheck(BF_CHECKED); }
    void Uncheck() { SetCheck(BF_UNCHECKED); }
    void Toggle();
    bool IsChecked() const { return GetCheck() == BF_CHECKED; }
    // Clicks it as the user would (toggles, notifies BN_CLICKED).
    void Click();
    TGroupBox* GetGroup() const { return Group; }

protected:
    void PerformCreate() override;
    void ApplyTextToWidget() override;
    WORD State = BF_UNCHECKED;
    TGroupBox* Group;
};

// A radio button: checking one clears the other radio buttons of its group
// (its group box, else the radio buttons of the same parent that follow the
// last control with WS_GROUP).
class TRadioButton : public TCheckBox {
public:
    TRadioButton(TWindow* parent, int id, const char* text, int x = 0, int y = 0, int w = 0, int h = 0,
                 TGroupBox* group = nullptr);
    void SetCheck(WORD state) override;
    void Click();

protected:
    void PerformCreate() override;
};

// A frame with a title around other controls.
class TGroupBox : public TControl {
public:
    TGroupBox(TWindow* parent, int id, const char* text, int x = 0, int y = 0, int w = 0, int h = 0);

protected:
    void PerformCreate() override;
    void ApplyTextToWidget() override;
};

// The share of a scroll bar in a transfer record.
struct TScrollBarData {
    int32_t LowValue = 0;
    int32_t HighValue = 100;
    int32_t Position = 0;
};

// A scroll bar control (SBS_VERT for a vertical one). It tells its parent
// WM_HSCROLL / WM_VSCROLL with itself as the control window.
class TScrollBar : public TControl {
public:
    TScrollBar(TWindow* parent, int id, int x = 0, int y = 0, int w = 0, int h = 0, bool isHScrollBar = true);
    UINT Transfer(void* buffer, TTransferDirection direction) override;
    size_t TransferAlignment() const override { return alignof(TScrollBarData); }

    void SetRange(int minValue, int maxValue);
    void GetRange(int& minValue, int& maxValue) const;
    int GetPosition() const { return Data.Position; }
    void SetPosition(int position);
    int LineMagnitude = 1;
    int PageMagnitude = 10;

protected:
    void PerformCreate() override;
    TScrollBarData Data;
};
