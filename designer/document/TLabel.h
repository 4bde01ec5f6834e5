// The label model, as far as the variables, functions, pictures and formats
// use it: the label's own lists (variables, functions, objects, formats),
// its printer and driver supervisor, the file version and saving program of
// the label being read or written, and the states the label is in while it
// is drawn, written or printed.
#pragma once

#include "designer/document/TLabelSettings.h"
#include "designer/printing/TLumoPrinter.h"
#include "designer/printing/TSVisor.h"
#include "designer/variables/TFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TExportDef;
class TObject;
class TOperators;
class TProduction;
class TRFIDTag;
class TVars;
class TWindow;

class TLabel {
public:
    TLabel();
    // Deletes the objects, then the functions, then the variables.
    ~TLabel();
    TLabel(const TLabel&) = delete;
    TLabel& operator=(const TLabel&) = delete;

    // The formats the label's variables are checked against, owned by the
    // label: the global formats and those of the label's printer driver.
    TFormatList& GetFormats() { return formats_; }
    const TFormatList& GetFormats() const { return formats_; }

    // The driver supervisor of the label's printer.
    TSVisor& GetSVisor() { return svisor_; }
    const TSVisor& GetSVisor() const { return svisor_; }

    // The label's printer.
    TLumoPrinter& GetPrinter() { return printer_; }
    const TLumoPrinter& GetPrinter() const { return printer_; }

    // The label's export definition, made on first use: read from
    // "export.def", or the default target that supports nothing when that
    // file cannot be read. Owned by the label.
    TExportDef* GetExportDef();

    // The label's variables (the list owns them); new function outputs are
    // appended to it.
    TVars& GetVariables() { return *variables_; }
    const TVars& GetVariables() const { return *variables_; }
    // The label's functions (owned by the label).
    TOperators& GetOperators() { return *operators_; }
    const TOperators& GetOperators() const { return *operators_; }
    // The label's objects (owned by the label), in z-order.
    std::vector<std::unique_ptr<TObject>>& GetObjects() { return objects_; }
    const std::vector<std::unique_ptr<TObject>>& GetObjects() const { return objects_; }

    // The RFID tag data of the label, or null.
    TRFIDTag* GetRFIDTag() const { return rfidTag_.get(); }
    void SetRFIDTag(std::unique_ptr<TRFIDTag> tag);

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
    TProduction* GetProduction() const { return production_; }
    void SetProduction(TProduction* production) { production_ = production; }

    // ---- printer binding, size, view and status --------------------------
    // Set to 1 when binding to the printer failed while a view was framed or
    // the document was opened; label painting tests it.
    uint8_t PrinterFailure = 0;
    // 1 after construction; cleared by loading from a file and by the label
    // setup (the application clears it for a new label when Shift is held).
    uint8_t NewLabel = 1;
    // The window showing the label (its parent is the label's MDI child
    // frame), or null.
    TWindow* Window = nullptr;

    // Gives a new label its default setup: 100 x 50 mm on the user's default
    // printer (the first installed printer when no default is set; no
    // printer name when none is installed).
    void SetDefaultSetup();
    // The label's extent in hundredths of a millimetre (the label size of
    // Settings).
    int32_t GetLabelWidth() const;
    int32_t GetLabelHeight() const;
    // Sets the extent; values below 1 or above 10 m are refused (false).
    bool SetLabelSize(int32_t width, int32_t height);

    // Binds the label to its printer again (to printer's device name and
    // device mode when one is given, else to the name the label holds),
    // keeping the label's settings. 0 when bound; otherwise the message
    // number of the failure (PrinterNotInstalled when no printer of that
    // name is installed, NoPrinterName when the label names none).
    int ChangePrinter(TLumoPrinter* printer = nullptr, int = 0, int = 0);
    static constexpr int PrinterNotInstalled = 1609;
    static constexpr int NoPrinterName = 1610;

    // Recomputes every object from its variable, evaluates the functions and
    // refits sizes.
    void RefreshObjects();
    // Puts the variable values into the bound objects.
    void ApplyVariableValues(TVars* values = nullptr, int = 1, int = 1);

    // The zoom in percent (100 after construction; 10 to 1600).
    void SetZoom(int percent);
    int GetZoom() const { return zoom_; }
    // Cleared so that the next view update fits the zoom again.
    void SetInitialZoomDone(bool done) { initialZoomDone_ = done; }
    bool IsInitialZoomDone() const { return initialZoomDone_; }
    // Recomputes the view's scroll ranges from zoom and label size.
    void UpdateScrollRange(int);

    // Sends the printer text to the status bar's printer field.
    void ShowPrinterName();
    // Sends page, side and path to the status bar's file-name field.
    void ShowSideStatus();
    // The text ShowPrinterName sends: the device name, or a notice that the
    // label has no printer.
    std::string GetPrinterText() const;
    // The path shown by ShowSideStatus (set by the document).
    void SetFilePath(const std::string& path) { filePath_ = path; }
    const std::string& GetFilePath() const { return filePath_; }

    // The label's measurement unit type (0 to 3).
    int GetUnitType() const { return unitType_; }
    void SetUnitType(int unit) { unitType_ = (unit >= 0 && unit <= 3) ? unit : 0; }

    // ---- Orientation and settings ------------------------------------------
    // The label's size settings (paper, label, margins, gaps, counts).
    TLabelSettings Settings;
    // The orientation of the label's printer device mode: 1 portrait, 2
    // landscape.
    int Orientation = 1;
    // The background picture object, or null. Not owned: the object it
    // points at belongs to whoever set it (the object list, or the document
    // that loaded the picture), which clears it before deleting the object.
    TObject* Background = nullptr;
    // The undo steps: a step is opened by PushUndo and filled by SaveUndo,
    // which records the geometry of the listed objects before a change.
    struct TUndoObject {
        TObject* Object = nullptr;
        int32_t X = 0, Y = 0, Width = 0, Height = 0;
    };
    struct TUndoStep {
        int Kind = 0;       // the kind given to PushUndo
        int RecordKind = 0; // the kind given to SaveUndo
        std::vector<TUndoObject> Objects;
    };
    void PushUndo(int kind);
    void SaveUndo(int kind, const std::vector<TObject*>& objects);
    const std::vector<TUndoStep>& GetUndoSteps() const { return undoSteps_; }
    // At most this many steps are kept; the oldest go first.
    static constexpr size_t MaxUndoSteps = 32;

private:
    std::vector<TUndoStep> undoSteps_;

private:
    int zoom_ = 100;
    bool initialZoomDone_ = false;
    int unitType_ = 0;
    std::string filePath_;

private:
    TFormatList formats_;
    TSVisor svisor_;
    TLumoPrinter printer_;
    std::unique_ptr<TExportDef> exportDef_;
    std::unique_ptr<TVars> variables_;
    std::unique_ptr<TOperators> operators_;
    std::vector<std::unique_ptr<TObject>> objects_;
    std::unique_ptr<TRFIDTag> rfidTag_;
    int32_t fileVersion_;
    std::string savedProgramVersion_;
    bool profileForm_ = false;
    bool xmlMode_ = false;
    bool showingDesignValues_ = false;
    bool renderingPreview_ = false;
    bool drawingOnScreen_ = false;
    bool preparingPrint_ = false;
    int32_t recallPrinting_ = 0;
    TProduction* production_ = nullptr;
};
