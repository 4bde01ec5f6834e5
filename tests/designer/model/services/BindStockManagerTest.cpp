/*
 * Exercises BindStockManager against an in-process automation server registered under
 * StockManagerProgId. BindStockManager creates the object through that registration, initialises
 * it, keeps it in the global StockManagerProxy and returns a status. The fake writes what it
 * receives to a StockServerLog owned by the fixture, and the tests compare that log with the
 * status and the proxy. Proxy, registration and log file name are process-wide, so the fixture
 * resets them around the tests.
 */
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/Utilities.h"
#include "platform/win/automation/Automation.h"
#include "platform/win/codepage/CodePage.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace bind_stock_manager_test {

namespace {

// Stands in for the outside stock manager: counts the objects made and the
// initialisations, and answers Initialize with a chosen value or an error.
struct StockServerLog {
    int created = 0;
    std::vector<std::vector<TAutoValue>> initializations;
    TAutoValue answer = TAutoValue::FromI4(1);
    bool fail = false;
};

class FakeStockManager : public TAutoObject {
public:
    explicit FakeStockManager(StockServerLog* log) : log_(log) {}
    TAutoValue Invoke(int dispid, int kind, const std::vector<TAutoValue*>& args) override
    {
        // Dispatch id 5, invoked as a method, is the one member the fake knows; a call to another
        // id, or a property access, fails as an unknown member.
        if (dispid != 5 || kind != DISPATCH_METHOD)
            throw TXAuto(DISP_E_MEMBERNOTFOUND, "unknown member");
        // Copies the values because the arguments arrive as pointers to the caller's variables,
        // while the tests inspect them after the call has ended.
        std::vector<TAutoValue> copy;
        for (TAutoValue* a : args)
            copy.push_back(*a);
        // Recorded before the failure check, so a failed initialisation is counted too.
        log_->initializations.push_back(copy);
        if (log_->fail)
            throw TXAuto(E_FAIL, "the stock database is locked");
        return log_->answer;
    }

private:
    StockServerLog* log_;
};

class BindStockManagerTest : public ::testing::Test {
protected:
    // A proxy left over from an earlier test would make BindStockManager return 0 without creating
    // an object.
    void SetUp() override { StockManagerProxy.reset(); }
    void TearDown() override
    {
        StockManagerProxy.reset();
        // Without this the missing-server test could still find a factory, and that factory would
        // point to the log of a destroyed fixture.
        UnregisterAutoClass(StockManagerProgId);
        RunLogFileName.clear();
    }
    // Not part of SetUp, so that a test can first call BindStockManager with no server registered.
    // The factory captures a raw pointer to log_, which stays valid because TearDown drops both
    // proxy and registration before the fixture goes away.
    void InstallServer()
    {
        StockServerLog* log = &log_;
        RegisterAutoClass(StockManagerProgId, [log] {
            ++log->created;
            return std::make_shared<FakeStockManager>(log);
        });
    }
    StockServerLog log_;
};

TEST_F(BindStockManagerTest, BindsOnceAndInitialisesWithTheProgramsSettings)
{
    InstallServer();
    std::strcpy(HtmlHelpFileName, "/opt/kavex/help/Designer.chm");
    DeskTop.SystemDirectory = "/opt/kavex/system";
    CurrentLanguageId = 7;

    EXPECT_EQ(BindStockManager(), 0);
    EXPECT_NE(StockManagerProxy, nullptr);
    // The second call finds the proxy in place: it returns 0 again, with one object created and
    // one initialisation recorded.
    EXPECT_EQ(BindStockManager(), 0);
    EXPECT_EQ(log_.created, 1);
    ASSERT_EQ(log_.initializations.size(), 1u);

    const auto& a = log_.initializations[0];
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].i4, 6);
    EXPECT_EQ(a[1].i4, 7);
    EXPECT_EQ(WideToAnsi(a[2].bstr), "/opt/kavex/help/Designer.chm");
    EXPECT_EQ(WideToAnsi(a[3].bstr), "/opt/kavex/system");
    EXPECT_EQ(WideToAnsi(a[4].bstr), "Software\\KavexTechnologies\\KavexDesigner\\2.0");

    // TearDown leaves these three globals alone, so the test puts them back itself.
    HtmlHelpFileName[0] = '\0';
    DeskTop.SystemDirectory.clear();
    CurrentLanguageId = 1;
}

// Answers 1 and 0 both give status 0, while 2 and -5 come back unchanged. The proxy is kept in all
// four cases, as a numeric answer does not undo the binding.
struct AnswerCase {
    int32_t answer;
    int expected;
    bool keepsProxy;
};
// GoogleTest finds this by argument-dependent lookup and uses it to name the case in failure
// messages instead of dumping the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << "answer " << c.answer;
}

class InitializeAnswers : public BindStockManagerTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(InitializeAnswers, OneMeansSuccessOtherValuesArePassedOn)
{
    const auto& c = GetParam();
    InstallServer();
    log_.answer = TAutoValue::FromI4(c.answer);
    EXPECT_EQ(BindStockManager(), c.expected);
    EXPECT_EQ(StockManagerProxy != nullptr, c.keepsProxy);
}

INSTANTIATE_TEST_SUITE_P(Answers, InitializeAnswers,
                         ::testing::Values(AnswerCase{1, 0, true}, AnswerCase{0, 0, true}, AnswerCase{2, 2, true},
                                           AnswerCase{-5, -5, true}));

TEST_F(BindStockManagerTest, AMissingServerIsLoggedAndTriedAgainLater)
{
    // The log needs a file name here because the test reads the bind error back from it.
    RunLogFileName = testsupport::HomePath("LUMORUN.LOG");
    EXPECT_EQ(BindStockManager(), -666);
    EXPECT_EQ(StockManagerProxy, nullptr);
    std::string log = testsupport::ReadFile(RunLogFileName);
    EXPECT_NE(log.find(".....Bind error for REzidiRoziziv5.StockManager: "), std::string::npos) << log;

    // Installed later: the next call binds.
    InstallServer();
    EXPECT_EQ(BindStockManager(), 0);
    EXPECT_EQ(log_.created, 1);
}

TEST_F(BindStockManagerTest, AnInitialisationErrorDropsTheProxyAndTheNextCallBindsAgain)
{
    InstallServer();
    log_.fail = true;
    EXPECT_EQ(BindStockManager(), -666);
    EXPECT_EQ(StockManagerProxy, nullptr);
    log_.fail = false;
    EXPECT_EQ(BindStockManager(), 0);
    // The failed call dropped its object, so the retry creates a second one; both initialisations
    // are in the log, the first recorded just before it threw.
    EXPECT_EQ(log_.created, 2);
    EXPECT_EQ(log_.initializations.size(), 2u);
}

TEST_F(BindStockManagerTest, AnAnswerThatIsNoNumberCountsAsFailure)
{
    InstallServer();
    // The call itself succeeds here; it is the string result that yields -666 and, unlike an
    // unexpected number such as 2, costs the proxy.
    log_.answer = TAutoValue::FromBStr(u"ok");
    EXPECT_EQ(BindStockManager(), -666);
    EXPECT_EQ(StockManagerProxy, nullptr);
}

} // namespace

}  // namespace bind_stock_manager_test
