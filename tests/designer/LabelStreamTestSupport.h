// Shared pieces of the label stream tests: the three containers a label is
// written to (the slots of a label file, one plain stream, the text form)
// and a label filled with one item of every kind the stream carries.
#pragma once

#include "tests/support/TestHome.h"

#include "components/lgood/TIO.h"
#include "designer/model/document/LabelStream.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TParagraph.h"
#include "designer/model/objects/TRTFText.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TConcOperator.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/types/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace streamtest {

// Carries a label through a write and a read in one of three containers, so that tests can compare
// what comes back. Write puts the label into a TStore and Read fills a label from the same store,
// which therefore has to live across both calls and be read in the form it was written in. The
// fixture supplies the language texts and, through Fill, a label whose settings, variables,
// objects and background carry recognisable values. Both functions attach the streams just for the
// one call and detach them before returning.
enum class Form { Slots, Single, Text };

inline const char* FormName(Form f)
{
    return f == Form::Slots ? "Slots" : f == Form::Single ? "Single" : "Text";
}

// Where a label is written and read back.
struct TStore {
    // Keyed by slot number. The label's IO gets plain pointers to these streams while the store
    // keeps ownership.
    std::map<int, std::unique_ptr<std::stringstream>> slots;
    std::stringstream single;
    // The text form goes to a real file under the test home, not to a stream in memory.
    std::string path = testsupport::HomePath("stream.lbt");
    // Slots a reader does not get (a file of an older program).
    std::set<int> missing;
};

// Gives back what the label file's Write answers. Streams attached earlier are dropped first, so
// that the output reaches this store alone.
inline bool Write(TLabel& label, Form form, TStore& store)
{
    bool ok = false;
    label.File().GetIO().DetachAll();
    switch (form) {
    case Form::Slots:
        for (int slot = 0; slot < TIO::MaxStreams; ++slot) {
            // Slots that the label stream does not write get no entry in the store, so Read does
            // not attach an empty stream for them.
            if (!LabelStreamWritten(slot))
                continue;
            store.slots[slot] = std::make_unique<std::stringstream>();
            label.File().GetIO().AttachOutStream(slot, store.slots[slot].get());
        }
        ok = label.File().Write();
        break;
    case Form::Single:
        // Earlier contents are dropped, so a shorter label does not keep the tail of a longer one.
        store.single.str(std::string());
        label.File().GetIO().AttachSingleOutStream(&store.single);
        ok = label.File().Write();
        break;
    case Form::Text:
        // The text form is a state of the label itself. It is switched off and the path emptied
        // after the call, even when writing failed, so that the next write or read can use
        // streams.
        label.SetProfileForm(true);
        label.File().SetProfilePath(store.path);
        ok = label.File().Write();
        label.SetProfileForm(false);
        label.File().SetProfilePath(std::string());
        break;
    }
    label.File().GetIO().DetachAll();
    return ok;
}

inline bool Read(TLabel& label, Form form, TStore& store)
{
    bool ok = false;
    label.File().GetIO().DetachAll();
    switch (form) {
    case Form::Slots:
        for (auto& [slot, stream] : store.slots) {
            // A missing slot is just not attached; its bytes stay in the store, so a test can
            // change the set and read the same store again.
            if (store.missing.count(slot))
                continue;
            // An earlier read may have left the end or fail state set, and seekg does not move a
            // failed stream. Clearing first lets one store be read several times.
            stream->clear();
            stream->seekg(0);
            label.File().GetIO().AttachInStream(slot, stream.get());
        }
        ok = label.File().Read();
        break;
    case Form::Single:
        store.single.clear();
        store.single.seekg(0);
        label.File().GetIO().AttachSingleInStream(&store.single);
        ok = label.File().Read();
        break;
    case Form::Text:
        label.SetProfileForm(true);
        label.File().SetProfilePath(store.path);
        ok = label.File().Read();
        label.SetProfileForm(false);
        label.File().SetProfilePath(std::string());
        break;
    }
    label.File().GetIO().DetachAll();
    return ok;
}

