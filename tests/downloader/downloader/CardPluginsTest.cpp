#include "tests/downloader/downloader/CardWindowTestSupport.h"

#include "LSuite/Common/SysProc.h"
#include "platform/win/registry/Registry.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

namespace card_plugins_test {

using namespace dltest;

namespace {

TEST(ClassIdText, ParsesOnlyTheBraceForm)
{
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {{"{44591F62-5278-4600-9212-F27E9A1B235C}", true},
                          {"{44591f62-5278-4600-9212-f27e9a1b235c}", true},
                          {"44591F62-5278-4600-9212-F27E9A1B235C", false},
                          {"{44591F62-5278-4600-9212F27E9A1B235C0}", false},
                          {"{44591F62-5278-4600-9212-F27E9A1B235G}", false},
                          {"{}", false},
                          {"", false}};
    for (const Case& c : cases) {
        TClassId id;
        EXPECT_EQ(ParseClassId(c.text, id), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ClassIdText(id), "{44591F62-5278-4600-9212-F27E9A1B235C}");
        }
    }
}

// Binding a slot's plug-in by its name: the registry entry, the default
// class, and every way a plug-in can fail to be there.
struct BindCase {
    const char* label;
    const char* pluginName;
    const char* entry;          // PLUGINS value; null: none
    const char* library;        // classes hive for the class; "plugin": the test plug-in; null: none
    bool throws, refuses;
    bool bound;
};

class PluginBinding : public CardWindowTest, public ::testing::WithParamInterface<BindCase> {};

TEST_P(PluginBinding, BindsOrReportsNotInstalled)
{
    const BindCase& c = GetParam();
    const std::string name = c.pluginName;
    if (c.entry) {
        TRegistryKey key(HKEY_LOCAL_MACHINE, (std::string(DownloaderRegistryKey) + "\\PLUGINS").c_str(),
                         KEY_READ | KEY_WRITE, true);
        key.SetString(name.c_str(), c.entry);
    }
    TClassId id;
    if (c.library && ParseClassId(c.entry ? c.entry : DefaultCardPluginClass, id)) {
        const std::string library = c.library;
        QString path = library == "plugin" ? QStringLiteral(KAVEX_TEST_CARD_PLUGIN) : Path(library);
        if (library == "text.so")
            testsupport::WriteFile(testsupport::HomePath(library), "not a library");
        if (library == "relative")
            path = QStringLiteral("libkavex_test_cardplugin.so");
        RegisterCardPluginClass(id, path);
    }
    script().FactoryThrows = c.throws;
    script().FactoryRefuses = c.refuses;
    slot(0).PluginName = QString::fromStdString(name);
    window->FillSlotCombo(false, false);
    EXPECT_EQ(bool(window->Plugin), c.bound);
    EXPECT_EQ(bool(window->Items), c.bound);
    if (c.bound) {
        EXPECT_TRUE(messages.empty());
    } else {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Plugin " + name + " is not installed!");
        EXPECT_EQ(messages[0].caption, "Error");
        EXPECT_FALSE(window->actCardNew->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, PluginBinding,
    ::testing::Values(BindCase{"registered", "TEST", nullptr, nullptr, false, false, true},
                      BindCase{"noDefaultName", "SIPLBF", nullptr, "plugin", false, false, false},
                      BindCase{"defaultClass", "OTHER", nullptr, "plugin", false, false, true},
                      BindCase{"defaultNotRegistered", "OTHER", nullptr, nullptr, false, false, false},
                      BindCase{"zeroFirstPart", "ZERO", "{00000000-5278-4600-9212-F27E9A1B235C}", "plugin", false,
                               false, false},
                      BindCase{"badClassText", "BAD", "{not-a-class}", nullptr, false, false, false},
                      BindCase{"missingLibrary", "MISS", "{11111111-2222-3333-4444-555555555555}", "absent.so",
                               false, false, false},
                      BindCase{"notALibrary", "TXT", "{11111111-2222-3333-4444-555555555556}", "text.so", false,
                               false, false},
                      BindCase{"relativePath", "REL", "{11111111-2222-3333-4444-555555555557}", "relative", false,
                               false, false},
                      BindCase{"factoryThrows", "THROW", "{11111111-2222-3333-4444-555555555558}", "plugin", true,
                               false, false},
                      BindCase{"otherVersion", "OLD", "{11111111-2222-3333-4444-555555555559}", "plugin", false,
                               true, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CardWindowTest, BindingCallsThePluginInOrderAndLoadsTheCard)
{
    const QString card = WriteCard("a.mmf", "2048000\tDesc\n0\tArial 10\t1\t1\t500\t0\n1\tC:/p.bmp\t1\t0\t300\t0\n");
    slot(0).CardFile = card;
    slot(0).InstalledFile = QStringLiteral("/drv/a.mmf");
    slot(0).CardSize = 1000;
    window->DictionaryLanguage = 3;
    window->FillSlotCombo(false, false);
    const std::vector<std::string> expected = {
        "Create(1," + std::string(TestPluginClass) + ")", "SetPrinter()", "Initialize(0,3,)", "GetItems()",
        "SetCardFile(" + card.toStdString() + ")", "SetInstalledFile(/drv/a.mmf)", "SetSlotName(Flash)",
        "SetDescription()", "SetPluginName(TEST)", "SetPluginInfo(info)", "SetCardSize(1000)", "SetSlotIndex(0)",
        "LoadCard(" + card.toStdString() + ")"};
    std::vector<std::string> calls = script().Calls;
    // The card size and description are read back after the load.
    calls.resize(std::min(calls.size(), expected.size()));
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(window->CardState, TCardState::CardLoaded);
    EXPECT_EQ(slot(0).CardSize, 2048000);
    EXPECT_EQ(slot(0).Description, QStringLiteral("Desc"));
    EXPECT_EQ(Rows(*window->lbFonts), std::vector<std::string>{"Arial 10"});
    EXPECT_EQ(Rows(*window->lbGraphics), std::vector<std::string>{"C:/p.bmp"});
    EXPECT_EQ(window->SelectedTotal, 800);
    EXPECT_EQ(window->DownloadedTotal, 500);
    EXPECT_EQ(window->edtCardFile->text(), QStringLiteral("a.mmf"));
}

TEST_F(CardWindowTest, SameSlotIsNotReloadedButAChangedFileIsHandedOver)
{
    Bind(WriteCard("a.mmf", "0\t\n"));
    window->cmbSlotsChange();
    EXPECT_TRUE(script().Calls.empty());
    slot(0).CardFile = WriteCard("b.mmf", "0\t\n");
    window->FillSlotCombo(false, false);
    EXPECT_EQ(script().CallsOf("SetCardFile"), std::vector<std::string>{"SetCardFile(" + Path("b.mmf").toStdString() + ")"});
    EXPECT_TRUE(script().CallsOf("LoadCard").empty());
    EXPECT_TRUE(script().CallsOf("Create").empty());
}

TEST_F(CardWindowTest, FailedBindingLetsThePreviousPluginGo)
{
    Bind(WriteCard("a.mmf", "0\t\n"));
    window->cmbSlots->setCurrentIndex(1);
    window->cmbSlotsChange();
    EXPECT_FALSE(window->Plugin);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Plugin SIPLBF is not installed!"});
    // New and Open no longer reach the first slot's plug-in.
    dialogAnswer = Path("new.mmf");
    window->actCardNewExecute();
    window->actCardOpenExecute();
    EXPECT_TRUE(script().CallsOf("AssignCardFile").empty());
    EXPECT_FALSE(window->actCardNew->isEnabled());
}

TEST_F(CardWindowTest, BadPluginAnswersAreSkipped)
{
    Bind(WriteCard("a.mmf", "0\t\n0\tF1\t1\t0\t100\t0\n7\tOdd\t1\t0\t100\t0\n1\tP1\t1\t0\t100\t0\n"));
    EXPECT_EQ(Rows(*window->lbFonts), std::vector<std::string>{"F1"});
    EXPECT_EQ(Rows(*window->lbGraphics), std::vector<std::string>{"P1"});
    // An empty item, a count above the items and a negative count.
    script().Items.insert(script().Items.begin() + 1, nullptr);
    script().CountOverridden = true;
    for (int32_t count : {9, -4}) {
        script().CountOverride = count;
        window->RunCommand([this] {
            window->UpdateActionStates();
            window->SelectOnlyFont(0);
            window->RefreshItemInfo();
        });
    }
    EXPECT_TRUE(messages.empty());
    // A failing plug-in call ends the command with the error report.
    script().CountOverridden = false;
    script().Failing.insert("FormatCard");
    window->RunCommand([this] { window->actCardFormatExecute(); });
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().caption, "Error");
    EXPECT_NE(messages.back().text.find("FormatCard"), std::string::npos);
}

} // namespace

}  // namespace card_plugins_test
