// The base of every label object: texts, paragraphs, rich texts, boxes,
// lines, inverse boxes, ellipses, pictures, barcodes, OLE objects and groups.
// It holds what all kinds share (identity and name, frame and reference
// point, size constraints, turns, selection and edit state, the bound
// variable and data format, the anchor, side and RFID bindings) and the
// table of virtual operations through which the label, the view, printing
// and the wizards drive every kind without knowing which kind it is. The
// order of the virtual operations is fixed; a kind that needs more adds its
// own after the last one.
//
// Geometry is in label units (hundredths of a millimetre), x to the right
// and y downwards. Reference points and handles number the 3 x 3 points of
// the frame row by row: 0 top left, 4 centre, 8 bottom right.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "components/lgood/TUnit.h"
#include "designer/model/label/TDrawPass.h"
#include "designer/model/objects/TObjectAnchor.h"
#include "designer/model/objects/TResizeData.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/GlobalMemory.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDC;
class TFormat;
class TGroup;
class TIO;
class TLabelContext;
class TVar;

// Object type codes (the Type field and the first value of every record).
constexpr uint32_t ObjectBase = 300;

// How far, in screen pixels, an object paints beyond its frame on the
// screen: its handles, and the printer-font mark beside a text. Repainting
// an object's area takes in this much around its frame.
constexpr int ObjectScreenReach = 20;
constexpr uint32_t ObjectText = 301;
constexpr uint32_t ObjectBox = 302;
constexpr uint32_t ObjectPicture = 303;
constexpr uint32_t ObjectBarcode = 304;
constexpr uint32_t ObjectLine = 305;
constexpr uint32_t ObjectInverseBox = 306;
constexpr uint32_t ObjectOle = 307;
constexpr uint32_t ObjectStoredPicture = 308;
constexpr uint32_t ObjectParagraph = 309;
constexpr uint32_t ObjectText311 = 311;
constexpr uint32_t ObjectRichText = 312;
constexpr uint32_t ObjectEllipse = 313;
constexpr uint32_t ObjectDataSource316 = 316;
constexpr uint32_t ObjectGroup = 319;
constexpr uint32_t ObjectText320 = 320;

// The largest distance from the label's origin that an object co-ordinate,
// size or anchor offset may have (100 m in hundredths of a millimetre).
// Values read from a file are kept inside it, so that sums and differences
// of co-ordinates never leave the 32-bit range.
constexpr int32_t MaxObjectCoordinate = 10000000;

// Object states.
constexpr int32_t ObjectStateNormal = 0;
constexpr int32_t ObjectStateError = 1;      // ErrorText says why
constexpr int32_t ObjectStateNotPrinted = 2; // kept out of printing
// The name the variables use for state 2: the object is not sent to the
// driver as an object of its own.
constexpr int32_t ObjectStateDriverStepped = ObjectStateNotPrinted;

// Edit states.
constexpr int32_t EditIdle = 0;
constexpr int32_t EditSelected = 1;
constexpr int32_t EditMoving = 2;
constexpr int32_t EditResizing = 3;
constexpr int32_t EditInPlace = 4;

// Rotation modes: a bit mask of the allowed quarter turns (bit 0 = 90, bit
// 1 = 180, bit 2 = 270 degrees), or free rotation in degrees.
constexpr uint8_t RotationQuarterTurns = 7;
constexpr uint8_t RotationFree = 255;

// Data sources.
constexpr int32_t DataSourceOwn = 100;
constexpr int32_t DataSourceRfid = 450;

// One entry of a print pass table: the print type the pass takes and which
// of its objects (bit 0: with a variable, bit 1: without one).
struct TPassEntry {
    int32_t PrintType = 0;
    uint8_t Flags = 0;
};

class TObject {
public:
    TObject(TLabelContext* label, int32_t id);
    TObject(TLabelContext* label, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);
    // The copy that every kind's Clone makes: same Id and Name, shared
    // variable and format, own resize data and anchor; no units, error text,
    // value cache, bitmap, saved anchor or group.
    TObject(const TObject& other);
    TObject& operator=(const TObject&) = delete;

