// The base part of every object record and the class default settings.
//
// The record is written through TIO (binary, one stream per sub-stream in a
// compound file, or everything in order in one memory block) or through
// TProfileIO (the text form) with the same calls. Values added by later
// versions live in numbered sub-streams, each read inside its own guard:
// a sub-stream that an older file lacks, or that ends early, leaves the
// defaults and reading goes on. The values outside the sub-streams are not
// guarded: a stream error there ends the object's reading with that error.
// docs/file-encoding.md lists the record.
#include "designer/model/objects/TObject.h"

#include "components/lgood/TIO.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/files/AtomicFile.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int StreamSide = 2;
constexpr int StreamLockAndName = 7;
constexpr int StreamRotationMode = 9;
constexpr int StreamPrinterVariable = 13;
constexpr int StreamPassAndSource = 20;
constexpr int StreamRfidField = 23;
constexpr int StreamRfidFormat = 25;
constexpr int StreamRfidPlace = 28;
constexpr int StreamJustified = 45;
constexpr int StreamMarkerLine = 49;
constexpr size_t FillerSize = 64;

bool ProfileForm(const TLabelContext* label)
{
    return label && label->UsesProfileForm();
}

// Keeps the label at the current version and in the binary form while a
// class image is read or written: the image belongs to the program, not to
// the label the new object lands on, and is always in the current binary
// form, also while the label itself is read or written at an older version
// or in its text form.
class ClassImageScope {
public:
    explicit ClassImageScope(TLabelContext* label) : label_(label)
    {
        if (label_) {
            savedVersion_ = label_->GetFileVersion();
            savedProfile_ = label_->UsesProfileForm();
            label_->SetFileVersion(CurrentLabelFileVersion);
            label_->SetProfileForm(false);
        }
    }
    ~ClassImageScope()
    {
        if (label_) {
            label_->SetFileVersion(savedVersion_);
            label_->SetProfileForm(savedProfile_);
        }
    }
    ClassImageScope(const ClassImageScope&) = delete;
    ClassImageScope& operator=(const ClassImageScope&) = delete;

private:
    TLabelContext* label_;
    int32_t savedVersion_ = 0;
    bool savedProfile_ = false;
};

// The state and the frame, with the frame's unit values from version 8 on
// (any of them 0 marks them stale).
void ReadFrame(TIO& io, TObject& o, int version)
{
    if (version >= 5)
        o.State = io.ReadInt();
    const auto coordinate = [&io] { return std::clamp(io.ReadLong(), -MaxObjectCoordinate, MaxObjectCoordinate); };
    RECT r;
    r.left = coordinate();
    r.top = coordinate();
    r.right = coordinate();
    r.bottom = coordinate();
    o.Rect = r;
    if (version >= 8) {
        const int unit = o.Label ? o.Label->GetUnitType() : TUnit::Centimetres;
        double values[4];
        for (double& v : values)
            v = io.ReadDouble();
        TUnit* units[4] = {&o.UnitX, &o.UnitY, &o.UnitWidth, &o.UnitHeight};
        for (int i = 0; i < 4; ++i) {
            units[i]->UnitType = unit;
            units[i]->Value = values[i];
        }
        o.UnitsStale = (values[0] != 0 && values[1] != 0 && values[2] != 0 && values[3] != 0) ? 0 : 1;
    }
}

// The rotation mode: read, or free for an older record turned by more than
// quarter turns. A turn outside its range (a damaged record) is taken round
// the circle: degrees in free rotation, quarter turns otherwise.
void ReadRotationMode(TIO& io, TObject& o, bool profile)
{
    const uint8_t constructed = o.RotationMode;
    uint8_t mode = 0;
    if (ReadInStream(io, StreamRotationMode, [&] { mode = io.ReadByte(); })) {
        o.RotationMode = (profile && mode == 0) ? constructed : mode;
    } else if (o.Rotation > 3) {
        o.RotationMode = RotationFree;
    }
    if (o.RotationMode == RotationFree)
        o.Rotation = (o.Rotation % 360 + 360) % 360;
    else if (o.Rotation < 0 || o.Rotation > 3)
        o.Rotation = (o.Rotation % 4 + 4) % 4;
    o.TargetQuadrant = o.Rotation;
}

