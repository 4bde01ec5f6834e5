// The whole texts of variables and functions (names, descriptions, prompts
// in any script) in the single-stream forms, a stock file and the label
// clipboard block: they stand after everything a reader that knows no more
// reads, so such a reader reads the stream as one whose texts are 8-bit.
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/objects/TText.h"
#include "designer/model/variables/TConcOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/ui/document/lumoDocManager.h"
#include "platform/win/shell/Clipboard.h"
#include "platform/win/shell/ClipboardFormats.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/designer/model/LabelWindowsDouble.h"
#include "tests/support/WidgetApplication.h"

#include <QClipboard>
#include <QGuiApplication>

namespace record_texts_at_stream_end_test {

namespace {

using neighbourtest::InstallPrinter;

// The texts a label gives its variable and its function.
struct VarTexts {
    std::u16string name, description, prompt, function;
    bool operator==(const VarTexts&) const = default;
};

const VarTexts WholeTexts{u"Счётчик", u"数量 📦", u"Κωδικός?", u"合计 ✓"};

std::u16string Narrow(const std::u16string& text)
{
    return TLumoContents(TLumoContents(text).narrow()).wide();
}

const VarTexts NarrowTexts{Narrow(WholeTexts.name), Narrow(WholeTexts.description), Narrow(WholeTexts.prompt),
                           Narrow(WholeTexts.function)};

std::ostream& operator<<(std::ostream& out, const VarTexts& t)
{
    const auto utf8 = [](const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); };
    return out << utf8(t.name) << " | " << utf8(t.description) << " | " << utf8(t.prompt) << " | "
               << utf8(t.function);
}

// A prompted variable and a concatenation of it with the given texts;
// answers the concatenation's output.
TVar* AddVariables(TLabel& label, const VarTexts& texts)
{
    auto* var = new TPromptVar(&label, 10001);
    var->InputType = VarPrompted;
    var->Length = 10;
    var->KeptLongName = TLumoContents(texts.name);
    var->LongName = var->KeptLongName.narrow();
    var->KeptDescription = TLumoContents(texts.description);
    var->Description = var->KeptDescription.narrow();
    var->KeptPrompt = TLumoContents(texts.prompt);
    var->Prompt = var->KeptPrompt.narrow();
    label.GetVariables().Add(var);
    auto* conc = new TConcOperator(label, 1, label.GetVariables(), true);
    std::snprintf(conc->Name, sizeof conc->Name, "Joined");
    conc->InVars.Add(var);
    var->GetConsumers().push_back(conc);
    conc->KeptDescription = TLumoContents(texts.function);
    conc->Description = conc->KeptDescription.narrow();
    OperatorListAdd(label.GetOperators(), conc);
    return conc->OutVars[0];
}

// The texts of the label's function and of its input, as read.
VarTexts TextsOf(const TLabel& label)
{
    if (label.GetOperators().size() != 1 || label.GetOperators()[0]->InVars.size() != 1)
        return {};
    const TOperator* function = label.GetOperators()[0];
    const auto* var = dynamic_cast<const TPromptVar*>(function->InVars[0]);
    if (!var)
        return {};
    return {var->WholeLongName().wide(), var->WholeDescription().wide(), var->WholePrompt().wide(),
            function->WholeDescription().wide()};
}

// Where a reader that knows no more stops: before the sized blocks the
// stream ends with (each block's items, then their size as a 32-bit item).
size_t OlderReadersEnd(const std::string& bytes, int blocks)
{
    size_t end = bytes.size();
    for (int i = 0; i < blocks; ++i) {
        if (end < 5 || bytes[end - 5] != 3)
            return std::string::npos;
        uint32_t size = 0;
        for (int b = 3; b >= 0; --b)
            size = size << 8 | uint8_t(bytes[end - 4 + size_t(b)]);
        if (size > end - 5)
            return std::string::npos;
        end -= 5 + size;
    }
    return end;
}

// The clipboard format of the label block.
UINT BlockFormat()
{
    return RegisterClipboardFormat("KavexDesigner6");
}

struct StreamCase {
    const char* name;
    bool stock;       // a stock file; otherwise the label clipboard block
    const char* kept; // the stream as the program wrote it with the texts in place
    int blocks;       // sized blocks at the stream's end
};

class RecordTexts : public designertest::MessageRouteFixture, public ::testing::WithParamInterface<StreamCase> {
protected:
    RecordTexts() : MessageRouteFixture("1261=A new stock needs a printer.\n7611=Text\n", "\n", IDOK) {}
    void SetUp() override
    {
        testsupport::WidgetApplication();
        MessageRouteFixture::SetUp();
        InstallPrinter("Kavex Virtual Printer", true);
        manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(*manager);
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        manager.reset();
        MessageRouteFixture::TearDown();
    }

