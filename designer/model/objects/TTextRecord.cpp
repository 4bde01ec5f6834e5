// The text part of the object record, behind the base part. Values added by
// later versions live in numbered sub-streams, each read in its own guard:
// a sub-stream that an older file lacks, or that ends early, keeps the
// defaults of its fields. docs/file-encoding.md lists the record.
#include "designer/model/objects/TText.h"

#include "components/lgood/TIO.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TXOwl.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int StreamStyle = 6;
constexpr int StreamMask = 10;
constexpr int StreamVertical = 17;
constexpr int StreamContents = 19;
constexpr int StreamRequestedFont = 24;
constexpr int StreamExtraRoom = 29;
constexpr int StreamOverflow = 56;
constexpr size_t StyleFillerSize = 58;
// The largest font size in printer dots and the largest spacing in label
// units a record may give (about 1.3 m and 10 m).
constexpr LONG MaxFontDots = 10000;
constexpr int32_t MaxSpacing = 1000000;

// A face is written as a C string in the text form of a label (not in a
// defaults image), else as a 32-byte buffer.
bool FaceAsText(const TLabelContext* label, bool defaults)
{
    return label && label->UsesProfileForm() && !defaults;
}

void WriteFace(TIO& io, const LOGFONT& font, bool asText)
{
    if (asText) {
        io.WriteString(nullptr, std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)));
    } else {
        char face[LF_FACESIZE] = {};
        std::memcpy(face, font.lfFaceName, LF_FACESIZE);
        face[LF_FACESIZE - 1] = 0;
        io.WriteBlock(nullptr, face, sizeof face);
    }
}

void ReadFace(TIO& io, LOGFONT& font, bool asText)
{
    std::memset(font.lfFaceName, 0, LF_FACESIZE);
    if (asText) {
        io.ReadCString(font.lfFaceName, LF_FACESIZE);
    } else {
        io.ReadBlock(font.lfFaceName, LF_FACESIZE);
        font.lfFaceName[LF_FACESIZE - 1] = 0;
    }
}

void WriteFontBytes(TIO& io, const LOGFONT& f)
{
    const uint8_t bytes[8] = {f.lfItalic,        f.lfUnderline,      f.lfStrikeOut, f.lfCharSet,
                              f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,   f.lfPitchAndFamily};
    for (uint8_t b : bytes)
        io.WriteByte(nullptr, b);
}

void ReadFontBytes(TIO& io, LOGFONT& f)
{
    BYTE* bytes[8] = {&f.lfItalic,        &f.lfUnderline,      &f.lfStrikeOut, &f.lfCharSet,
                      &f.lfOutPrecision, &f.lfClipPrecision, &f.lfQuality,   &f.lfPitchAndFamily};
    for (BYTE* b : bytes)
        *b = io.ReadByte();
}

} // namespace