// The lock, the reference point and the name; a record without them is an
// old one.
void ReadLockAndName(TIO& io, TObject& o, bool profile, bool defaults, bool fromClipboard)
{
    bool locked = false;
    int32_t refPoint = 0;
    std::string name;
    bool spareFlag = false;
    int32_t spareValue = -1;
    const bool lockRead = ReadInStream(io, StreamLockAndName, [&] {
        locked = io.ReadBool();
        refPoint = io.ReadInt();
        name = io.ReadString();
        spareFlag = io.ReadBool();
        spareValue = io.ReadInt();
        if (!profile) {
            uint8_t filler[FillerSize];
            io.ReadBlock(filler, sizeof filler);
        }
    });
    if (lockRead) {
        o.Locked = locked;
        // Reference points outside the grid would index nothing: a damaged
        // value falls back to the top left.
        o.RefPoint = (refPoint >= 0 && refPoint <= 8) ? refPoint : 0;
        o.SpareFlag = spareFlag;
        o.SpareValue = spareValue;
        if (!defaults) {
            // A name that another object of the label carries gets the first
            // free number appended. The references of that other object stay
            // with it: this object is new and nothing names it yet.
            o.Name = name;
            if (o.Name.empty())
                o.SetDefaultName(nullptr, true, nullptr);
            else if (!fromClipboard)
                o.SetDefaultName(o.Name.c_str(), true, nullptr);
        }
    } else {
        o.Locked = false;
        o.RefPoint = 0;
        o.OldRecord = true;
        o.SpareValue = -1;
        o.SpareFlag = false;
        if (o.Rotation != 0)
            o.UnitsStale = 1;
        if (!defaults && o.Name.empty())
            o.SetDefaultName(nullptr, true, nullptr);
    }
}

// The printer-side variable, the pass, the colour, the data source and
// where the object's data lies on the RFID tag.
void ReadPassAndSource(TIO& io, TObject& o, bool defaults)
{
    bool printerSide = false;
    if (ReadInStream(io, StreamPrinterVariable, [&] { printerSide = io.ReadBool(); })) {
        o.NoVariableStream = 0;
        o.PrinterSideVariable = printerSide;
    } else {
        o.PrinterSideVariable = false;
        o.NoVariableStream = 1;
    }

    int32_t pass = 0, colorIndex = 0, dataSource = DataSourceOwn;
    if (ReadInStream(io, StreamPassAndSource, [&] {
            pass = io.ReadInt();
            colorIndex = io.ReadInt();
            dataSource = io.ReadInt();
        })) {
        if (!defaults)
            o.Pass = pass;
        o.ColorIndex = colorIndex;
        o.DataSource = dataSource == 0 ? DataSourceOwn : dataSource;
    } else {
        if (!defaults)
            o.Pass = 0;
        o.ColorIndex = 0;
        o.DataSource = DataSourceOwn;
    }

    int32_t rfidField = 0;
    if (ReadInStream(io, StreamRfidField, [&] { rfidField = io.ReadInt(); })) {
        o.RfidField = rfidField;
    } else {
        o.RfidField = 0;
        if (o.DataSource == DataSourceRfid)
            o.DataSource = DataSourceOwn;
    }
    int32_t rfidFormat = 0;
    o.RfidFormat = ReadInStream(io, StreamRfidFormat, [&] { rfidFormat = io.ReadInt(); }) ? rfidFormat : 0;
    int32_t place[3] = {};
    if (ReadInStream(io, StreamRfidPlace, [&] {
            for (int32_t& v : place)
                v = io.ReadInt();
        })) {
        o.RfidOffset = place[0];
        o.RfidLength = place[1];
        o.RfidSpare = place[2];
    } else {
        o.RfidOffset = o.RfidLength = o.RfidSpare = 0;
    }
}

} // namespace

int TObject::RecordVersion() const
{
    return Label ? Label->GetFileVersion() : CurrentLabelFileVersion;
}

// ---------------------------------------------------------------- writing

