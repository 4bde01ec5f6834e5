// What a label's objects, variables and functions read and set of the label
// they belong to: its printer with the driver supervisor and barcode server,
// its formats, variables, functions and objects, its settings, the output it
// is drawn for (the three scales and the drawing origins) and the flags of
// the operation in progress. The label itself (TLabel.h) adds the
// operations: editing, selection, painting, undo, the file and the binding
// to the printer; a part that asks for one of those includes the label and
// reaches it through AsLabel().
//
// Every label context is a label: only TLabel derives from it.
#pragma once

#include "components/lgood/TDeviceScale.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/document/TLabelSettings.h"
#include "designer/model/document/TSVisor.h"
#include "designer/model/variables/TFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDocument;
class TLabel;
class TLabelBarServer;
class TObject;
class TOnScreenEditLink;
class TOperators;
class TProductionState;
class TRFIDTag;
class TVars;

// Kinds of label.
constexpr int LabelKindLabel = 0;
constexpr int LabelKindStock = 1;

class TLabelContext {
public:
    TLabelContext(const TLabelContext&) = delete;
    TLabelContext& operator=(const TLabelContext&) = delete;

    // The label this is the context of (defined in TLabel.h).
    TLabel& AsLabel();
    const TLabel& AsLabel() const;

    // The formats the label's variables are checked against, owned by the
    // label: the global formats and those of the label's printer driver.
    TFormatList& GetFormats() { return formats_; }
    const TFormatList& GetFormats() const { return formats_; }
    // The label's format of that id; the program's global formats stand in
    // for the label's list where it does not hold the id.
    TFormat* FindFormat(int32_t id) const;

    // The driver supervisor of the label's printer.
    TSVisor& GetSVisor() { return svisor_; }
    const TSVisor& GetSVisor() const { return svisor_; }

    // The label's printer.
    TLumoPrinter& GetPrinter() { return printer_; }
    const TLumoPrinter& GetPrinter() const { return printer_; }
    // The label's barcode server, null without the program's barcode engine.
    TLabelBarServer* GetBarServer() const { return barServer_.get(); }

    // The label's variables (the list owns them); new function outputs are
    // appended to it.
    TVars& GetVariables() { return *variables_; }
    const TVars& GetVariables() const { return *variables_; }
    // The label's functions (owned by the label).
    TOperators& GetOperators() { return *operators_; }
    const TOperators& GetOperators() const { return *operators_; }
    // While a paste reads its data, the pasted variables that its functions
    // and objects refer to.
    bool PasteInProgress = false;
    TVars* PasteVariables = nullptr;
    TVars& GetCurrentVariables() { return PasteInProgress && PasteVariables ? *PasteVariables : GetVariables(); }

    // ---- objects
    // The label's objects (owned by the label), in ascending area of their
    // frames, ties by ascending id.
    const std::vector<TObject*>& GetObjects() const { return objects_; }
    // The object of that name (letter case ignored), or null; the object
    // of the in-place editor counts as well.
    TObject* FindObjectByName(const std::string& name) const;
    // The first object of list whose name is name (letter case ignored),
    // else the in-place editor's object when its name is name, else null.
    TObject* FindObjectInList(const std::vector<TObject*>& list, const std::string& name) const;
    // The object of that id, or null.
    TObject* FindObjectById(int32_t id) const;
    // The in-place text editor running on the label, or null (not owned).
    TOnScreenEditLink* OnScreenEdit = nullptr;
    // The names of the objects that refer to an object being deleted (each
    // once), joined by ", " for the message that refuses the deletion.
    void AddDependentName(const std::string& name);
    std::vector<std::string>& GetDependentNames() { return dependentNames_; }
    std::string JoinDependentNames() const;
    void ClearDependentNames() { dependentNames_.clear(); }
    // The names of objects whose stored values a reader had to change.
    std::vector<std::string>& GetAdjustedObjects() { return adjustedObjects_; }
    // The running source of object ids: the next id, then one more.
    int32_t NextObjectId() { return objectCounter_++; }
    int32_t GetObjectCounter() const { return objectCounter_; }
    void SetObjectCounter(int32_t counter) { objectCounter_ = counter; }
    // An object record named a variable (id above 9999) that the label
    // does not have.
    bool HasMissingVariable() const { return missingVariable_; }
    void SetMissingVariable(bool on) { missingVariable_ = on; }
    // The next new object does not take its class defaults (once).
    bool GetSkipDefaultsOnce() const { return skipDefaultsOnce_; }
    void SetSkipDefaultsOnce(bool on) { skipDefaultsOnce_ = on; }
    // Repaints the screen area of one object (its frame inflated by 11
    // pixels for the handles) in the label's view.
    void InvalidateObjectArea(const TObject& object);

    // ---- kind, size and settings
    int GetKind() const { return kind_; }
    bool IsStock() const { return kind_ == LabelKindStock; }
    // The label's size settings (paper, label, margins, gaps, counts).
    TLabelSettings Settings;
    // The label's extent in hundredths of a millimetre (the label size of
    // Settings).
    int32_t GetLabelWidth() const { return Settings.LabelSize.X; }
    int32_t GetLabelHeight() const { return Settings.LabelSize.Y; }
    // The orientation of the label's printer device mode: 0 for a new
    // label, 1 portrait, 2 landscape.
    int Orientation = 0;
    // The label's measurement unit type (0 to 3).
    int GetUnitType() const { return unitType_; }
    void SetUnitType(int unit) { unitType_ = (unit >= 0 && unit <= 3) ? unit : 0; }
    // The current side (1 front, 2 back) and pass (0, 1).
    int GetCurrentSide() const { return Settings.CurrentSide; }
    int GetCurrentPass() const { return Settings.CurrentPass; }