    // ---- the virtual operations, in their fixed order
    virtual ~TObject();
    // 0, or the message number of why the object cannot take its variable's
    // data in mode: the variable's own error first, then 1604 for kinds that
    // take no variable data and 1616 for a paragraph in a printer font.
    virtual int CanUseDataSource(int mode);
    virtual void SetJustification(bool on);
    virtual bool GetJustification() const;
    // 1, 2 or 3 for the left, centre and right column of a reference
    // point, -1 for an index outside 0..8.
    virtual int GetRefPointColumn(int index) const;
    virtual bool HasSeparateText();
    virtual void AddSeparateText(std::vector<TObject*>& list);
    virtual int Reserved7();
    virtual bool GetExtraText(std::string& text);
    virtual TObject* Clone() const;
    // Gives the object the first free name of its kind's stem (or of base),
    // see TObject.cpp.
    virtual void SetDefaultName(const char* base, bool keepReferences, const char* prefix);
    virtual void UnitsFromRect();
    virtual void ConvertUnits(int unitType);
    virtual void SetUnitResolution();
    virtual void ChangeResolution();
    virtual void RestoreAdjust();
    virtual void Invalidate();
    // Draws the object on dc for the drawing pass (rect: the area drawn,
    // in label units).
    virtual void Draw(TDC& dc, const RECT& rect, const TDrawPass& pass);
    virtual void DrawOverlay(TDC& dc);
    virtual void Describe(std::string& text);
    virtual int GetMaxLength();
    virtual void StepFontSize(bool smaller);
    virtual int VarHook1(int arg);
    virtual int VarHook2(int arg, std::string& text);
    virtual int VarHook3(bool flag);
    virtual int VarHook4(bool flag, int arg);
    virtual int VarHook5(int arg, int value);
    virtual int VarHook6(int arg);
    virtual int VarHook7(int arg, int value);
    virtual int VarHook8(int arg, int value);
    virtual int VarHook9(int arg, int value);
    virtual bool UsesPrinterResident();
    virtual void DrawCodes(TDC& dc, const POINT* points, const BYTE* types, int count);
    virtual bool IsOutlineOutput(const TDrawPass& pass);
    virtual void DrawOutline(TDC& dc, const RECT& rect, const TDrawPass& pass);
    virtual bool MeetsRect(const RECT& r);
    virtual void SetSelected(bool selected);
    virtual void Reserved37();
    virtual void RefPointChanged(int index);
    virtual int CountPrinterElements(TDC& printerDC, const TDrawPass& pass);
    virtual RECT GetElementRect(int i);
    virtual void SaveRectForResize();
    virtual bool HitTest(POINT p);
    virtual bool IsInGroup() const;
    virtual bool CanMoveTo(POINT p);
    virtual void MoveFromSaved(POINT offset);
    virtual void DragResize(POINT& delta);
    virtual void ApplyResize();
    // A quarter turn about the centre of around: counter-clockwise on the
    // label (a point (x, y) of the square (0, 0)-(s, s) goes to (y, s - x)).
    virtual void Rotate90(const RECT& around);
    virtual bool IsHorizontal() const;
    virtual void UpdatePrinterMetrics();
    virtual void RecalcSize();
    // The object record (TObjectRecord.cpp): the base part; a kind's Load
    // and Save call the base first and then handle their own part.
    virtual void Load(TIO& io, bool defaults, bool fromClipboard);
    virtual void Save(TIO& io, bool defaults);
    // The stream version of the label file being read or written (the
    // current version for an object without a label).
    int RecordVersion() const;
    virtual TColor GetShadeColor(TColor color, int level);
    virtual HBRUSH CreateFillBrush(TColor color, int pattern);
    virtual HPEN CreateLinePen(TColor color, int width, int style);
    virtual TColor GetDrawColor();
    virtual bool CannotPrintCheck();
    virtual bool BindVariable(TVar* var, bool apply);
    virtual void SaveState();
    virtual void RestoreState();
    virtual bool IsEmpty();
    virtual bool SetContents(const TLumoContents& value, int labelNumber, int batchIndex);
    virtual void SetSampleContents(int length);
    virtual bool BelongsToPass(const TPassEntry* table, int count);
    virtual int GetPrintType();
    virtual int PrepareForPrinter(TDC& printerDC, const RECT& deviceRect, const TDrawPass& pass);
    virtual bool IsColorPicture();
    virtual TColor GetColor(int index);
    virtual int GetColorIndex(int value);
    virtual void RenderToBitmap(TDC* dc, const RECT& deviceRect, bool forPrinter, bool brighten, TColor passColor, const TDrawPass& pass);
    virtual bool CopyTextToClipboard();
    virtual bool CheckPrinterElement(bool report);
    // The class's default-settings file ("DT.DOB" ...), empty for none.
    virtual std::string GetDefaultsName() const;
    // The class's default-settings block, null for none; with create, an
    // empty block is made and kept in the preferences when there is none.
    virtual HGLOBAL GetDefaultsBlock(bool create);
    // Applies the class's default settings to a new object.
    virtual void LoadDefaults();
    virtual int Reserved77(int a, int b, int c);