// A packed 2 x 2 24-bit bitmap.
inline std::unique_ptr<TDib> SmallDib()
{
    // A 40-byte header and two rows of pixels. A row of two 24-bit pixels has 6 bytes and is
    // padded to a multiple of four, so it takes 8, and both rows take 16.
    std::vector<uint8_t> bytes(40 + 16, 0);
    const auto put32 = [&](size_t at, uint32_t v) {
        // Lowest byte first, as the header expects: 40 becomes the bytes 40, 0, 0, 0.
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 2);
    put32(8, 2);
    // Planes and bits per pixel are 16-bit fields whose high bytes are already zero. The zeros
    // left in the other fields mean uncompressed pixels and no colour table.
    bytes[12] = 1;
    bytes[14] = 24;
    // The bytes run 24, 31, 38 and so on, modulo 256, and all sixteen differ, so lost or shifted
    // data shows in a comparison. The row padding is filled too.
    for (size_t i = 40; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    // A moveable block has no fixed address, so it is locked for the copy and unlocked before the
    // TDib takes the handle.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return std::make_unique<TDib>(block, true);
}

// Keeps a language module current during each test and offers the means to fill a label and list
// its objects.
class StreamFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The module is built from number=text lines; code under test that needs a further text
        // number needs a line for it here.
        module = std::make_unique<TLanguageModule>("7611=Text\n7612=Box\n9182=Group\n9093=<none>\n", "RESTST");
        CurrentLanguageModule = module.get();
    }
    // The global is a plain pointer to the fixture's module. It is cleared here because the module
    // goes away with the fixture soon after.
    void TearDown() override { CurrentLanguageModule = nullptr; }

    // Names the object, gives it the common frame and adds it to the label. A type of 0 keeps the
    // one set by the constructor; another value makes the same class stand for a different kind,
    // as TRectangle does for box, line and ellipse.
    template <typename T>
    T* AddObject(TLabel& label, T* object, const char* name, uint32_t type = 0)
    {
        object->Name = name;
        if (type)
            object->Type = type;
        object->Rect = RECT{100, 200, 1100, 700};
        label.AddObject(object, false);
        return object;
    }

    // One item of every kind of a label (or of a stock, which has no
    // paragraphs and rich texts).
    void Fill(TLabel& label)
    {
        // The two numbers of each size or offset differ, such as 4000 and 2500 for the label, so
        // that exchanged values are noticed after reading.
        TLabelSettings& s = label.Settings;
        s.LegacyTitle = "Title";
        s.LegacyComments = "Comments";
        s.LegacyAuthor = "Author";
        s.PaperSize2 = {9000, 5000};
        s.LabelSize = {4000, 2500};
        s.LabelOffset = {150, 250};
        s.LabelCount = {2, 3};
        s.Gap = {100, 200};
        s.Corner = {300, 400};
        s.PrintQuality = 203;
        s.PaperId = 256;
        s.PaperSize = {10000, 6000};
        label.SetUnitType(3);
        s.SetupUnits(label);
        s.DefaultQuantity = 7;
        s.PrintPages = 1;
        s.EnableCopies = 1;
        s.UseDefaultPrinter = 1;
        s.Sheets = 1;
        s.UseForm = 1;
        s.FormName = "Form A";
        s.SideCount = 2;
        s.Locked = 1;
        s.LabelProcessingOrder = 5;
        s.PasswordSet = 1;
        s.Password = "secret";
        s.ProductionMode = 1;
        s.ProductionCount = 12;
        s.Aux17Text = "aux";
        s.ProductionVarOn = 1;
        s.ProductionVarName = "Batch";
        s.MainSideItem = 4;
        s.LeadingSide = true;
        s.LeadingSideItem = 5;
        s.TrailingSideItem = 6;
        s.MultibandPrinting = true;
        s.BandCount = 3;
        s.BandOverlap = 500;
        s.RevisionList = {"1,2,\"a\",\"b\",first", "2,1,\"c\",\"d\",second"};
        s.StockLocation = "Shelf";
        s.TwoFaceMode = true;
        s.CurrentFace = 0;
        s.OpaqueOutput = 1;
        s.BarcodePrinting = false;
        s.CutterOn = 1;
        s.CutMode = 1;
        s.CutInterval = 4;
        s.Aux24Text2 = "cut";
        s.VariableLength = true;
        s.LabelEndSpace = 120;
        // One guide of each direction: the first keeps the default direction and has a Y, the
        // second has Horizontal cleared and an X.
        TGuideLine across;
        across.Y = 700;
        TGuideLine down;
        down.Horizontal = 0;
        down.X = 900;
        s.GuideLines = {across, down};
        // Runs a second time because band overlap, end space and guide lines were set after the
        // first call.
        s.SetupUnits(label);
        s.Stream54Count = 3;
        s.Stream54Flag = 1;

        label.NoPrinter = false;
        label.DialogUnitType = 2;
        label.GetPrinter().DriverName = "LABELDRV";
        label.GetPrinter().DeviceName = "Kavex 203";
        label.GetPrinter().PortName = "USB001";
        label.StoredModelName = "Kavex Model 4";
        s.ResolutionX = 203;
        s.ResolutionY = 300;
        TDevModeBuffer devMode("Kavex 203", 40);
        // A rising pattern in the driver's private bytes, 1, 4, 7 up to 118 for 40 of them, shows
        // whether that area comes back whole and in place.
        for (size_t i = 0; i < devMode.DriverExtraSize(); ++i)
            devMode.DriverExtra()[i] = uint8_t(i * 3 + 1);
        devMode.Get()->dmOrientation = 2;
        label.GetPrinter().SetDevMode(devMode);

        auto* prompt = new TPromptVar(&label);
        prompt->ID = 10001;
        prompt->LongName = "Weight";
        label.GetVariables().Add(prompt);
        auto* clock = new TClockVar(&label);
        clock->ID = 10002;
        clock->InputType = VarClock;
        clock->LongName = "Today";
        label.GetVariables().Add(clock);
        auto* db = new TVar(&label, 10003);
        db->InputType = VarDatabase;
        db->LongName = "Article";
        label.GetVariables().Add(db);
        auto* conc = new TConcOperator(label, 1, label.GetVariables(), true);
        // The link is made from both sides: the operator lists the prompt as input, and the prompt
        // lists the operator as consumer. A change to one side needs the same change to the other.
        conc->InVars.Add(prompt);
        prompt->GetConsumers().push_back(conc);
        OperatorListAdd(label.GetOperators(), conc);

        AddObject(label, new TRectangle(&label, label.NextObjectId()), "Box");
        AddObject(label, new TRectangle(&label, label.NextObjectId()), "Line", ObjectLine);
        AddObject(label, new TRectangle(&label, label.NextObjectId()), "Round", ObjectEllipse);
        AddObject(label, new TText(&label, label.NextObjectId()), "Text");
        AddObject(label, new TText(&label, label.NextObjectId()), "Text311", ObjectText311);
        if (!label.IsStock()) {
            AddObject(label, new TParagraph(&label, label.NextObjectId()), "Para");
            // A rich text keeps its contents in a variable of its own, as
            // one drawn by a user does.
            auto* rich = static_cast<TRTFText*>(
                AddObject(label, new TRTFText(&label, label.NextObjectId()), "Rich"));
            BindRichTextVariable(*rich);
        }
        auto* picture = AddObject(label, new TGraphics(&label, label.NextObjectId()), "Picture");
        picture->Kind = PictureDib;
        picture->Dib = SmallDib();
        AddObject(label, new TGraphics(&label, label.NextObjectId()), "Stored", ObjectStoredPicture);
        TObject* code = AddObject(label, new TBarcode(&label, label.NextObjectId()), "Code");
        // The barcode takes its contents from the operator's first output, if there is one.
        // Pointer and number are set together so that they name the same variable.
        code->Var = conc->OutVars.empty() ? nullptr : conc->OutVars[0];
        if (code->Var)
            code->VarId = code->Var->ID;
        auto* group = new TGroup(&label, label.NextObjectId());
        group->Name = "Pair";
        // The members are found by the names given above and used without a null check, so
        // renaming Box or Line there means renaming it here.
        for (TObject* member : {label.FindObjectByName("Box"), label.FindObjectByName("Line")}) {
            group->Members.push_back(member);
            member->Group = group;
        }
        // Both calls work from the member list and so come after the loop. The group is added
        // directly, not through the helper, which would replace its computed frame with the common
        // one.
        group->TakeMemberNames();
        group->RecalcSize();
        label.AddObject(group, false);

        label.BackgroundPresent = true;
        label.BackgroundEmbedded = true;
        label.PrintBackground = true;
        label.BackgroundMode = 4;
        label.BackgroundPath = "back.bmp";
        // The background is a picture outside the object list, with a fixed number instead of one
        // from NextObjectId.
        auto back = std::make_unique<TGraphics>(&label, 9876);
        back->Kind = PictureDib;
        back->NaturalWidth = 2;
        back->NaturalHeight = 2;
        back->Dib = SmallDib();
        back->Rotation = 90;
        // Ownership moves to the label and back is null afterwards, so every setting of the
        // picture has to come before this line.
        label.SetBackgroundPicture(std::move(back));
        label.Orientation = 2;
        label.BackgroundClip = false;
        label.RfidObjectsPresent = true;
        label.RfTagInLabel = true;
        // The euro sign lies outside Latin-1, so the text also checks that wide characters survive
        // the stream.
        label.RfidText = TLumoContents(u"EPC \u20AC");
        label.RfidSpare = true;
        label.PassThrough1 = "first pass";
        label.PassThrough2 = "second pass";
        // Red is 0x56, green 0x34 and blue 0x12; three different values reveal swapped channels.
        label.LabelColor = TColor(COLORREF(0x00123456));
        label.SetStoreRecallMode(1);
        label.SetStoreLocationName("E:STORE");
        label.SetStoreLocation(3);
        label.RecallStoreOption = true;
    }

    static std::vector<std::string> NamesOfType(const TLabel& label, uint32_t type)
    {
        std::vector<std::string> names;
        for (const TObject* o : label.GetObjects())
            if (o->Type == type)
                names.push_back(o->Name);
        // Sorted so that a comparison does not depend on the order of the objects in the label;
        // equal names stay in the list as often as they occur.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<TLanguageModule> module;
};

} // namespace streamtest