    // ---- scales and drawing origins
    // The screen view, the bound printer and memory bitmaps; the current
    // scale is one of the three.
    TXY ScreenScale;
    TXY PrinterScale;
    TXY MemoryScale;
    TXY* CurrentScale = &ScreenScale;
    bool IsAtPrinterScale() const { return CurrentScale == &PrinterScale; }
    // The printer's resolution in dots per inch (the printer scale's, else
    // the one the settings keep; 0 when neither is known).
    int GetResolutionX() const;
    int GetResolutionY() const;
    // The point subtracted from converted label co-ordinates for the
    // current output: on the printer scale minus the drawing origin minus
    // the print offset; on the memory scale, or a scale of one dot per
    // millimetre, minus the view margin; on the screen the view's scroll
    // position (in pixels) minus the view margin.
    POINT GetDrawOrigin() const;
    // A label rectangle (or point) in device units of scale, moved by the
    // drawing origin of the current output: where the objects draw it.
    RECT ToOutputRect(const TXY& scale, const RECT& r) const;
    POINT ToOutputPoint(const TXY& scale, int32_t x, int32_t y) const;
    POINT ViewMargin{100, 100};
    POINT DrawingOrigin{};
    POINT PrintOffset{};
    POINT PrinterDrawingOrigin{};
    // The view's scroll position times its scroll unit, in pixels.
    POINT ViewScroll{};
    POINT ScrollOrigin{};

    // ---- output and document
    // The document holding the label, or null.
    TDocument* Document = nullptr;
    // The window that owns the label's messages: the view that shows it
    // (asked of the label's views), or null.
    HWND MessageOwner() const;
    // Objects are drawn for output (printer, preview), not for the design
    // view: no grid, no design marks.
    bool OutputRendering = false;
    // Flags the picture objects read: the label prints in colour passes,
    // bitmaps are scaled with halftoning, variable values are being put into
    // the objects; and the label's printer device context while one is open
    // (not owned).
    bool ColorPrinting = false;
    bool HalftoneScaling = false;
    bool ApplyingValues = false;
    HDC PrinterDC = nullptr;

    // The RFID tag data of the label, or null.
    TRFIDTag* GetRFIDTag() const { return rfidTag_.get(); }
    void SetRFIDTag(std::unique_ptr<TRFIDTag> tag);

    // ---- the file and the operation in progress
    // The file version of the label being read or written (the version of
    // labels written now after construction); it gates record items.
    int32_t GetFileVersion() const { return fileVersion_; }
    void SetFileVersion(int32_t version) { fileVersion_ = version; }
    // The version text of the program that saved the label, kept with the
    // label settings; its leading number is the program's major version (-1
    // when the text has none: the label was not read from a file).
    const std::string& GetSavedProgramVersion() const { return savedProgramVersion_; }
    void SetSavedProgramVersion(const std::string& version) { savedProgramVersion_ = version; }
    int32_t GetSavedProgramMajorVersion() const;
    // True while the label is read or written in the text form.
    bool UsesProfileForm() const { return profileForm_; }
    void SetProfileForm(bool on) { profileForm_ = on; }
    // True while the label is written through the XML form.
    bool IsXmlMode() const { return xmlMode_; }
    void SetXmlMode(bool on) { xmlMode_ = on; }
    // True while the label puts the design values of its variables into its
    // objects.
    bool IsShowingDesignValues() const { return showingDesignValues_; }
    void SetShowingDesignValues(bool on) { showingDesignValues_ = on; }
    // True while the label renders its document preview picture.
    bool IsRenderingPreview() const { return renderingPreview_; }
    void SetRenderingPreview(bool on) { renderingPreview_ = on; }
    // True while the label's current drawing context is the screen.
    bool IsDrawingOnScreen() const { return drawingOnScreen_; }
    void SetDrawingOnScreen(bool on) { drawingOnScreen_ = on; }
    // True while a print job of the label is being prepared.
    bool IsPreparingPrint() const { return preparingPrint_; }
    void SetPreparingPrint(bool on) { preparingPrint_ = on; }
    // 1 while the label prints from a stored stock location.
    int32_t GetRecallPrinting() const { return recallPrinting_; }
    void SetRecallPrinting(int32_t mode) { recallPrinting_ = mode; }
    // The label's running production, or null (not owned).
    TProductionState* GetProduction() const { return production_; }
    void SetProduction(TProductionState* production) { production_ = production; }

protected:
    // Made by the label only; the lists start empty.
    TLabelContext();
    ~TLabelContext();

    int kind_ = LabelKindLabel;
    std::vector<std::string> dependentNames_;
    std::vector<std::string> adjustedObjects_;
    std::vector<TObject*> objects_;
    int32_t objectCounter_ = 1;
    bool missingVariable_ = false;
    bool skipDefaultsOnce_ = false;
    int unitType_ = 0;
    std::unique_ptr<TLabelBarServer> barServer_;
    TFormatList formats_;
    TSVisor svisor_;
    TLumoPrinter printer_;
    std::unique_ptr<TVars> variables_;
    std::unique_ptr<TOperators> operators_;
    std::unique_ptr<TRFIDTag> rfidTag_;
    int32_t fileVersion_ = 0;
    std::string savedProgramVersion_;
    bool profileForm_ = false;
    bool xmlMode_ = false;
    bool showingDesignValues_ = false;
    bool renderingPreview_ = false;
    bool drawingOnScreen_ = false;
    bool preparingPrint_ = false;
    int32_t recallPrinting_ = 0;
    TProductionState* production_ = nullptr;
};