    // ---- plain operations
    const std::string& GetName() const { return Name; }
    // Renames the object; refused with message 155101 (false) when another
    // object of the label carries the name. Unless keepReferences is set,
    // the anchors and groups that named the object follow the new name.
    bool SetName(const std::string& name, bool keepReferences);
    bool EqualsById(const TObject& other) const { return Id == other.Id; }
    // Ascending area of the frame, then ascending id.
    static bool CompareByArea(const TObject& a, const TObject& b);
    int32_t GetWidth() const { return Rect.right - Rect.left; }
    int32_t GetHeight() const { return Rect.bottom - Rect.top; }
    int GetQuarterTurns() const;
    int RotateRefPoint(int index) const;
    int GetEffectiveRefPoint() const;
    POINT GetRefPointPosition() const;
    // Puts the frame of size s so that its effective reference point is p.
    void PlaceAtRefPoint(POINT p, SIZE s);
    void SetSizeAtRefPoint(SIZE s);
    bool HasDependents() const;
    bool ShowsDependentVariable() const;
    bool IsAnchorTargetOf(const TObject& other, bool collect) const;
    void UpdateDependentAnchors();
    void AllocValueCache(int count);
    // The extent of a w x h box turned by degrees: mode 0 its bounding box,
    // mode 1 that box fitted into frame, mode 2 the frame's size.
    static SIZE RotatedExtent(int mode, const RECT& frame, int w, int h, int degrees);
    // The colour a brush or pen of the object uses for c: red in error,
    // washed out when kept out of printing, red when edited in place
    // outside the label; unchanged at the printer scale.
    TColor AdjustColorForState(TColor c) const;
    // Downloads the object (or one part of it) to the driver as a picture
    // (driver command 6116). Answers 0, or -1 when the driver refused the
    // picture.
    int SendAsPicture(TDC& printerDC, const RECT& elementRect, TColor passColor, const TDrawPass& pass);
    // Merges a value into a mask: each placeholder of the mask takes the
    // next character of the value; what the value leaves over is appended.
    static TLumoContents ApplyMask(const TLumoContents& value, const std::string& mask, char placeholder);
    // True when a variable with the same id is bound.
    bool IsBoundTo(const TVar* var) const;