void TText::Save(TIO& io, bool defaults)
{
    TObject::Save(io, defaults);
    const int32_t version = RecordVersion();
    const bool faceAsText = FaceAsText(Label, defaults);

    if (!defaults) {
        // Longer contents are cut in the object itself, so that what is
        // shown is what the file keeps (a rich text keeps all of its RTF).
        if (Contents.length() > GetStoredLengthLimit()) {
            Contents = Contents.substr(0, GetStoredLengthLimit());
            SplitLines();
        }
        // The narrow form is the one older files had alone: it keeps at
        // most TextMaxStoredLength characters; the whole contents are in
        // sub-stream 19, which every reader of today's files takes.
        io.WriteString(nullptr, Contents.length() > TextMaxStoredLength
                                    ? Contents.substr(0, TextMaxStoredLength).narrow()
                                    : Contents.narrow());
        WriteInStream(io, StreamContents, [&] { io.WriteContents(nullptr, Contents); });
    }
    io.WriteInt(nullptr, Font.lfHeight);
    io.WriteInt(nullptr, Font.lfWidth);
    io.WriteInt(nullptr, Font.lfEscapement);
    io.WriteInt(nullptr, Font.lfOrientation);
    io.WriteInt(nullptr, Font.lfWeight);
    WriteFontBytes(io, Font);
    WriteFace(io, Font, faceAsText);
    io.WriteLong(nullptr, CharSpacing);
    io.WriteLong(nullptr, LineSpacing);
    io.WriteInt(nullptr, FontWidth);
    io.WriteInt(nullptr, FontHeight);
    io.WriteBool(nullptr, PrinterFont);
    io.WriteInt(nullptr, Alignment);
    if (version > 26)
        io.WriteInt(nullptr, WidthScale);
    WriteInStream(io, StreamStyle, [&] {
        io.WriteBool(nullptr, Inverse);
        io.WriteBool(nullptr, Mirror);
        io.WriteBool(nullptr, RightToLeft);
        const uint8_t filler[StyleFillerSize] = {};
        io.WriteBlock(nullptr, filler, sizeof filler);
    });
    WriteInStream(io, StreamMask, [&] {
        io.WriteString(nullptr, Mask);
        io.WriteChar(nullptr, MaskChar);
    });
    WriteInStream(io, StreamVertical, [&] { io.WriteBool(nullptr, Vertical); });
    WriteInStream(io, StreamRequestedFont, [&] {
        io.WriteLong(nullptr, RequestedFont.lfHeight);
        io.WriteLong(nullptr, RequestedFont.lfWidth);
        io.WriteLong(nullptr, RequestedFont.lfEscapement);
        io.WriteLong(nullptr, RequestedFont.lfOrientation);
        io.WriteLong(nullptr, RequestedFont.lfWeight);
        WriteFontBytes(io, RequestedFont);
        WriteFace(io, RequestedFont, faceAsText);
        io.WriteULong(nullptr, uint32_t(RequestedFontKind));
        io.WriteInt(nullptr, RequestedFontSize);
    });
    WriteInStream(io, StreamExtraRoom, [&] {
        io.WriteLong(nullptr, ExtraRoom.x);
        io.WriteLong(nullptr, ExtraRoom.y);
    });
    WriteInStream(io, StreamOverflow, [&] { io.WriteBool(nullptr, AllowOverflow); });
}

void TText::Load(TIO& io, bool defaults, bool fromClipboard)
{
    TObject::Load(io, defaults, fromClipboard);
    const bool faceAsText = FaceAsText(Label, defaults);
    if (!defaults)
        LoadContents(io);
    LoadFont(io, defaults, faceAsText);
    LoadSubStreams(io, defaults, faceAsText);
    SettleLoaded(defaults);
    SplitLines();
}

void TText::LoadContents(TIO& io)
{
    // The narrow form stands only in a record without sub-stream 19.
    const std::string narrow = io.ReadString();
    TLumoContents wide;
    if (ReadInStream(io, StreamContents, [&] { wide = io.ReadContents(); })) {
        Contents = std::move(wide);
        ContentsFromNarrow = false;
    } else {
        Contents = TLumoContents(narrow);
        ContentsFromNarrow = true;
    }
    // Contents longer than the kind keeps are refused, not cut: the
    // label is not read, and its file stays as it is.
    if (Contents.length() > GetReadLengthLimit()) {
        const int32_t code = Type == ObjectRichText ? RichTextTooLong : TextTooLong;
        throw TXOwl(ReportTextTooLong(code, Name, Contents.length(), GetReadLengthLimit()), UINT(code));
    }
}

void TText::LoadFont(TIO& io, bool defaults, bool faceAsText)
{
    const int32_t version = RecordVersion();
    Font.lfHeight = io.ReadInt();
    Font.lfWidth = io.ReadInt();
    Font.lfEscapement = io.ReadInt();
    Font.lfOrientation = io.ReadInt();
    Font.lfOrientation = Font.lfEscapement;
    Font.lfWeight = io.ReadInt();
    ReadFontBytes(io, Font);
    ReadFace(io, Font, faceAsText);
    // The stored spacing is the one in force; UpdatePrinterMetrics keeps it
    // within the printer's range.
    CharSpacing = io.ReadLong();
    LineSpacing = io.ReadLong();
    FontWidth = io.ReadInt();
    FontHeight = io.ReadInt();
    PrinterFont = io.ReadBool();
    if (version < 25 && !PrinterFont)
        FontWidth = 0;
    Alignment = io.ReadInt();
    if (version > 26) {
        WidthScale = io.ReadInt();
        WidthScaleStale = false;
        if (defaults)
            WidthStale = true;
    } else {
        WidthScaleStale = true;
    }
}

