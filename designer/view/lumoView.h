// The label view: the window that shows a label document's label inside an
// MDI child frame. It paints the label as a white sheet of the label's size
// at the current zoom on the desk background, answers the label setup
// command, and decides the state of the tool and object commands.
#pragma once

#include "designer/view/TCommonViewData.h"
#include "platform/framework/TView.h"
#include "platform/win/types/WinTypes.h"

#include <string>
#include <vector>

class lumoDocument;
class TLabel;
class TMDIChild;

class lumoView : public TWindowView {
public:
    explicit lumoView(lumoDocument& doc, TWindow* parent = nullptr);
    ~lumoView() override;

    const char* GetViewName() override { return "lumoView"; }

    // Set while the application frames the view; the view then refuses to
    // close.
    uint8_t SetupMark = 0;

    // The label (see TCommonViewData::GetLabel).
    TLabel* GetLabel(bool refresh = false) { return ViewData.GetLabel(refresh); }
    void SetChild(TMDIChild* child) { ViewData.SetChild(child); }
    TMDIChild* GetChild() const { return ViewData.GetChild(); }
    lumoDocument& GetLumoDocument() const { return Doc; }

    // Unit: -2 the label's unit, -1 the next unit (0 to 3 in turn), else 0
    // to 3. Sets the view's unit and the label's, and refreshes the status.
    void SetUnit(int unit);
    int GetUnit() const { return Unit; }
    // Binds the label to its printer again (keeping its settings) and
    // redraws; 0, or the message number of the failure.
    int ChangePrinterAndRedraw();
    // True when the label may be edited now (it exists, and the document is
    // not read-only unless force is set).
    bool CanEditLabel(bool force, bool ignoreLock);
    // The tool-bar library's messages (also passed on by the child frame).
    static constexpr UINT ColorSelectedMessage = 1526;
    static constexpr UINT BarcodeSelectedMessage = 1527;
    // Message 1526 of the tool-bar library: a colour was picked. Answers 0.
    LRESULT EvColorSelected(WPARAM colorIndex, LPARAM);
    // Message 1527: a barcode kind was picked. Answers 0.
    LRESULT EvBarcodeSelected(WPARAM kind, LPARAM);
    // The desk colour around the label.
    void SetBkgndColor(TColor color);
    // A setting changed ("devices", "windows", "clear cache", ...): the MDI
    // client passes the section name to every view.
    virtual void SettingChanged(const char* section);
    const std::vector<std::string>& GetSettingChanges() const { return ViewData.GetSettingChanges(); }
    // The sections passed so far (newest last, at most 16 kept).

    bool CanClose() override;
    void Paint(TDC& dc, bool erase, RECT& rect) override;

    // Where the label is painted in the client area: its extent at the zoom,
    // one centimetre of desk around it, at 96 pixels per inch.
    RECT GetLabelRect() const;

    // CM_LABELSETUP: the label setup (its help topic while help is pending).
    void CmLabelSetup();
    // The enablers of the tool and object commands (rotate, align dialog,
    // zoom tool, zoom back, the drawing tools and their variable kinds):
    // enabled while the label exists.
    void CeToolCommand(TCommandEnabler& ce);
    // The tool and object commands themselves: taken without effect.
    void CmToolCommand(UINT id);

protected:
    lumoDocument& Doc;
    TCommonViewData ViewData;
    int Unit = 0;

    DECLARE_RESPONSE_TABLE(lumoView);
};