void TObject::Save(TIO& io, bool defaults)
{
    const int version = RecordVersion();
    const bool profile = ProfileForm(Label);

    io.WriteUInt(nullptr, Type);
    if (!defaults) {
        // State and the two ids are gated by version as Load reads them, so
        // that a record written at an older version reads back in step.
        if (version >= 5)
            io.WriteInt(nullptr, State);
        io.WriteLong(nullptr, Rect.left);
        io.WriteLong(nullptr, Rect.top);
        io.WriteLong(nullptr, Rect.right);
        io.WriteLong(nullptr, Rect.bottom);
        if (version > 7) {
            io.WriteDouble(nullptr, UnitX.Value);
            io.WriteDouble(nullptr, UnitY.Value);
            io.WriteDouble(nullptr, UnitWidth.Value);
            io.WriteDouble(nullptr, UnitHeight.Value);
        }
    }
    WriteColorBytes(io, Color);
    io.WriteInt(nullptr, Rotation);
    WriteInStream(io, StreamRotationMode, [&] { io.WriteByte(nullptr, RotationMode); });
    if (!defaults && version >= 3) {
        if (Format)
            FormatId = Format->ID;
        io.WriteUInt(nullptr, Format ? uint32_t(FormatId) : 0u);
        io.WriteInt(nullptr, Var ? Var->ID : 0);
    }
    if (version > 15)
        io.WriteInt(nullptr, ZOrder);
    WriteInStream(io, StreamSide, [&] { io.WriteInt(nullptr, Side); });
    WriteInStream(io, StreamLockAndName, [&] {
        io.WriteBool(nullptr, Locked);
        io.WriteInt(nullptr, RefPoint);
        io.WriteString(nullptr, Name);
        io.WriteBool(nullptr, SpareFlag);
        io.WriteInt(nullptr, SpareValue);
        if (!profile) {
            const uint8_t filler[FillerSize] = {};
            io.WriteBlock(nullptr, filler, sizeof filler);
        }
    });
    WriteInStream(io, StreamPrinterVariable, [&] { io.WriteBool(nullptr, PrinterSideVariable); });
    WriteInStream(io, StreamPassAndSource, [&] {
        io.WriteInt(nullptr, Pass);
        io.WriteInt(nullptr, ColorIndex);
        io.WriteInt(nullptr, DataSource);
    });
    WriteInStream(io, StreamRfidField, [&] { io.WriteInt(nullptr, RfidField); });
    WriteInStream(io, StreamRfidFormat, [&] { io.WriteInt(nullptr, RfidFormat); });
    WriteInStream(io, StreamRfidPlace, [&] {
        io.WriteInt(nullptr, RfidOffset);
        io.WriteInt(nullptr, RfidLength);
        io.WriteInt(nullptr, RfidSpare);
    });
    Anchor.Write(io);
    WriteInStream(io, StreamJustified, [&] { io.WriteBool(nullptr, Justified); });
    WriteInStream(io, StreamMarkerLine, [&] { io.WriteBool(nullptr, MarkerLine); });
}

// ---------------------------------------------------------------- reading

void TObject::Load(TIO& io, bool defaults, bool fromClipboard)
{
    const int version = RecordVersion();
    const bool profile = ProfileForm(Label);
    const bool textKind = Type == ObjectText || Type == ObjectText320;

    // The label's reader has consumed the type code of a text before it
    // chose the kind. Elsewhere the code read is the object's own in the
    // full form; a defaults image keeps the class's type.
    if (!(textKind && !defaults)) {
        const uint32_t type = io.ReadUInt();
        if (!defaults)
            Type = type;
    }
    if (!defaults)
        ReadFrame(io, *this, version);
    Color = ReadColorBytes(io);
    Rotation = io.ReadInt();
    TargetQuadrant = Rotation;
    ReadRotationMode(io, *this, profile);

    if (!defaults && version >= 3) {
        FormatId = int32_t(io.ReadUInt());
        Format = Label ? Label->FindFormat(FormatId) : nullptr;
        VarId = io.ReadInt();
        Var = Label ? FindVarById(Label->GetCurrentVariables(), VarId) : nullptr;
    }
    // The drawing place is the object's own: a class image (whose z-order is
    // that of the object its settings were taken from) leaves it alone, so
    // that a new object goes on top.
    const int32_t zOrder = version < 16 ? -1 : io.ReadInt();
    if (!defaults)
        ZOrder = zOrder;

    int32_t side = 1;
    if (!ReadInStream(io, StreamSide, [&] { side = io.ReadInt(); }))
        side = 1;
    if (side < 1)
        side = 1;
    if (!defaults)
        Side = side;

    ReadLockAndName(io, *this, profile, defaults, fromClipboard);
    // A record without unit values gets them from the frame, once the
    // rotation and the reference point they are measured at are known.
    if (!defaults && version < 8)
        UnitsFromRect();
    // A bound variable without a name of its own (older records keep none)
    // is known by its object's name. A name the variable was read with
    // stays: command files and other labels set the variable by it.
    if (Var && Var->InputType != VarDatabase && Var->LongName.empty())
        Var->LongName = Name;
    ReadPassAndSource(io, *this, defaults);

    Anchor.Read(io);

    bool justified = false;
    Justified = ReadInStream(io, StreamJustified, [&] { justified = io.ReadBool(); }) && justified;
    bool markerLine = false;
    MarkerLine = ReadInStream(io, StreamMarkerLine, [&] { markerLine = io.ReadBool(); }) && markerLine;
    if (fromClipboard)
        MarkerLine = false;
}