void TText::LoadSubStreams(TIO& io, bool defaults, bool faceAsText)
{
    bool style[3] = {};
    if (ReadInStream(io, StreamStyle, [&] {
            for (bool& b : style)
                b = io.ReadBool();
            uint8_t filler[StyleFillerSize];
            io.ReadBlock(filler, sizeof filler);
        })) {
        Inverse = style[0];
        Mirror = style[1];
        RightToLeft = style[2];
    } else {
        Inverse = Mirror = false;
    }

    std::string mask;
    char maskChar = '*';
    if (ReadInStream(io, StreamMask, [&] {
            mask = io.ReadString();
            maskChar = io.ReadChar();
        })) {
        Mask = mask;
        MaskChar = maskChar;
    } else {
        Mask.clear();
        MaskChar = '*';
    }

    bool vertical = false;
    Vertical = ReadInStream(io, StreamVertical, [&] { vertical = io.ReadBool(); }) && vertical;

    LOGFONT requested{};
    uint32_t requestedKind = uint32_t(FontKindTrueType);
    int32_t requestedSize = 0;
    const bool requestedRead = ReadInStream(io, StreamRequestedFont, [&] {
        requested.lfHeight = io.ReadLong();
        requested.lfWidth = io.ReadLong();
        requested.lfEscapement = io.ReadLong();
        requested.lfOrientation = io.ReadLong();
        requested.lfWeight = io.ReadLong();
        ReadFontBytes(io, requested);
        ReadFace(io, requested, faceAsText);
        requestedKind = io.ReadULong();
        requestedSize = io.ReadInt();
    });
    if (!requestedRead || (!defaults && requested.lfFaceName[0] == 0)) {
        RequestedFont = Font;
        RequestedFontKind = FontKind;
        RequestedFontSize = FontWidth;
        RequestedCaptured = false;
    } else {
        RequestedFont = requested;
        RequestedFontKind = int32_t(requestedKind);
        RequestedFontSize = requestedSize;
        RequestedCaptured = true;
    }

    POINT extra{};
    if (ReadInStream(io, StreamExtraRoom, [&] {
            extra.x = io.ReadLong();
            extra.y = io.ReadLong();
        }))
        ExtraRoom = POINT{std::clamp(extra.x, 0, MaxObjectCoordinate), std::clamp(extra.y, 0, MaxObjectCoordinate)};
    else
        ExtraRoom = POINT{};

    bool overflow = false;
    AllowOverflow = ReadInStream(io, StreamOverflow, [&] { overflow = io.ReadBool(); }) && overflow;
}

void TText::SettleLoaded(bool defaults)
{
    // A file without reference points kept the alignment of a single line
    // in the frame: it becomes the reference point.
    if (OldRecord && !defaults) {
        if (Alignment == 3) {
            RefPoint = 2;
            UnitsStale = 1;
        } else if (Alignment == 2) {
            RefPoint = 1;
            UnitsStale = 1;
        }
        if (Contents.find(TLumoContents("\r\n")) < 0 && Type != ObjectParagraph)
            Alignment = 0;
    }
    if (Alignment < 0 || Alignment > 3)
        Alignment = 0;
    // Sizes and spacings from outside stay within what a printer can hold,
    // so that the layout's sums stay within 32 bits.
    // (LOGFONT is packed: its members are copied, never bound by reference.)
    const auto limit = [](LONG v) { return v < -MaxFontDots ? -MaxFontDots : v > MaxFontDots ? MaxFontDots : v; };
    for (LOGFONT* f : {&Font, &RequestedFont}) {
        f->lfHeight = limit(f->lfHeight);
        f->lfWidth = limit(f->lfWidth);
        const LONG escapement = f->lfEscapement;
        f->lfEscapement = f->lfOrientation = ((escapement % 3600) + 3600) % 3600;
    }
    CharSpacing = std::clamp(CharSpacing, -MaxSpacing, MaxSpacing);
    LineSpacing = std::clamp(LineSpacing, -MaxSpacing, MaxSpacing);
    FontHeight = std::clamp(FontHeight, 1, 36000);
    FontWidth = std::clamp(FontWidth, 0, 36000);
    WidthScale = std::clamp(WidthScale, 1, 10000);
}
