// Seeds of the object record harness: base records of a plain, a turned and
// an anchored object in the full and in the defaults form, written at the
// current version and at an old one.
#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "designer/model/document/GroupList.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/objects/TRectangle.h"
#include "components/barkern/TBarServerBase.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/objects/TText.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <sstream>

namespace {

// Builds label objects in memory, saves them and passes the bytes to WriteSeed behind a leading
// byte that carries the version or the form. For single objects Record does the saving: it
// attaches a string stream to a TIO, opens it, saves, closes, and takes the text only after the
// close. Groups go through SaveGroupList instead, once also by way of a profile file. The barcode
// seeds need the global BarServer set while they are made.
std::string Record(TObject& object, bool defaults)
{
    std::ostringstream stream;
    TIO io;
    io.AttachSingleOutStream(&stream);
    io.Open();
    object.Save(io, defaults);
    io.Close();
    return stream.str();
}

} // namespace

KAVEX_FUZZ_SEEDS(object_record)
{
    for (const int version : {29, 7}) {
        auto label = fuzz::MakeLabel();
        // Record takes no version, so the label has to carry it; it is set before any object is
        // built on the label.
        label->SetFileVersion(version);
        TObject plain(label.get(), 1, 100, 200, 3000, 1500);
        plain.Name = "Text1";
        TObject turned(label.get(), 2, 500, 500, 800, 400);
        turned.Name = "Box1";
        turned.RotationMode = RotationFree;
        turned.Rotation = 135;
        turned.RefPoint = 4;
        TObject anchored(label.get(), 3, 4000, 100, 1000, 1000);
        anchored.Name = "Barcode1";
        anchored.Anchor.HorizontalKind = akObject;
        // The horizontal anchor points at its target by name, the one given to plain above, so the
        // two strings must change together. The vertical anchor is tied to the label and is given
        // no target; its offset is negative.
        anchored.Anchor.HorizontalTarget = "Text1";
        anchored.Anchor.HorizontalEdge = aeRight;
        anchored.Anchor.HorizontalRawOffset = 200;
        anchored.Anchor.VerticalKind = akLabel;
        anchored.Anchor.VerticalEdge = aeBottom;
        anchored.Anchor.VerticalRawOffset = -300;
        // The low five bits hold the version less one: 29 gives 28 (0x1C) and 7 gives 6. A version
        // above 32 would run into bit 0x20, which marks the defaults form, as in 0x3C for version
        // 29.
        const char mode = char(version - 1);
        const std::string v = std::to_string(version);
        fuzz::WriteSeed(folder, "plain" + v, std::string(1, mode) + Record(plain, false));
        fuzz::WriteSeed(folder, "turned" + v, std::string(1, mode) + Record(turned, false));
        fuzz::WriteSeed(folder, "anchored" + v, std::string(1, mode) + Record(anchored, false));
        fuzz::WriteSeed(folder, "defaults" + v, std::string(1, char(mode | 0x20)) + Record(plain, true));
    }
}

KAVEX_FUZZ_SEEDS(shape_record)
{
    auto label = fuzz::MakeLabel();
    static const uint32_t kinds[4] = {ObjectBox, ObjectLine, ObjectInverseBox, ObjectEllipse};
    for (int k = 0; k < 4; ++k) {
        TRectangle shape(label.get(), k + 1);
        shape.Type = kinds[k];
        shape.Rect = RECT{100, 100, 2100, 1100};
        // 28 is binary 11100, so k fills the two low bits and gives 28, 29, 30 and 31. A fifth
        // kind would not fit: 28 | 4 is 28 again, the same byte as the first.
        const char mode = char(28 | k);
        fuzz::WriteSeed(folder, "shape" + std::to_string(k), std::string(1, mode) + Record(shape, false));
        fuzz::WriteSeed(folder, "defaults" + std::to_string(k), std::string(1, char(mode | 0x20)) + Record(shape, true));
    }
}

KAVEX_FUZZ_SEEDS(barcode_object_record)
{
    static TBarServerBase engine(1, "", false, nullptr, false, 12);
    // The global is set before the first TBarcode is built and cleared after the last one is gone,
    // as label and barcode live only inside the inner loop.
    BarServer = &engine;
    const std::pair<int, const char*> kinds[] = {{24, "LOT-1234"}, {26, "[00]106141412345678908"}, {75, "QR data"}};
    int n = 0;
    for (const auto& [kind, data] : kinds) {
        for (const int version : {29, 9}) {
            auto label = fuzz::MakeLabel();
            label->SetFileVersion(version);
            TBarcode barcode(label.get(), 1);
            barcode.Data.Kind = kind;
            barcode.Data.FormatId = 0;
            barcode.SetContents(TLumoContents(data), -1, 0);
            const char mode = char(version - 1);
            // n counts over both loops, so six seeds come out: barcode0 and barcode1 are the first
            // kind at versions 29 and 9, barcode5 is the third kind at 9.
            fuzz::WriteSeed(folder, "barcode" + std::to_string(n++), std::string(1, mode) + Record(barcode, false));
        }
    }
    BarServer = nullptr;
}

