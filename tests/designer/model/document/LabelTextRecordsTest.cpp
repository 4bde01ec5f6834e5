// The record fixtures of the text label form (tests/data/labels/records/):
// each opens through the designer's own reader as the kind it documents, and
// every record section that docs/label-text-format.md shows stands, line for
// line, in one of the fixtures, so that what the page tells a hand-writer is
// what the designer writes and reads.
#include "components/barkern/TBarServerBase.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TParagraph.h"
#include "designer/model/objects/TRTFText.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPicture.h"
#include "designer/model/variables/TPromptVar.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/designer/model/LabelWindowsDouble.h"
#include "tests/designer/model/PlainDocTemplates.h"
#include "tests/support/GuiApplication.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace label_text_records_test {

namespace {

namespace fs = std::filesystem;

// Most tests use only the records folder below this one, by way of a copy. The test of the
// documentation page walks the whole tree, so example.lbt counts as a fixture there.
const std::string LabelsFolder = std::string(KAVEX_TEST_DATA) + "/labels";

// The lines of a file, without their line ends.
std::vector<std::string> Lines(const std::string& path)
{
    // Read as binary so that line ends arrive unchanged on any platform; the '\r' is then taken
    // off by hand, and files with either kind of line end compare equal. A file that cannot be
    // opened gives no lines and no error, so callers have to check what they got.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Opens the fixtures through the document manager with the program's global state in place: the
// barcode engine, the formats and the switch for text labels. SetUp fills these globals and
// TearDown puts them back, so a test that needs another global must do both as well.
class LabelTextRecords : public neighbourtest::MessageRouteTest {
protected:
    void SetUp() override
    {
        testsupport::GuiApplication();
        MessageRouteTest::SetUp();
        neighbourtest::InstallPrinter("Kavex Virtual Printer", true);
        // The program's barcode engine and formats, as its start makes them.
        engine = std::make_unique<TBarServerBase>(1, "", false, nullptr, false, 12);
        // The global only borrows the engine; the unique_ptr owns it.
        BarServer = engine.get();
        // The list is global, so it is emptied before loading to hold just the formats of this
        // file.
        GlobalFormats.clear();
        ASSERT_GT(LoadFormatsDef(KAVEX_SOURCE_DIR "/resources/FORMATS.DEF", GlobalFormats), 0);
        windows.DocTemplates = modeltest::MakePlainDocTemplates;
        manager = std::make_unique<TLabelDocManager>(dmMDI | dmMenu, nullptr, &windows);
        RegisterDocTemplates(*manager);
        DeskTop.EnableLBTFiles = true;
        // The fixtures are opened from a copy: a picture is found beside its
        // label, and nothing is ever written into the source tree.
        folder = testsupport::HomePath("records");
        // The tests may add files to this copy, as the one for long contents does. The page test
        // reads the source folder and does not see them.
        fs::copy(LabelsFolder + "/records", folder, fs::copy_options::recursive);
    }
    void TearDown() override
    {
        // The manager goes first, while the engine and the formats that its open labels may use
        // still exist. BarServer is cleared before the engine is destroyed, so the global does not
        // point at a dead object.
        manager.reset();
        DeskTop.EnableLBTFiles = false;
        GlobalFormats.clear();
        BarServer = nullptr;
        engine.reset();
        MessageRouteTest::TearDown();
    }
    // The label of a fixture, opened as the designer opens a text label.
    TLabel* Open(const std::string& name)
    {
        // The document is left open in the manager, and the returned label is good only as long as
        // it is. A test can open several fixtures one after the other.
        const std::string path = folder + "/" + name;
        auto* doc = dynamic_cast<lumoDocument*>(
            manager->CreateDoc(TextLabelTemplate(), path.c_str(), nullptr, dtNoAutoView));
        return doc ? doc->GetLabel() : nullptr;
    }
    // Gives the object only if it is the single one on the label and of the asked kind, otherwise
    // null. Both the Type number and the class are checked, because the class is not enough: box,
    // line, ellipse and inverse box are all TRectangle.
    template <typename T>
    static const T* Only(const TLabel& label, uint32_t type)
    {
        if (label.GetObjects().size() != 1)
            return nullptr;
        const TObject* object = label.GetObjects().front();
        return object->Type == type ? dynamic_cast<const T*>(object) : nullptr;
    }

    std::unique_ptr<TBarServerBase> engine;
    TLabelWindowsDouble windows;
    std::unique_ptr<TLabelDocManager> manager;
    std::string folder;
};

TEST_F(LabelTextRecords, TextKindsOpenWithTheirOwnParts)
{
    TLabel* label = Open("text.lbt");
    ASSERT_NE(label, nullptr);
    const auto* text = Only<TText>(*label, ObjectText);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Name, "Greeting");
    EXPECT_EQ(text->Contents.narrow(), "Hello");
    EXPECT_EQ(text->FontHeight, 100);
    EXPECT_EQ(text->Rect.left, 200);
    EXPECT_EQ(text->Rect.top, 200);

    label = Open("paragraph.lbt");
    ASSERT_NE(label, nullptr);
    const auto* paragraph = Only<TParagraph>(*label, ObjectParagraph);
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(paragraph->Contents.narrow(), "Keep dry and away from sunlight");
    EXPECT_TRUE(paragraph->BestFit);
    EXPECT_EQ(paragraph->MinFontHeight, 60);
    EXPECT_EQ(paragraph->MaxFontHeight, 200);
    EXPECT_TRUE(paragraph->FitByFontSize);

    label = Open("richtext.lbt");
    ASSERT_NE(label, nullptr);
    const auto* rich = Only<TRTFText>(*label, ObjectRichText);
    ASSERT_NE(rich, nullptr);
    const std::string rtf = rich->Contents.narrow();
    // rfind with start position 0 can match only at the beginning, so this asks whether the
    // contents start with the RTF header.
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(rtf.find("Fresh {\\b bread}"), std::string::npos);
    EXPECT_EQ(rich->MinFontSize, 4);
    EXPECT_EQ(rich->MaxFontSize, 48);
    // Its contents live in the variable of input type 8 that the record
    // names (rtftext14=1).
    ASSERT_NE(rich->Var, nullptr);
    EXPECT_EQ(rich->Var->ID, 1);
    EXPECT_EQ(rich->Var->InputType, VarRichText);
    // The contents use the variable that the record names; opening must not add a second one for
    // them.
    EXPECT_EQ(label->GetVariables().size(), 1u);
}

TEST_F(LabelTextRecords, ABarcodeOpensWithItsKindAndData)
{
    TLabel* label = Open("barcode.lbt");
    ASSERT_NE(label, nullptr);
    const auto* barcode = Only<TBarcode>(*label, ObjectBarcode);
    ASSERT_NE(barcode, nullptr);
    EXPECT_EQ(barcode->Name, "Article code");
    EXPECT_EQ(barcode->Data.Kind, 18);
    EXPECT_EQ(barcode->Data.KindName, "EAN-13");
    EXPECT_EQ(barcode->Data.FormatId, 1);
    EXPECT_EQ(barcode->Data.ModuleWidth, 250);
    EXPECT_EQ(barcode->Data.TextPosition, 1);
    // Twelve digits, although an EAN-13 symbol shows thirteen: the check digit is not part of the
    // contents. For these it would be 1, since 20 + 3 * 23 = 89 and 90 is the next multiple of
    // ten.
    EXPECT_EQ(barcode->Contents.narrow(), "400638133393");
}

TEST_F(LabelTextRecords, EveryShapeKindOpensFromTheRectangleList)
{
    const struct {
        const char* file;
        uint32_t type;
        const char* name;
    } cases[] = {
        {"box.lbt", ObjectBox, "Frame"},
        {"line.lbt", ObjectLine, "Rule"},
        {"ellipse.lbt", ObjectEllipse, "Ring"},
        {"inversebox.lbt", ObjectInverseBox, "Band"},
    };
    // The trace names the fixture in a failure message. An ASSERT ends the test, so the kinds
    // after the failing one are not tried.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TLabel* label = Open(c.file);
        ASSERT_NE(label, nullptr);
        const auto* shape = Only<TRectangle>(*label, c.type);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->Name, c.name);
        EXPECT_EQ(shape->EdgeHeight, 30);
        EXPECT_EQ(shape->EdgeWidth, 30);
        EXPECT_EQ(shape->OutlineWidth, 100);
        EXPECT_FALSE(shape->RoundCorners);
    }
}

