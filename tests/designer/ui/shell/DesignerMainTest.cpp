// The designer's whole run in this process, as Design runs it with a command
// file and the option -x: the start-up's registry changes are written
// together, so a first start writes each hive file at most once and a later
// start writes none, and what the run saved is in the files when it ends.
#include "designer/ui/shell/DesignerMain.h"

#include "platform/win/registry/Registry.h"
#include "platform/win/shell/CrashHandler.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace designer_main_test {

namespace {

class DesignerRun : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        fwtest::FrameworkTest::SetUp();
        SetMessageBoxHook([this](const TMessageBoxRecord& box) {
            boxes.emplace_back(box.text.begin(), box.text.end());
            return IDOK;
        });
        job = testsupport::HomePath("work/run.job");
        testsupport::WriteFile(job, "; nothing to do\r\n");
    }
    void TearDown() override
    {
        RemoveCrashHandler();
        SetMessageBoxHook(nullptr);
        fwtest::FrameworkTest::TearDown();
    }

    std::string job;
    std::vector<std::string> boxes;
};

TEST_F(DesignerRun, FirstStartWritesEachHiveFileOnceAndALaterStartWritesNone)
{
    const unsigned long long before = RegHiveWriteCount();
    ASSERT_EQ(DesignerMain({"Design", "-x", job}), 0);
    EXPECT_TRUE(boxes.empty());
    const unsigned long long first = RegHiveWriteCount() - before;
    // The user's and the machine's hive, and the classes root, which gets
    // the memory-card plug-in's class.
    EXPECT_GE(first, 1u);
    EXPECT_LE(first, 3u);

    // Nothing is left waiting in memory: the files hold the saved values.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT})
        EXPECT_EQ(RegFlushKey(root), ERROR_SUCCESS);
    EXPECT_EQ(RegHiveWriteCount(), before + first);
    const std::string user = testsupport::ReadFile(testsupport::HomePath("registry/HKEY_CURRENT_USER.reg"));
    for (const char* line : {"\"Labels directory\"=", "\"WizardUsage\"=dword:000003a7", "\"Color16\"=\"0\""})
        EXPECT_NE(user.find(line), std::string::npos) << line;
    const std::string classes = testsupport::ReadFile(testsupport::HomePath("registry/HKEY_CLASSES_ROOT.reg"));
    EXPECT_NE(classes.find("{44591F62-5278-4600-9212-F27E9A1B235C}\\InprocServer32"), std::string::npos);

    const unsigned long long again = RegHiveWriteCount();
    ASSERT_EQ(DesignerMain({"Design", "-x", job}), 0);
    EXPECT_EQ(RegHiveWriteCount(), again);
}

// A silent command-file run shows no window and paints none, the label
// window of the label it prints included; its print is made all the same.
TEST_F(DesignerRun, ASilentCommandFileRunShowsAndPaintsNoWindow)
{
    struct TWatch : QObject {
        std::vector<std::string> shown;
        int painted = 0;
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (object->isWidgetType() && event->type() == QEvent::Show)
                shown.push_back(object->metaObject()->className());
            if (object->isWidgetType() && event->type() == QEvent::Paint)
                ++painted;
            return false;
        }
    } watch;
    const std::string pdf = testsupport::HomePath("work/one.pdf");
    testsupport::WriteFile(job, "LABEL \"" KAVEX_SOURCE_DIR "/resources/samples/Sample.lbl\"\r\n"
                                "PRINTER \"Kavex PDF Printer\"\r\nPORT \"" + pdf + "\"\r\nPRINT 1\r\n");
    qApp->installEventFilter(&watch);
    const int status = DesignerMain({"Design", "-x", job});
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
    EXPECT_EQ(watch.shown, std::vector<std::string>{});
    EXPECT_EQ(watch.painted, 0);
}

} // namespace

}  // namespace designer_main_test
