// The label model, as far as the variables, functions, pictures and formats
// use it: the label's own lists (variables, functions, objects, formats),
// its printer and driver supervisor, the file version and saving program of
// the label being read or written, and the states the label is in while it
// is drawn, written or printed.
#pragma once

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
