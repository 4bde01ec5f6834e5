// The MDI child frame of a label or stock view: the view with a ruler
// above it, a ruler to its left, the orientation button in the corner
// between them (CM_TURNLABEL turns the label a quarter turn between portrait
// and landscape) and, over the view's top left corner, the dimensions bar.
//
// The child keeps the tool-bar library, the status bar and the printer shown
// in the bars in step with the active window, holds the two hot keys of the
// active label window (Ctrl+1 and Ctrl+Shift+1, which thereby reach no
// window as typed keys), and passes the picks of the tool-bar library's
// colour, barcode and zoom pickers on to its view.
#pragma once

#include "components/lbars/CommandIds.h"
#include "platform/framework/TMDIChild.h"

#include <memory>

class TBitmapButton;
class TDimensionsDialog;
class TLabel;
class TMDIClient;
class TModule;
class TRuler;

// The orientation button's bitmap (its command is CM_TURNLABEL).
constexpr int OrientationButtonBitmap = 1595;
// Messages of the tool-bar library's pickers to the active child.
constexpr UINT WM_LBARS_COLORPICKED = 1526;
constexpr UINT WM_LBARS_BARCODEPICKED = 1527;
constexpr UINT WM_LBARS_ZOOMPICKED = 1529;
// The hot keys of the active label window.
constexpr int HotKeyCtrl1 = 0xBFFB;
constexpr int HotKeyCtrlShift1 = 0xBFFC;
// The ruler strip's thickness and the corner the button fills.
constexpr int ChildRulerSize = 20;

class lumoChild : public TMDIChild {
public:
    // Builds the MDI child with view as its client window, then the two
    // rulers, the orientation button (disabled) and, unless AutomationMode
    // is set, the dimensions bar. The module is accepted for the resources
    // of the bar and button (null: the program's).
    lumoChild(TMDIClient& client, const char* title, TWindow* view, bool shrinkToClient = false,
              TModule* module = nullptr);
    ~lumoChild() override;

    // The framework's client window setting; the client also becomes the
    // window that receives the focus when the child is activated.
    TWindow* SetClientWindow(TWindow* clientWnd) override;

    // Places the view, the button, the rulers and the dimensions bar in the
    // client area; with showDimensions true as a new view is framed, false
    // on size changes. Nothing happens while the child has no client window.
    void Layout(bool showDimensions);

    // Unit 0 to 3, or -1 for the next: the rulers, then a label view, then
    // the dimensions bar take it.
    void SetUnit(int unit);
    // The label of the child's view (null when the document closes); the
    // rulers take it too. Not owned.
    void SetLabel(TLabel* label);
    TLabel* GetLabel() const { return Label; }

    // The dimensions bar: shows label's dimensions (visible and disabled),
    // hides it, refreshes its values. Nothing in AutomationMode.
    void ShowDimensions(TLabel* label);
    void HideDimensions();
    void UpdateDimensions();

    // Enables or disables the orientation button.
    void EnableOrientationButton(bool enable);

    // Turns the label a quarter turn between portrait and landscape, with
    // all its objects (CM_TURNLABEL).
    void CmTurnLabel();

    // Status-bar forwarders: each passes this child to the status bar,
    // which shows the value only while this child is its target.
    void StatusBarShowPosition(double x, double y, int unit, double width, double height, int which);
    void StatusBarSetText(const char* text);
    void StatusBarSetFileName(const char* name);
    void StatusBarSetModified(bool modified);
    void StatusBarSetMessage(const char* text);

    // The parts, for the frame's owner and for tests.
    // Both rulers take the unit and repaint.
    void InvalidateRulers(int unit);
    TRuler* GetHorizontalRuler() const { return HRuler; }
    TRuler* GetVerticalRuler() const { return VRuler; }
    TBitmapButton* GetOrientationButton() const { return OrientationButton; }
    TDimensionsDialog* GetDimensionsBar() const { return DimensionsBar; }
    // Whether this child holds the two hot keys now.
    bool HoldsHotKeys() const { return HotKeysHeld; }

protected:
    void EvSize(UINT sizeType, const SIZE& size);
    void EvMDIActivate(HWND hWndActivated, HWND hWndDeactivated);
    LRESULT EvColorPicked(WPARAM wParam, LPARAM lParam);
    LRESULT EvBarcodePicked(WPARAM wParam, LPARAM lParam);
    LRESULT EvZoomPicked(WPARAM wParam, LPARAM lParam);

private:
    // Tells the tool-bar library the printer of the current label document.
    void ReportPrinterToBars();
    void RegisterHotKeys();
    void UnregisterHotKeys();

    TRuler* HRuler = nullptr;
    TRuler* VRuler = nullptr;
    TBitmapButton* OrientationButton = nullptr;
    TDimensionsDialog* DimensionsBar = nullptr;
    TLabel* Label = nullptr;
    // The window that receives the focus when the child is activated.
    TWindow* FocusWindow = nullptr;
    bool HotKeysHeld = false;

    DECLARE_RESPONSE_TABLE(lumoChild);
};
