// What a label's objects, variables and functions read and set of the label
// they belong to: its printer with the driver supervisor and barcode server,
// its formats, variables, functions and objects, its settings, the output it
// is drawn for (the three scales and the drawing origins, TLabelOutput.h),
// the file being read or written, the recall mode and the running
// production, and the few operations a part asks of its label (a group
// re-files its members, an OLE object itself). What one drawing is for is
// not asked here: it is handed to the drawing (TDrawPass.h).
//
// An interface: it holds no data. The label (TLabel.h) implements it and
// keeps the data; objects, variables and functions hold a TLabelContext*
// and never need the label's own header.
#pragma once

#include "designer/model/label/TLabelOutput.h"
#include "designer/model/label/TLabelSettings.h"
#include "platform/win/types/WinTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDocument;
class TFormat;
class TLabelBarServer;
class TLabelViews;
class TLabelWindows;
class TLumoPrinter;
class TObject;
class TOnScreenEditLink;
class TOperators;
class TProductionState;
class TRFIDTag;
class TSVisor;
class TVar;
class TVars;
class TLumoContents;

// The label's formats (the same list as TFormat.h names).
using TFormatList = std::vector<std::unique_ptr<TFormat>>;

// Kinds of label.
constexpr int LabelKindLabel = 0;
constexpr int LabelKindStock = 1;

// What one object of the label shows of a variable (DescribeObjectVariables):
// the variables read the objects that show them through these records.
struct TObjectVariableUse {
    // The object's variable (null: it shows none).
    const TVar* Var = nullptr;
    // The printer prints the object from its own resident element.
    bool PrinterResident = false;
    // The printer is to keep the object's variable.
    bool PrinterSide = false;
    // The driver steps the object's value.
    bool DriverStepped = false;
    // A text or a barcode, with its justification on and its reference
    // point (1 to 9).
    bool TextOrBarcode = false;
    bool Justified = false;
    int RefPoint = 0;
};

class TLabelContext {
public:
    TLabelContext(const TLabelContext&) = delete;
    TLabelContext& operator=(const TLabelContext&) = delete;

    // ---- printer, formats, variables and functions
    // The formats the label's variables are checked against, owned by the
    // label: the global formats and those of the label's printer driver.
    virtual TFormatList& GetFormats() = 0;
    virtual const TFormatList& GetFormats() const = 0;
    // The label's format of that id; the program's global formats stand in
    // for the label's list where it does not hold the id.
    virtual TFormat* FindFormat(int32_t id) const = 0;
    // Replaces the label's formats of the printer driver by those of the
    // driver's format records (52 bytes each); with none the label keeps the
    // program's formats only.
    virtual void TakeDriverFormats(const std::vector<std::array<BYTE, 52>>& records) = 0;
    // The printer targets the label's variable export offers (its export
    // definition, read when first asked; 1 without a printer target).
    virtual int GetPrinterExportTargetCount() = 0;
    // The driver supervisor of the label's printer.
    virtual TSVisor& GetSVisor() = 0;
    virtual const TSVisor& GetSVisor() const = 0;
    // The label's printer.
    virtual TLumoPrinter& GetPrinter() = 0;
    virtual const TLumoPrinter& GetPrinter() const = 0;
    // The label's barcode server, null without the program's barcode engine.
    virtual TLabelBarServer* GetBarServer() const = 0;
    // The label's variables (the list owns them); new function outputs are
    // appended to it.
    virtual TVars& GetVariables() = 0;
    virtual const TVars& GetVariables() const = 0;
    // The label's functions (owned by the label).
    virtual TOperators& GetOperators() = 0;
    virtual const TOperators& GetOperators() const = 0;
    // The variables functions and objects refer to: while a paste reads its
    // data, the pasted variables, else the label's.
    virtual TVars& GetCurrentVariables() = 0;

    // ---- objects
    // The label's objects (owned by the label), in ascending area of their
    // frames, ties by ascending id.
    virtual const std::vector<TObject*>& GetObjects() const = 0;
    // The object of that name (letter case ignored), or null; the object
    // of the in-place editor counts as well.
    virtual TObject* FindObjectByName(const std::string& name) const = 0;
    // The first of stem (only when fromZero), stem1, stem2, ... that
    // FindObjectByName finds no object of: the name a new object of that
    // stem takes.
    virtual std::string FirstFreeObjectName(const std::string& stem, bool fromZero) const = 0;
    // The first object of list whose name is name (letter case ignored),
    // else the in-place editor's object when its name is name, else null.
    virtual TObject* FindObjectInList(const std::vector<TObject*>& list, const std::string& name) const = 0;
    // The object of that id, or null.
    virtual TObject* FindObjectById(int32_t id) const = 0;
    // Takes an object into the label, which owns it from then on (answers
    // its index in the drawing order, -1: not taken), and takes one out
    // (deleting it with destroy); the label's selection likewise.
    virtual int AddObject(TObject* object, bool keepZOrder) = 0;
    virtual void RemoveObject(TObject* object, bool destroy) = 0;
    virtual void AddToSelectionList(TObject* object) = 0;
    virtual void RemoveFromSelectionList(TObject* object) = 0;
    // The in-place text editor running on the label, or null (not owned).
    virtual TOnScreenEditLink* GetOnScreenEdit() const = 0;
    // The names of the objects that refer to an object being deleted (each
    // once), joined by ", " for the message that refuses the deletion.
    virtual void AddDependentName(const std::string& name) = 0;
    virtual std::vector<std::string>& GetDependentNames() = 0;
    virtual std::string JoinDependentNames() const = 0;
    void ClearDependentNames() { GetDependentNames().clear(); }
    // The names of objects whose stored values a reader had to change.
    virtual std::vector<std::string>& GetAdjustedObjects() = 0;
    // The running source of object ids: the next id, then one more.
    virtual int32_t NextObjectId() = 0;
    virtual int32_t GetObjectCounter() const = 0;
    virtual void SetObjectCounter(int32_t counter) = 0;
    // One record for each of the label's objects, in the label's order.
    virtual std::vector<TObjectVariableUse> DescribeObjectVariables() const = 0;
    // Every object bound to a variable of that id takes the value and is
    // repainted where it was and where it is now.
    virtual void ShowInBoundObjects(int32_t varId, const TLumoContents& value) = 0;
    // Repaints the screen area of one object (its frame inflated by 11
    // pixels for the handles) in the label's views.
    virtual void InvalidateObjectArea(const TObject& object) = 0;