TEST_F(LabelTextRecords, APictureIsFoundBesideItsLabel)
{
    // SetUp copied the records folder whole, so logo.bmp lies beside this label in the copy as it
    // does in the source.
    TLabel* label = Open("picture.lbt");
    ASSERT_NE(label, nullptr);
    const auto* picture = Only<TGraphics>(*label, ObjectPicture);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Name, "Logo");
    // The name the record gives is found in the label's folder, and the
    // picture keeps the path it was found at.
    EXPECT_EQ(picture->FileName.narrow(), folder + "/logo.bmp");
    EXPECT_EQ(picture->Kind, PictureDib);
    // The 8 x 8 bitmap beside the label was read.
    ASSERT_NE(picture->Dib, nullptr);
    EXPECT_EQ(picture->NaturalWidth, 8);
    EXPECT_EQ(picture->NaturalHeight, 8);
}

TEST_F(LabelTextRecords, AGroupGathersTheObjectsItNames)
{
    TLabel* label = Open("group.lbt");
    ASSERT_NE(label, nullptr);
    // Only cannot be used here: the label holds the two members besides the group, so the group is
    // picked out by its type.
    const TGroup* group = nullptr;
    for (const TObject* object : label->GetObjects())
        if (object->Type == ObjectGroup)
            group = dynamic_cast<const TGroup*>(object);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Members.size(), 2u);
    EXPECT_EQ(group->Members[0]->Name, "Left");
    EXPECT_EQ(group->Members[1]->Name, "Right");
    // The link back from the member is compared as a pointer: it must lead to this very group, not
    // to an equal one.
    EXPECT_EQ(group->Members[0]->Group, group);
}

