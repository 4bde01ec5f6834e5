#include "platform/win/automation/Automation.h"

#include <gtest/gtest.h>

namespace automation_test {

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

// A server's answer converted to the type an operation declares: what
// converts, and what is refused as a type mismatch.
TEST(Automation, AnswersConvertToTheDeclaredTypeOrAreRefused)
{
    struct Case {
        const char* name;
        TAutoValue value;
        const char* i4;    // the 32-bit number, or null when refused
        const char* i2;    // the 16-bit number, or null
        const char* b;     // "true"/"false", or null
        bool text;         // converts to a text
    };
    const Case cases[] = {
        {"I4", TAutoValue::FromI4(-5), "-5", "-5", "true", false},
        {"I4 too large for 16 bits", TAutoValue::FromI4(40000), "40000", nullptr, "true", false},
        {"I2", TAutoValue::FromI2(7), "7", "7", "true", false},
        {"Bool", TAutoValue::FromBool(true), "-1", "-1", "true", false},
        {"zero", TAutoValue::FromI4(0), "0", "0", "false", false},
        {"text", TAutoValue::FromBStr(u"12"), nullptr, nullptr, nullptr, true},
        {"empty", TAutoValue(), nullptr, nullptr, nullptr, false},
        {"double", TAutoValue::FromR8(1.0), nullptr, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        if (c.i4)
            EXPECT_EQ(std::to_string(c.value.AsI4()), c.i4) << c.name;
        else
            EXPECT_THROW(c.value.AsI4(), TXAuto) << c.name;
        if (c.i2)
            EXPECT_EQ(std::to_string(c.value.AsI2()), c.i2) << c.name;
        else
            EXPECT_THROW(c.value.AsI2(), TXAuto) << c.name;
        if (c.b)
            EXPECT_EQ(c.value.AsBool() ? "true" : "false", std::string(c.b)) << c.name;
        else
            EXPECT_THROW(c.value.AsBool(), TXAuto) << c.name;
        if (c.text)
            EXPECT_EQ(c.value.AsBStr(), c.value.bstr) << c.name;
        else
            EXPECT_THROW(c.value.AsBStr(), TXAuto) << c.name;
    }
    // An empty answer is a null interface; a number is no interface.
    EXPECT_EQ(TAutoValue().AsUnknown(), nullptr);
    EXPECT_THROW(TAutoValue::FromI4(1).AsUnknown(), TXAuto);
}

} // namespace

}  // namespace automation_test