    // ---- kind, size and settings
    virtual int GetKind() const = 0;
    bool IsStock() const { return GetKind() == LabelKindStock; }
    // The label's size settings (paper, label, margins, gaps, counts).
    virtual TLabelSettings& GetSettings() = 0;
    virtual const TLabelSettings& GetSettings() const = 0;
    // The label's extent in hundredths of a millimetre (the label size of
    // the settings).
    int32_t GetLabelWidth() const { return GetSettings().LabelSize.X; }
    int32_t GetLabelHeight() const { return GetSettings().LabelSize.Y; }
    // The orientation of the label's printer device mode: 0 for a new
    // label, 1 portrait, 2 landscape.
    virtual int GetOrientation() const = 0;
    // The label's measurement unit type (0 to 3).
    virtual int GetUnitType() const = 0;
    virtual void SetUnitType(int unit) = 0;
    // The current side (1 front, 2 back) and pass (0, 1).
    int GetCurrentSide() const { return GetSettings().CurrentSide; }
    int GetCurrentPass() const { return GetSettings().CurrentPass; }

    // ---- output and document
    // The output the label is drawn for: its scales, drawing origins and
    // output flags.
    virtual TLabelOutput& Output() = 0;
    virtual const TLabelOutput& Output() const = 0;
    // The printer's resolution in dots per inch (the printer scale's, else
    // the one the settings keep; 0 when neither is known).
    int GetResolutionX() const
    {
        return Output().PrinterScale.dotsPerInchX > 0 ? Output().PrinterScale.dotsPerInchX : GetSettings().ResolutionX;
    }
    int GetResolutionY() const
    {
        return Output().PrinterScale.dotsPerInchY > 0 ? Output().PrinterScale.dotsPerInchY : GetSettings().ResolutionY;
    }
    // The views that show the label (TLabelViews.h): the label tells them
    // what changed and finds the owner of its messages among them.
    virtual TLabelViews& GetViews() = 0;
    virtual const TLabelViews& GetViews() const = 0;
    // A label rectangle in the pixels of the view's client area (at the
    // screen scale, moved by the view's scroll position and margin).
    virtual RECT LabelToDeviceRect(const RECT& r) const = 0;
    // The document holding the label, or null.
    virtual TDocument* GetDocument() const = 0;
    // The path of the document file holding the label, and the path or
    // address the label was opened from (each empty when there is none).
    virtual std::string GetDocumentPath() const = 0;
    virtual std::string GetDocumentSourcePath() const = 0;
    // The window that owns the label's messages: the view that shows it
    // (asked of the label's views), or null.
    virtual HWND MessageOwner() const = 0;
    // The program's windows the label's wizards, dialogs and editors open in
    // and its tool bars show it (handed to the label's owner), or null.
    virtual TLabelWindows* Windows() const = 0;
    // The RFID tag data of the label, or null.
    virtual TRFIDTag* GetRFIDTag() const = 0;
    virtual void SetRFIDTag(std::unique_ptr<TRFIDTag> tag) = 0;
    // A block of the label's RFID tag takes the variable (false without a
    // tag).
    virtual bool IsVariableOnTag(const TVar* var) const = 0;

    // ---- the file, the recall mode and the running production
    // The file version of the label being read or written (the version of
    // labels written now after construction); it gates record items.
    virtual int32_t GetFileVersion() const = 0;
    virtual void SetFileVersion(int32_t version) = 0;
    // The version text of the program that saved the label, kept with the
    // label settings; its leading number is the program's major version (-1
    // when the text has none: the label was not read from a file).
    virtual const std::string& GetSavedProgramVersion() const = 0;
    virtual void SetSavedProgramVersion(const std::string& version) = 0;
    int32_t GetSavedProgramMajorVersion() const;
    // True while the label is read or written in the text form.
    virtual bool UsesProfileForm() const = 0;
    virtual void SetProfileForm(bool on) = 0;
    // The label's own recall mode, kept with it: 1 when it prints from a
    // stored stock location.
    virtual int32_t GetOwnRecallPrinting() const = 0;
    // The recall mode the label prints in now: the running print's when the
    // print sets one for itself (TProductionParams::RecallPrinting), else
    // the label's own.
    int32_t GetRecallPrinting() const;
    // The store state the label prints in now: the running print's when the
    // print sets one for itself (TProductionParams::PrintStoreState), else
    // the label's own (TLabelSettings::PrintStoreState).
    int32_t GetRunStoreState() const;
    // The label's running production, or null (not owned): the run sets it
    // for the values the label's variables and objects take while it runs.
    virtual TProductionState* GetProduction() const = 0;
    virtual void SetProduction(TProductionState* production) = 0;

protected:
    TLabelContext() = default;
    ~TLabelContext() = default;
};
