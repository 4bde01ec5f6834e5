#include "platform/win/automation/Automation.h"

#include <gtest/gtest.h>

namespace {

class Echo : public TAutoObject {
public:
    TAutoValue Invoke(int dispid, int, const std::vector<TAutoValue*>& args) override
    {
        if (dispid == 1 && args.size() == 1) {
            args[0]->i4 *= 2;  // a by-reference argument written back
            return TAutoValue::FromI4(args[0]->i4);
        }
        throw TXAuto(DISP_E_MEMBERNOTFOUND, "no such member");
    }
};

TEST(Automation, ClassesBindByProgramIdAndCallByDispatchId)
{
    RegisterAutoClass("Test.Echo", [] { return std::make_shared<Echo>(); });
    TAutoProxy p;
    p.Bind("test.ECHO");  // program identifiers ignore letter case
    TAutoValue arg = TAutoValue::FromI4(21);
    EXPECT_EQ(p.Invoke(1, DISPATCH_METHOD, {&arg}).i4, 42);
    EXPECT_EQ(arg.i4, 42);
    try {
        p.Invoke(9, DISPATCH_METHOD);
        FAIL();
    } catch (const TXAuto& e) {
        EXPECT_EQ(e.Code(), DISP_E_MEMBERNOTFOUND);
    }
    UnregisterAutoClass("Test.Echo");
}

TEST(Automation, AnAbsentServerFailsToBind)
{
    TAutoProxy p;
    try {
        p.Bind("REzidiRoziziv5.StockManager");
        FAIL();
    } catch (const TXAuto& e) {
        EXPECT_EQ(e.Code(), REGDB_E_CLASSNOTREG);
    }
    EXPECT_FALSE(p.IsBound());
    EXPECT_THROW(p.Invoke(1, DISPATCH_METHOD), TXAuto);
}

} // namespace
