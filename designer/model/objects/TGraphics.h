// The picture object: a bitmap, a Windows metafile or an enhanced metafile
// shown in a frame of the label (type 303), or a picture kept in the label
// printer's memory (type 308), which the printer prints from its own memory.
//
// The object keeps the file its picture came from and the picture itself;
// bound to a variable, the variable's value names the file. With "Embed
// Graphics" the picture travels inside the label file (as PNG with
// "Compress Graphics"). For the program's own label-printer drivers it
// prepares a copy turned, mirrored and scaled to printer dots.
//
// TGraphics.cpp: construction, drawing and printing; TGraphicsRecord.cpp:
// the record; PictureFileLoading.cpp: finding and reading picture files,
// TXGraphLoad and TPlaceableWMF.
#pragma once

#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/devices/TSVisor.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/metafile/Metafile.h"

#include <cstdint>
#include <memory>
#include <string>

class TLabel;
class TClipboard;

// Picture kinds.
constexpr int32_t PictureNone = 0;
constexpr int32_t PictureDib = 1;
constexpr int32_t PictureMetafile = 2;
constexpr int32_t PictureDib3 = 3;  // read, drawn and stored as a bitmap
constexpr int32_t PictureEnhMetafile = 4;

// Picture size modes.
constexpr uint32_t SizeModeNatural = 0;
constexpr uint32_t SizeModeProportional = 1;
constexpr uint32_t SizeModeStretched = 2;

// Object states of pictures beyond those of every object.
constexpr int32_t PictureStateNotStored = 3;   // stored picture missing in the printer
constexpr int32_t PictureStatePlaceholder = 4; // the user ignored a missing file

// Numbers of the picture-load exception.
constexpr UINT GraphLoadNotFound = 1064;
constexpr UINT GraphLoadEmpty = 1513;
constexpr UINT GraphLoadEmbedded = 1581;
constexpr UINT GraphLoadIgnore = 64;
constexpr UINT GraphLoadDiscard = 128;
constexpr UINT GraphLoadBrowse = 256;

// Message numbers and string identifiers of the picture object.
constexpr int32_t MissingPictureMessage = 6528;
constexpr UINT UnknownExtensionString = 1013;
constexpr UINT NoClipboardPictureString = 1014;

// The picture-load exception: the message number tells the failure, the
// text the picture's file name or the answer word of the missing-file
// message.
class TXGraphLoad : public TXOwl {
public:
    TXGraphLoad(UINT number, const std::string& text);
    TXGraphLoad(const TXGraphLoad& other) = default;
    ~TXGraphLoad() override = default;

    const std::string& GetText() const { return Text; }
    TXGraphLoad* Clone() const override;
    [[noreturn]] void Throw() override;

private:
    std::string Text;
};

// A Windows metafile with the mapping mode and extent to play it with; the
// object owns the handle.
class TMetaFilePict {
public:
    TMetaFilePict(HMETAFILE handle, LONG mm, LONG xExt, LONG yExt);
    TMetaFilePict(const TMetaFilePict& other);
    TMetaFilePict& operator=(const TMetaFilePict&) = delete;
    ~TMetaFilePict();
    HMETAFILE GetHandle() const { return Handle; }
    LONG MapMode = 8; // MM_ANISOTROPIC
    SIZE Size{};

private:
    HMETAFILE Handle = nullptr;
};

// An enhanced metafile; the object owns the handle.
class TEnhMetaFilePict {
public:
    explicit TEnhMetaFilePict(HENHMETAFILE handle) : Handle(handle) {}
    TEnhMetaFilePict(const TEnhMetaFilePict& other);
    TEnhMetaFilePict& operator=(const TEnhMetaFilePict&) = delete;
    ~TEnhMetaFilePict();
    HENHMETAFILE GetHandle() const { return Handle; }
    // The frame rectangle of the header (0.01 mm); empty for a null handle.
    RECT GetFrame() const;
    // The frame's width and height (0.01 mm); a side whose length does not
    // fit an int (a damaged header) is 0.
    SIZE GetFrameSize() const;

private:
    HENHMETAFILE Handle = nullptr;
};