    // The stream the program writes for a label holding the texts.
    std::string Written(const VarTexts& texts)
    {
        if (GetParam().stock) {
            auto* stock = dynamic_cast<TStockDocument*>(
                manager->CreateDoc(StockTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
            if (!stock)
                return {};
            TLabel& label = *stock->GetLabel();
            AddVariables(label, texts);
            // The stock's own texts stand after the records'.
            label.Settings.Author = TLumoContents(texts.name);
            label.Settings.LegacyAuthor = label.Settings.Author.narrow();
            const std::string path = testsupport::HomePath("written.stk");
            stock->SetDocPath(path.c_str());
            EXPECT_TRUE(stock->Commit(true)) << stock->GetLastError();
            manager->CloseDoc(*stock);
            return testsupport::ReadFile(path);
        }
        TLabel label(LabelKindLabel, &windows);
        TVar* output = AddVariables(label, texts);
        auto* text = new TText(&label, label.NextObjectId(), 100, 100);
        text->Name = "Caption";
        label.AddObject(text, false);
        text->Var = output;
        ++output->UseCount;
        label.SelectAllOfType(300);
        EXPECT_TRUE(label.CopyToClipboard());
        const std::vector<uint8_t> block = TClipboard().GetData(BlockFormat());
        return std::string(block.begin(), block.end());
    }
    // The texts the program reads from the stream: the stock opened, the
    // block pasted into a new label.
    VarTexts ReadBack(const std::string& bytes)
    {
        if (GetParam().stock) {
            const std::string path = testsupport::HomePath("read.stk");
            testsupport::WriteFile(path, bytes);
            auto* stock = dynamic_cast<TStockDocument*>(
                manager->CreateDoc(StockTemplate(), path.c_str(), nullptr, dtNoAutoView));
            if (!stock)
                return {};
            const VarTexts texts = TextsOf(*stock->GetLabel());
            author = stock->GetLabel()->Settings.Author.wide();
            manager->CloseDoc(*stock);
            return texts;
        }
        TClipboard clipboard;
        clipboard.EmptyClipboard();
        clipboard.SetData(BlockFormat(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
        TLabel label(LabelKindLabel, &windows);
        label.PasteFromClipboard(0, nullptr, true);
        return TextsOf(label);
    }

    std::unique_ptr<lumoDocManager> manager;
    TLabelWindowsDouble windows;
    std::u16string author; // whole, of the stock read last
};

TEST_P(RecordTexts, StandAfterWhatOlderReadersReadAndComeBackWhole)
{
    const std::string whole = Written(WholeTexts);
    const std::string narrow = Written(NarrowTexts);
    ASSERT_FALSE(whole.empty());
    ASSERT_FALSE(narrow.empty());

    // What a reader that knows no more reads is what the program writes
    // for the texts' 8-bit forms, byte for byte.
    const size_t end = OlderReadersEnd(narrow, GetParam().blocks);
    ASSERT_NE(end, std::string::npos);
    ASSERT_EQ(OlderReadersEnd(whole, GetParam().blocks), end);
    EXPECT_EQ(whole.substr(0, end), narrow.substr(0, end));
    // Read alone, that part gives the 8-bit texts.
    EXPECT_EQ(ReadBack(whole.substr(0, end)), NarrowTexts);

    EXPECT_EQ(ReadBack(whole), WholeTexts);
    if (GetParam().stock) {
        EXPECT_EQ(QString::fromStdU16String(author).toStdString(), "Счётчик");
        // A reader that knows a stock's own whole texts but not the
        // records' reads them where it always did.
        const size_t known = OlderReadersEnd(whole, 1);
        ASSERT_NE(known, std::string::npos);
        EXPECT_EQ(ReadBack(whole.substr(0, known)), NarrowTexts);
        EXPECT_EQ(QString::fromStdU16String(author).toStdString(), "Счётчик");
    }
    // A stream written with the texts in place reads as before.
    EXPECT_EQ(ReadBack(testsupport::ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/" + GetParam().kept)),
              WholeTexts);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : QString::fromStdU16String(boxes[0].text).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Streams, RecordTexts,
                         ::testing::Values(StreamCase{"StockFile", true, "texts-in-place.stk", 2},
                                           StreamCase{"Clipboard", false, "texts-in-place.clipboard", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace record_texts_at_stream_end_test
