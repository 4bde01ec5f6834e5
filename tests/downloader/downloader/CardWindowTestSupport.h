// The main window on the test memory-card plug-in: a printer state with
// two slots, the plug-in registered under the name "TEST", messages and
// file dialogs answered by the test.
#pragma once

#include "downloader/CardPlugins.h"
#include "downloader/DriverChannel.h"
#include "downloader/TfrmMain.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/shell/MessageBox.h"
#include "platform/win/shell/Modules.h"
#include "tests/data/cardplugin/TestCardPluginScript.h"
#include "tests/downloader/DownloaderTestSupport.h"
#include "tests/support/TestHome.h"

#include <QDialog>
#include <QListWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dltest {

constexpr const char* TestPluginClass = "{5A0E2C11-7D3B-4C1E-9F20-3B1D2E4F5A60}";

// Reaches the script through the plug-in library's own exported function, so a test and the
// window's plug-in work on the same object. The module handle is not released here, which keeps
// the returned reference usable after the call.
inline TTestPluginScript& PluginScript()
{
    HMODULE module = LoadLibrary(KAVEX_TEST_CARD_PLUGIN);
    auto get = ProcAs<TestCardPluginScriptFunction>(GetProcAddress(module, TestCardPluginScriptName));
    return *get();
}

// Expects a well-formed class id in braces, such as TestPluginClass; the result of the parse is
// not looked at.
inline TClassId ClassId(const char* text)
{
    TClassId id;
    ParseClassId(text, id);
    return id;
}

struct TMessage {
    std::string text;
    std::string caption;
};

class CardWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is built, so this comes before
        // the window.
        App();
        PluginScript().Reset();
        GetPrinterState() = PrinterState{};
        // Two registrations work together: the class id leads to the library, and the name "TEST",
        // which slot 0 carries below, leads to the class id.
        ASSERT_TRUE(RegisterCardPluginClass(ClassId(TestPluginClass), QStringLiteral(KAVEX_TEST_CARD_PLUGIN)));
        ASSERT_TRUE(RegisterCardPluginName("TEST", ClassId(TestPluginClass)));
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            messages.push_back({QString::fromStdU16String(r.text).toStdString(),
                                QString::fromStdU16String(r.caption).toStdString()});
            return answer;
        });
        // An empty dialogAnswer plays a cancelled dialog: the hook returns false. Any other text
        // is handed over as the chosen file.
        vcl::SetSaveDialogHook([this](const vcl::TSaveDialog&, QString& chosen) {
            chosen = dialogAnswer;
            return !chosen.isEmpty();
        });
        vcl::SetOpenDialogHook([this](const vcl::TOpenDialog&, QString& chosen) {
            chosen = dialogAnswer;
            return !chosen.isEmpty();
        });
        TSlots& slots = GetPrinterState().Slots;
        slots.Count = 2;
        slots.Slots[0].SlotName = QStringLiteral("Flash");
        slots.Slots[0].PluginName = QStringLiteral("TEST");
        slots.Slots[0].PluginInfo = QStringLiteral("info");
        slots.Slots[1].SlotName = QStringLiteral("Card");
        // The fixture registers no plug-in under this name, so only slot 0 leads to the test
        // plug-in.
        slots.Slots[1].PluginName = QStringLiteral("SIPLBF");
        window = std::make_unique<TfrmMain>();
        window->ProgramFolderPath = QString::fromStdString(testsupport::HomePath("program"));
        // Stands in for running a dialog, so no test blocks on one. dialogFiller may set the
        // form's fields first; dialogResult then says how the dialog was closed.
        window->RunModal = [this](vcl::TForm& form) {
            if (dialogFiller)
                dialogFiller(form);
            return dialogResult;
        };
    }
    void TearDown() override
    {
        // The window goes first, while the hooks and the printer state it may use are still in
        // place. The hooks capture this fixture and must not outlive it.
        window.reset();
        SetMessageBoxHook(nullptr);
        vcl::SetSaveDialogHook(nullptr);
        vcl::SetOpenDialogHook(nullptr);
        GetPrinterState() = PrinterState{};
    }

    TTestPluginScript& script() { return PluginScript(); }
    TSlot& slot(int i = 0) { return GetPrinterState().Slots.Slots[size_t(i)]; }
    QString Path(const std::string& name) { return QString::fromStdString(testsupport::HomePath(name)); }

    // A card file of the test plug-in: card size, description, then one
    // item per line (kind, name, selected, downloaded, estimated, data size).
    QString WriteCard(const std::string& name, const std::string& body)
    {
        testsupport::WriteFile(testsupport::HomePath(name), body);
        return Path(name);
    }
    // Binds slot 0 with cardFile as its card.
    void Bind(const QString& cardFile = QString())
    {
        // The card file has to be in the slot before the combo is filled, because filling it is
        // what binds the plug-in.
        slot(0).CardFile = cardFile;
        window->FillSlotCombo(false, false);
        // A failed assertion leaves only this helper, not the calling test; the call list is then
        // not cleared.
        ASSERT_TRUE(window->Plugin);
        // Drops the calls made while binding, so a test sees just those it causes itself.
        script().Calls.clear();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const TMessage& m : messages)
            t.push_back(m.text);
        return t;
    }
    static std::vector<std::string> Rows(const QListWidget& list)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list.count(); ++i)
            rows.push_back(list.item(i)->text().toStdString());
        return rows;
    }

    std::unique_ptr<TfrmMain> window;
    std::vector<TMessage> messages;
    int answer = IDYES;
    QString dialogAnswer;
    // Dialogs count as cancelled unless a test sets another result.
    int dialogResult = QDialog::Rejected;
    std::function<void(vcl::TForm&)> dialogFiller;
};

} // namespace dltest