TEST_F(LabelTextRecords, VariablesOpenWithTheirKindsAndSteps)
{
    TLabel* label = Open("counter.lbt");
    ASSERT_NE(label, nullptr);
    auto* counter = dynamic_cast<TPromptVar*>(FindVarByName(label->GetVariables(), "Serial", -1));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->InputType, VarPrompted);
    EXPECT_EQ(counter->IncrementType, IncrementUp);
    EXPECT_EQ(counter->StepInfo.StepKind, TStepInfo::TextStep);
    EXPECT_EQ(counter->StepInfo.StepInt, 5);
    EXPECT_EQ(counter->Count, 2);
    EXPECT_EQ(counter->DefaultType, DefaultOffered);
    // The start value is text, so its leading zeros have to survive the reading.
    EXPECT_EQ(counter->DefaultValue.narrow(), "000100");
    const auto* text = Only<TText>(*label, ObjectText);
    ASSERT_NE(text, nullptr);
    // The text must refer to the variable object in the label's list, not to a copy, or the text
    // would not follow it when it steps.
    EXPECT_EQ(text->Var, counter);

    label = Open("clock.lbt");
    ASSERT_NE(label, nullptr);
    TVar* clock = FindVarByName(label->GetVariables(), "Packed", -1);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->InputType, VarClock);
    EXPECT_EQ(clock->FormatID, 6);
    EXPECT_EQ(clock->StepInfo.StepKind, TStepInfo::DateStep);
    EXPECT_EQ(clock->StepInfo.StepDay, 1);
    EXPECT_EQ(clock->InputPicture->Type, PictureDate);
    EXPECT_EQ(clock->OutputPicture->Text, "DD.MM.YYYY");
    ASSERT_EQ(label->GetObjects().size(), 1u);
    EXPECT_EQ(label->GetObjects().front()->Var, clock);
}