// Seeds of the text record harness: a plain text, a masked turned text with
// every style, a wide Arabic text in the printer's Unicode font and a
// vertical text, in the full form and in the defaults form.
KAVEX_FUZZ_SEEDS(text_record)
{
    for (const int version : {29, 24}) {
        auto label = fuzz::MakeLabel();
        label->SetFileVersion(version);
        const char mode = char(version - 1);
        const std::string v = std::to_string(version);
        // The harness takes the type code as the label's reader would.
        const auto body = [](TObject& object, bool defaults) { return Record(object, defaults); };
        TText plain(label.get(), 1, 100, 100);
        plain.Contents = "Plain text\r\nsecond line";
        TText styled(label.get(), 2, 500, 500);
        styled.Contents = "12345678";
        styled.Mask = "(***) ***-**";
        styled.Inverse = styled.Mirror = styled.RightToLeft = true;
        styled.Rotation = 2;
        styled.CharSpacing = 40;
        styled.LineSpacing = 15;
        styled.Alignment = 2;
        styled.ExtraRoom = POINT{200, 0};
        styled.Font.lfWeight = 700;
        styled.Font.lfItalic = 1;
        TText arabic(label.get(), 3, 900, 900);
        SetLogFontFace(&arabic.Font, "KAVEX Swiss Unicode");
        arabic.Contents = TLumoContents(u"\u0628\u0644\u062f \u0661\u0662");
        arabic.PrinterFont = true;
        TText vertical(label.get(), 4, 300, 300);
        vertical.Vertical = true;
        vertical.Contents = "ABC\r\nD";
        SetLogFontFace(&vertical.Font, "KAVEX 0");
        fuzz::WriteSeed(folder, "text_plain" + v, std::string(1, mode) + body(plain, false));
        // The version takes the low five bits and the flags sit above them: 0x80 goes with the
        // styled text, 0x40 with the vertical one, 0x20 with the defaults form. For version 24 the
        // styled byte is 0x17 | 0x80 = 0x97.
        fuzz::WriteSeed(folder, "text_styled" + v, std::string(1, char(mode | 0x80)) + body(styled, false));
        fuzz::WriteSeed(folder, "text_arabic" + v, std::string(1, mode) + body(arabic, false));
        fuzz::WriteSeed(folder, "text_vertical" + v, std::string(1, char(mode | 0x40)) + body(vertical, false));
        fuzz::WriteSeed(folder, "text_defaults" + v, std::string(1, char(mode | 0x20)) + body(styled, true));
    }
}

KAVEX_FUZZ_SEEDS(group_record)
{
    // Groups of the harness's objects: a pair, a triple with a name twice
    // and a name missing, and one naming an object already in a group.
    const auto groups = [](TLabel& label) {
        std::vector<TObject*> list;
        const std::vector<std::vector<std::string>> names{
            {"Text1", "Box1"}, {"Box2", "Line1", "Line1", "Missing"}, {"Text2", "Text1"}};
        for (const auto& members : names) {
            // The groups are made with new and returned as bare pointers, so the code that calls
            // this deletes them after saving, while the label they were built on still exists.
            auto* group = new TGroup(&label, label.NextObjectId());
            group->MemberNames = members;
            list.push_back(group);
        }
        return list;
    };
    for (const bool clipboard : {false, true}) {
        auto label = fuzz::MakeLabel();
        std::vector<TObject*> list = groups(*label);
        std::ostringstream stream;
        TIO io;
        io.AttachSingleOutStream(&stream);
        io.Open();
        SaveGroupList(*label, list, io, clipboard);
        io.Close();
        for (TObject* group : list)
            delete group;
        // The first byte names the form: 0 for the binary record, 2 for the clipboard one and 1
        // for the profile text written at the end.
        fuzz::WriteSeed(folder, clipboard ? "clipboard" : "binary", std::string(1, char(clipboard ? 2 : 0)) + stream.str());
    }
    auto label = fuzz::MakeLabel();
    label->SetProfileForm(true);
    std::vector<TObject*> list = groups(*label);
    const std::string path = fuzz::ScratchFolder() + "/group-seed.lbt";
    {
        // The writer lives in its own block, so it is closed and destroyed before the file is read
        // back for the seed.
        TProfileIO io(path);
        io.SetSection("LABEL", "label");
        io.Open();
        SaveGroupList(*label, list, io, false);
        io.Close();
    }
    for (TObject* group : list)
        delete group;
    fuzz::WriteSeed(folder, "profile", std::string(1, char(1)) + fuzz::ReadWholeFile(path));
}
