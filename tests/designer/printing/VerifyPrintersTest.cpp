/*
 * Exercises VerifyPrinters against the printers a test has installed and reads its effect from the
 * returned count, the default printer and the lines in the run log. The log capture is created
 * before the call, so that it sees the lines of that call. The notice about adding a printer runs
 * without a user: an execute hook gives the answer.
 */
#include "designer/printing/VerifyPrinters.h"

#include "tests/designer/document/NeighbourTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

namespace {

using neighbourtest::InstallPrinter;
using neighbourtest::TRunLogCapture;

TEST(VerifyPrinters, NoPrinterAnswersZero)
{
    TRunLogCapture log;
    EXPECT_EQ(VerifyPrinters(nullptr, false), 0);
    EXPECT_TRUE(log.Has("....VerifyPrinters: 0 printer(s) installed\r\n"));
    EXPECT_TRUE(log.Has("....VerifyPrinters: no printer installed\r\n"));
    std::string name;
    EXPECT_FALSE(GetDefaultPrinter(name));
}

TEST(VerifyPrinters, OnePrinterWithoutDefaultBecomesTheDefault)
{
    InstallPrinter("Kavex Virtual Printer");
    TRunLogCapture log;
    EXPECT_EQ(VerifyPrinters(nullptr, true), 1);
    std::string name;
    ASSERT_TRUE(GetDefaultPrinter(name));
    EXPECT_EQ(name, "Kavex Virtual Printer");
    EXPECT_TRUE(log.Has("....VerifyPrinters: printer \"Kavex Virtual Printer\", driver \"Kavex Label Printer\", "
                        "port \"FILE:\"\r\n"));
    EXPECT_TRUE(log.Has("....VerifyPrinters: no default printer set, \"Kavex Virtual Printer\" chosen\r\n"));

    // Checked again, the chosen default stays.
    EXPECT_EQ(VerifyPrinters(nullptr, false), 1);
    EXPECT_TRUE(log.Has("....VerifyPrinters: default printer \"Kavex Virtual Printer\"\r\n"));
}

TEST(VerifyPrinters, ADefaultThatIsSetIsKept)
{
    InstallPrinter("Alpha");
    // The default is neither the first printer installed nor the first by name, so code that
    // simply chose the first one would fail here.
    InstallPrinter("Zulu", true);
    EXPECT_EQ(VerifyPrinters(nullptr, false), 2);
    std::string name;
    ASSERT_TRUE(GetDefaultPrinter(name));
    EXPECT_EQ(name, "Zulu");
}

class AddPrinterNotice : public fwtest::FrameworkTest {
protected:
    void TearDown() override
    {
        // The hook is set for the class, not for one dialog, so left in place it would answer
        // dialogs of later tests.
        TDialog::SetExecuteHook(nullptr);
        FrameworkTest::TearDown();
    }
};

TEST_F(AddPrinterNotice, AnswersOneOnlyWhenInstallIsChosen)
{
    {
        TAddPrnDlg notice(nullptr, TAddPrnDlg::DialogId, nullptr);
        EXPECT_EQ(notice.GetResId(), 307);
        EXPECT_NE(notice.Execute(), TAddPrnDlg::InstallAnswer);  // no answer: cancelled
    }
    // The answer comes back as the result of Execute, so IDOK has to count as InstallAnswer.
    TDialog::SetExecuteHook([](TDialog& dialog) {
        EXPECT_NE(dialog.GetDlgItem(IDOK), nullptr);
        return IDOK;
    });
    TAddPrnDlg notice(nullptr);
    EXPECT_EQ(notice.Execute(), TAddPrnDlg::InstallAnswer);
}

} // namespace