// ---------------------------------------------------------------- class defaults

std::string TObject::GetDefaultsName() const
{
    return std::string();
}

HGLOBAL TObject::GetDefaultsBlock(bool)
{
    return nullptr;
}

HGLOBAL TObject::ClassDefaultsBlock(int kind, bool create)
{
    if (kind < 0 || kind >= TDeskTop::DefaultsKindCount)
        return nullptr;
    const auto k = TDeskTop::TDefaultsKind(kind);
    HGLOBAL block = DeskTop.GetDefaultsBlock(k);
    if (!block && create) {
        // 512 bytes is where a block starts; it grows to the image written.
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 512);
        if (block)
            DeskTop.SetDefaultsBlock(k, block);
    }
    return block;
}

void TObject::LoadDefaults()
{
    HGLOBAL block = GetDefaultsBlock(false);
    if (!block)
        return;
    {
        ClassImageScope scope(Label);
        TIO io;
        io.AttachBuffer2(block);
        try {
            io.Open();
            io.Rewind();
            Load(io, true, false);
        } catch (const TXIO&) {
            // A damaged or short image ends the reading quietly; what was
            // read so far stays, the rest keeps the constructor's values.
        }
        io.DetachAll();
    }
    DataSource = DataSourceOwn;
}

bool StoreClassDefaultsBlock(TObject& object)
{
    HGLOBAL block = object.GetDefaultsBlock(true);
    if (object.GetDefaultsName().empty() || !block)
        return false;
    ClassImageScope scope(object.Label);
    bool written = true;
    {
        TIO io;
        io.AttachBuffer2(block);
        try {
            io.Open();
            object.Save(io, true);
            io.Strip();
            io.Close();
        } catch (const TXIO&) {
            written = false;
        }
        io.DetachAll();
    }
    return written;
}

bool StoreClassDefaults(TObject& object, const std::string& sharedFolder)
{
    if (!StoreClassDefaultsBlock(object))
        return false;
    const std::string name = object.GetDefaultsName();
    HGLOBAL block = object.GetDefaultsBlock(false);
    const size_t size = GlobalSize(block);
    std::string bytes(size, '\0');
    if (size)
        std::memcpy(bytes.data(), GlobalLock(block), size);
    GlobalUnlock(block);
    return AtomicWriteFile(SharedFilePath(sharedFolder, name), bytes);
}

// ---------------------------------------------------------------- colours in records

void WriteColorBytes(TIO& io, TColor color)
{
    const COLORREF value = color.GetValue();
    const uint8_t bytes[4] = {uint8_t(value & 0xFF), uint8_t((value >> 8) & 0xFF), uint8_t((value >> 16) & 0xFF),
                              uint8_t((value >> 24) & 0xFF)};
    io.WriteBlock(nullptr, bytes, sizeof bytes);
}

TColor ReadColorBytes(TIO& io)
{
    uint8_t bytes[4] = {};
    io.ReadBlock(bytes, sizeof bytes);
    return TColor(COLORREF(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t(bytes[3]) << 24)));
}