// A logical palette; the object owns it.
class TPalette {
public:
    explicit TPalette(const std::vector<PALETTEENTRY>& entries);
    TPalette(const TPalette& other) : TPalette(other.Entries) {}
    TPalette& operator=(const TPalette&) = delete;
    ~TPalette();
    HPALETTE GetHandle() const { return Handle; }
    std::vector<PALETTEENTRY> Entries;
    // The colour table of an 8-bit bitmap as a palette; null for others.
    static TPalette* FromDib(const TDib& dib);

private:
    HPALETTE Handle = nullptr;
};

// Reads a placeable metafile file (the 22-byte header with its key, then
// the metafile). The handle is null when the file cannot be read, lacks the
// key or its metafile does not fit the file.
class TPlaceableWMF {
public:
    explicit TPlaceableWMF(const char* fileName);
    TPlaceableWMF(const TPlaceableWMF&) = delete;
    TPlaceableWMF& operator=(const TPlaceableWMF&) = delete;
    ~TPlaceableWMF();
    // Hands the handle to the caller, who deletes it.
    HMETAFILE TakeHandle();
    HMETAFILE Handle = nullptr;
    // The bounding box's width and height in metafile units.
    int32_t Width = 0;
    int32_t Height = 0;
};

// The kind a file name's extension gives (1, 2, 4), or 0 when no listed
// extension matches. A name holding "?" is a bitmap.
int32_t PictureKindFromName(const std::string& fileName);

// The path where a picture file is to be read (see PictureFileLoading.cpp);
// urlName tells whether the name is a web-store path.
std::string ResolveGraphicsFilePath(const std::string& name, const std::string& labelFolderPath,
                                    const std::string& subfolder, const std::string& pictureFolder,
                                    const std::string& sourcePath, bool& urlName, bool fetch);

class TGraphics : public TObject {
public:
    TGraphics(TLabelContext* label, int32_t id);
    TGraphics(const TGraphics& other);
    TGraphics& operator=(const TGraphics&) = delete;
    // Made from a picture file at (x, y) taking its natural size; a file
    // that cannot be loaded leaves the object without a picture and name.
    // fileName: UTF-8, as the file system has it.
    static TGraphics* TGraphicsFromFile(TLabelContext* label, int32_t id, int32_t x, int32_t y, const char* fileName);
    // Made from the clipboard's picture at (x, y); wantedKind 0 takes any
    // format, 1 bitmaps, 2 metafiles, 4 enhanced metafiles. Throws TXOwl
    // 1014 when the clipboard holds none of them.
    static TGraphics* TGraphicsFromDib(TLabelContext* label, int32_t id, int32_t x, int32_t y, TClipboard& clipboard,
                                       int wantedKind);

    // ---- the overridden operations of TObject
    ~TGraphics() override;
    TObject* Clone() const override;
    void Draw(TDC& dc, const RECT& rect, const TDrawPass& pass) override;
    void Describe(std::string& text) override;
    bool UsesPrinterResident() override { return false; }
    int CountPrinterElements(TDC& printerDC, const TDrawPass& pass) override;
    void DragResize(POINT& delta) override;
    void Rotate90(const RECT& around) override;
    void UpdatePrinterMetrics() override;
    void RecalcSize() override;
    void Load(TIO& io, bool defaults, bool fromClipboard) override;
    void Save(TIO& io, bool defaults) override;
    bool CannotPrintCheck() override;
    bool BindVariable(TVar* var, bool apply) override;
    void SaveState() override;
    void RestoreState() override;
    bool IsEmpty() override { return FileName.empty(); }
    bool SetContents(const TLumoContents& value, int labelNumber, int batchIndex) override;
    void SetSampleContents(int) override {}
    int GetPrintType() override { return StoredInPrinter ? int(ObjectStoredPicture) : int(ObjectPicture); }
    int PrepareForPrinter(TDC& printerDC, const RECT& deviceRect, const TDrawPass& pass) override;
    bool IsColorPicture() override;
    TColor GetColor(int index) override;
    int GetColorIndex(int value) override;
    bool CopyTextToClipboard() override;
    std::string GetDefaultsName() const override { return "DG.DOB"; }
    HGLOBAL GetDefaultsBlock(bool create) override;