// A record may leave out its numbered sub-stream groups: each takes its
// defaults, and the record still opens.
TEST_F(LabelTextRecords, AShortRecordTakesTheDefaultsOfWhatItLeavesOut)
{
    TLabel* label = Open("text-short.lbt");
    ASSERT_NE(label, nullptr);
    const auto* text = Only<TText>(*label, ObjectText);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Name, "Short");
    EXPECT_EQ(text->Contents.narrow(), "Hello");
    // The record gives the name and the contents; from here on the values are those the reader
    // fills in. Changing one of them in the reader changes how short labels that already exist
    // open.
    EXPECT_EQ(text->Side, 1);
    EXPECT_EQ(text->DataSource, 100);
    EXPECT_EQ(text->RotationMode, 7);
    EXPECT_EQ(text->MaskChar, '*');
    EXPECT_FALSE(text->Vertical);
    EXPECT_FALSE(text->Inverse);
    EXPECT_EQ(text->Anchor.HorizontalKind, 0);
}

// Contents are read whole up to what their kind keeps, and refused beyond:
// the label is not opened, and the message gives the size and the limit.
TEST_F(LabelTextRecords, ContentsPastTheirKindsLimitAreRefusedWithTheirSize)
{
    // The plain text cases stand on both sides of the limit, TextMaxReadLength and one more, so an
    // error of one in either direction fails. length counts the characters of the contents,
    // including the RTF header and closing brace. wideKey carries its '=', so that it matches the
    // one key and not a longer one that starts the same.
    const struct {
        const char* name;
        const char* fixture;
        const char* wideKey;
        bool rich;
        int length;
        bool opens;
    } cases[] = {
        {"textAtItsLimit", "text.lbt", "textS19_1=", false, TextMaxReadLength, true},
        {"textPastIt", "text.lbt", "textS19_1=", false, TextMaxReadLength + 1, false},
        {"richTextOfAWordProcessor", "richtext.lbt", "rtftextS19_1=", true, 40000, true},
        {"richTextPastItsLimit", "richtext.lbt", "rtftextS19_1=", true, RichTextMaxLength + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string contents = c.rich ? "{\\rtf1 " : "";
        // For rich text the loop stops one short to leave room for the brace: for 40000 it fills
        // up to 39999 and '}' makes 40000. A space goes in wherever the length so far is a
        // multiple of 7, so the text is made of words of six letters.
        while (int(contents.size()) < c.length - (c.rich ? 1 : 0))
            contents += contents.size() % 7 ? 'w' : ' ';
        if (c.rich)
            contents += '}';
        // In the file a backslash is written twice.
        std::string quoted = "\"";
        // The doubled backslash and the quotes make the line in the file longer than length. The
        // limit and the reported size are about the contents after reading, so these extra
        // characters must not count.
        for (const char ch : contents)
            quoted += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        quoted += "\"";
        std::string file;
        // The rest of the record is kept as it is, so the contents are the only difference from a
        // fixture that is known to open. Lines took the line ends off, so they are put back here.
        for (const std::string& line : Lines(folder + "/" + c.fixture)) {
            // The wide contents (which win over the narrow ones) are long.
            if (line.rfind(c.wideKey, 0) == 0)
                file += c.wideKey + quoted + "\r\n";
            else
                file += line + "\r\n";
        }
        const std::string name = std::string("long-") + c.name + ".lbt";
        testsupport::WriteFile(folder + "/" + name, file);
        // Messages from the cases before would otherwise be searched as well.
        boxes.clear();
        TLabel* label = Open(name);
        if (c.opens) {
            ASSERT_NE(label, nullptr);
            ASSERT_EQ(label->GetObjects().size(), 1u);
            // Compared whole, so contents that were cut short without a message fail too.
            EXPECT_EQ(static_cast<const TText*>(label->GetObjects().front())->Contents.narrow(), contents);
            continue;
        }
        EXPECT_EQ(label, nullptr);
        const std::string size = std::to_string(c.length);
        const std::string limit = std::to_string(c.rich ? RichTextMaxLength : TextMaxReadLength);
        // Other boxes may come up as well; it is enough that one of them has both numbers. They
        // are looked for as plain digits, so a message that groups its thousands would not match.
        const bool told = std::any_of(boxes.begin(), boxes.end(), [&](const TMessageBoxRecord& box) {
            const std::string text = TLumoContents(box.text).narrow();
            return text.find(size) != std::string::npos && text.find(limit) != std::string::npos;
        });
        EXPECT_TRUE(told) << boxes.size();
    }
}

// Every ```ini block of the page that shows a record section is found in a
// fixture: its runs of lines (a line "..." leaves lines out) stand in the
// fixture in the same order, each run line for line.
TEST_F(LabelTextRecords, TheDocumentedRecordSectionsAreThoseOfTheFixtures)
{
    std::vector<std::vector<std::string>> fixtures;
    for (const auto& entry : fs::recursive_directory_iterator(LabelsFolder))
        if (entry.path().extension() == ".lbt")
            fixtures.push_back(Lines(entry.path().string()));
    // A wrong or half-filled folder stops here with a count, before it could look like a fault in
    // the page.
    ASSERT_GE(fixtures.size(), 14u);

    // The two literals join into one pattern, and the '|' that ends the first separates EURO from
    // RECTANGLE. regex_match takes the whole line and the number is required: "[TEXT1]" fits,
    // "[TEXT]" and "[TEXT1] ..." do not.
    const std::regex recordSection(
        R"(\[(PROMPTVAR|CLOCKVAR|VARIABLE|DBVARIABLE|CONC|SUBSET|LINFUNC|EAN128|ALGO|DATEADD|EURO|)"
        R"(RECTANGLE|TEXT|PARAGRAPH|RTFTEXT|GRAPHICS|BARCODE|GROUP)[0-9]+\])");
    std::vector<std::vector<std::string>> blocks;
    // Only a line that is exactly "```ini" starts a block, so other code blocks on the page are
    // passed over. A block runs to the next bare "```".
    bool inBlock = false;
    for (const std::string& line : Lines(std::string(KAVEX_SOURCE_DIR) + "/docs/label-text-format.md")) {
        if (!inBlock && line == "```ini") {
            inBlock = true;
            blocks.emplace_back();
        } else if (inBlock && line == "```") {
            inBlock = false;
        } else if (inBlock) {
            blocks.back().push_back(line);
        }
    }
    int checked = 0;
    for (const auto& block : blocks) {
        // Blocks without a numbered record section are neither searched for nor counted.
        bool shows = false;
        for (const std::string& line : block)
            shows = shows || std::regex_match(line, recordSection);
        if (!shows)
            continue;
        ++checked;
        // The runs between the "..." lines.
        std::vector<std::vector<std::string>> runs(1);
        // There is one empty run to begin with and a new one after each "...". A block that starts
        // or ends with "..." therefore has an empty run there.
        for (const std::string& line : block) {
            if (line == "...")
                runs.emplace_back();
            else
                runs.back().push_back(line);
        }
        // Takes the runs in order and searches for each only behind the end of the one before. For
        // the runs "a" and "c" in a file of a, b, c, the first is found at 0 and from becomes 1,
        // the second at 2 and from becomes 3. The earliest match is the right one to take, as it
        // leaves the most lines for the runs that follow.
        const auto foundIn = [&runs](const std::vector<std::string>& file) {
            size_t from = 0;
            for (const auto& run : runs) {
                // Searching for an empty run gives the start of the range; with from at the end of
                // the file that equals file.end() and would read as not found.
                if (run.empty())
                    continue;
                const auto at = std::search(file.begin() + std::ptrdiff_t(from), file.end(), run.begin(), run.end());
                if (at == file.end())
                    return false;
                from = size_t(at - file.begin()) + run.size();
            }
            return true;
        };
        // All runs of a block must stand in the same file; parts spread over two fixtures do not
        // count.
        bool found = false;
        for (const auto& file : fixtures)
            found = found || foundIn(file);
        EXPECT_TRUE(found) << "documented block starting \"" << block.front() << "\" is in no fixture";
    }
    // Without this the test would pass with nothing compared, for instance if the page could not
    // be read or its blocks were marked another way.
    EXPECT_GE(checked, 10);
}

} // namespace

}  // namespace label_text_records_test