    // ---- fields
    std::string Name;
    int32_t PrinterElementCount = 0;
    bool MarkerLine = false;
    uint8_t MarkerPending = 0;
    int32_t Id = 0;
    bool SpareFlag = false;
    uint32_t Type = ObjectBase;
    int32_t State = ObjectStateNormal;
    std::string ErrorText;
    int32_t ErrorNumber = 0;
    RECT Rect{10, 10, 110, 110};
    TUnit UnitX, UnitY, UnitWidth, UnitHeight;
    TColor Color = TColor(COLORREF(0));
    int32_t EditState = EditIdle;
    TResizeData ResizeData;
    uint8_t HandleMask = 255;
    int32_t ActiveHandle = 0;
    uint8_t RotationMode = RotationQuarterTurns;
    int32_t Rotation = 0;
    int32_t TargetQuadrant = 0;
    uint8_t NoSizeLimits = 0;
    RECT StartRect{};
    RECT ResizeRect{};
    bool Locked = false;
    int32_t RefPoint = 0;
    bool OldRecord = false;
    int32_t SpareValue = -1;
    TVar* Var = nullptr;
    int32_t VarId = 0;
    TFormat* Format = nullptr;
    int32_t FormatId = 0;
    uint8_t StateSaved = 0;
    uint8_t ContentsChanged = 1;
    std::vector<TLumoContents> ValueCache;
    std::vector<int32_t> ValueCacheNumbers;
    uint8_t PrinterCounter = 0;
    int32_t CounterStart = 0;
    int32_t CounterStep = 0;
    bool PrinterSideVariable = false;
    // Set by the production run for a position whose variable is a date
    // or clock value that the printer fills in itself.
    uint8_t PrinterClock = 0;
    // The object asks for a printer-kept variable by default (its
    // defaults); the first printer check applies that once.
    bool PrinterVarDefault = false;
    bool PrinterVarDefaultApplied = false;
    // The printer check's bookkeeping of the object's printer variable,
    // cleared by every check.
    int32_t PrinterVarBook[3] = {};
    uint8_t NoVariableStream = 0;
    int32_t SavedEditState = 0;
    uint8_t NeedsRecalc = 1;
    uint8_t UnitsStale = 1;
    int32_t ZOrder = -1;
    int32_t Side = 1;
    int32_t Pass = 0;
    int32_t ColorIndex = 0;
    LOGFONT TagFont{};
    uint16_t PrinterElementFlags = 0;
    uint8_t PrintHelper = 0;
    TObjectAnchor Anchor;
    std::unique_ptr<TObjectAnchor> SavedAnchor;
    uint8_t Positioned = 0;
    HBITMAP Bitmap = nullptr;
    TLabelContext* Label = nullptr;
    int32_t DataSource = DataSourceOwn;
    int32_t RfidField = 0;
    int32_t RfidFormat = 0;
    int32_t RfidOffset = 0;
    int32_t RfidLength = 0;
    int32_t RfidSpare = 0;
    TGroup* Group = nullptr;
    int32_t GroupId = 0;
    int32_t IndicatorOffset = 0;
    bool Justified = false;
    // Set while the label is turned three quarter turns in a row, so that a
    // kind can leave its re-layout to the last of them.
    uint8_t TurningMark = 0;

protected:
    // The preferences' block of a class (TDeskTop::TDefaultsKind), made
    // empty on request.
    static HGLOBAL ClassDefaultsBlock(int kind, bool create);

private:
    void InitFromLabel();
    // The name tag of the design view: text centred in the device
    // rectangle, its font shrinking until it fits (not below 3).
    void DrawNameTag(TDC& dc, const RECT& deviceRect, const std::string& text);
    bool ShowsDependentVariable(std::vector<const TObject*>& visited) const;
};

// A colour in an object record: a block of 4 bytes, the colour reference
// value little-endian.
void WriteColorBytes(TIO& io, TColor color);
TColor ReadColorBytes(TIO& io);

// Writes object's defaults image into its class's block (made when there is
// none) and into the class file of the shared folder, as the dialogs that
// change a class's defaults do. False when the class has none or the file
// cannot be written (the block is written all the same).
bool StoreClassDefaults(TObject& object, const std::string& sharedFolder);
// Writes object's defaults image into its class's block only (made when
// there is none). False when the class has none or the image failed.
bool StoreClassDefaultsBlock(TObject& object);