    // The picture's own operation after those of TObject: takes the
    // variable off and shows the placeholder picture.
    virtual void Unbind();

    // Loads the picture named by FileName (PictureFileLoading.cpp). With
    // fromRecord the object keeps its rectangle and every bitmap failure
    // is a TXGraphLoad 1064; otherwise it takes the natural size.
    void LoadPicture(bool fromRecord);
    // Gives the object a "CUT_" name when its file name holds one of the
    // tokens of "GraphicsCutFolder".
    void ApplyCutPrefix(bool rename);
    // Takes the natural size fitted by the size mode into frame (label
    // units), keeping the reference point: a picture put in another's place
    // shows in its own proportions.
    void FitIntoFrame(const RECT& frame);
    // Deletes the bitmap, both metafiles, the palette and the derived
    // pictures.
    void ClearPictures();
    // The colour a pass draws with a colour picture.
    bool UsesColorPasses() const;
    // The picture number and magnifications of driver command 6114.
    std::vector<uint8_t> StoredPicturePayload() const;

    // ---- fields
    TLumoContents FileName;
    TLumoContents FoundPath;
    TLumoContents SavedFileName;
    uint8_t UrlName = 0;
    int32_t Kind = PictureNone;
    std::unique_ptr<TDib> Dib;
    std::unique_ptr<TDib> TransformedDib;
    std::unique_ptr<TDib> PrintDib;
    std::unique_ptr<TMetaFilePict> MetaFile;
    std::unique_ptr<TEnhMetaFilePict> EnhMetaFile;
    std::unique_ptr<TPalette> Palette;
    int32_t NaturalWidth = 0;
    int32_t NaturalHeight = 0;
    int32_t TransformedWidth = 0;
    int32_t TransformedHeight = 0;
    int32_t DeviceWidth = 0;
    int32_t DeviceHeight = 0;
    uint8_t Mirror1 = 0;
    uint8_t Mirror2 = 0;
    uint32_t SizeMode = SizeModeProportional;
    uint8_t StoredInPrinter = 0;
    TStoredPictureEntry StoredEntry{};
    WORD StoredExtra = 0;
    uint8_t PrinterMirror1 = 0;
    uint8_t PrinterMirror2 = 0;
    uint8_t UnknownPicture = 0;

    // The bands of the print picture: at most this many target pixels.
    static constexpr int64_t BandPixels = 512000;
    // Rows of one band of the print picture for a target width (at least 1).
    static int BandRows(int width);

private:
    void InitPicture();
    // Kind, natural size and palette of a bitmap just taken.
    void TakeBitmapSize();
    // The size of the natural size fitted by the size mode into frame.
    SIZE FittedSize(const RECT& frame, uint32_t mode) const;
    void MakePrintPicture();
    void LoadBitmap(bool fromRecord, const std::string& name, bool placeholderFlag);
    void LoadEnhMetaFile(const std::string& name);
    void LoadMetaFile(const std::string& name);
    std::string ResolvePath(const std::string& name);
    // Picks the magnification indexes of a bound stored picture.
    void StoredMagnifications(int& xIndex, int& yIndex) const;
    bool SetContentsApply(const TLumoContents& value);
};

// The system directory's placeholder pictures.
std::string UnknownPicturePath();
std::string DownloadPicturePath();
// Reports a placeholder picture missing from the system directory: error
// detail "FileName=" and its path under code 15030, message 1064.
void ReportMissingPlaceholder(const std::string& path);

// The label reader's answer to a picture that raised TXGraphLoad while it
// was read (see GraphLoadFailure.cpp). Answers true when the object stays
// in the label (the reader then keeps it); otherwise the object was
// deleted.
bool HandleGraphLoadFailure(TLabel& label, TGraphics* object, const TXGraphLoad& error);
