/*
 * Runs the application proxy against the automation class registry, first with nothing registered
 * under the converter's ProgID and then with a fake server registered there. Without a server,
 * binding must throw and leave the proxy unbound. With one, the proxy's initialisation call must
 * reach the fake with its two numbers and its text, and bring back their sum.
 */
#include "designer/model/services/TIApplicationProxy.h"

#include "platform/win/codepage/CodePage.h"

#include <gtest/gtest.h>

namespace ti_application_proxy_test {

namespace {

// A form converter that answers its initialisation with the sum of its
// numbers and remembers the text.
class TFakeConverter : public TAutoObject {
public:
    TAutoValue Invoke(int dispid, int, const std::vector<TAutoValue*>& args) override
    {
        if (dispid != 1)
            throw TXAuto(DISP_E_MEMBERNOTFOUND, "no such member");
        // Checked before the elements are read, because args[2] exists only with three arguments.
        if (args.size() != 3)
            throw TXAuto(DISP_E_BADPARAMCOUNT, "three arguments expected");
        LastText = WideToUtf8(args[2]->bstr);
        return TAutoValue::FromI4(args[0]->i4 + args[1]->i4);
    }
    // Static because the registered factory creates the object, so the test has no pointer to it.
    static inline std::string LastText;
};

TEST(TIApplicationProxy, AbsentServerFailsToBindWithItsName)
{
    TIApplicationProxy proxy;
    try {
        proxy.Bind(FormConverterProgId);
        FAIL() << "bound an absent server";
    } catch (const TXOwl& e) {
        EXPECT_NE(std::string(e.what()).find("FormExportBridge.Application"), std::string::npos);
    }
    EXPECT_FALSE(proxy.IsBound());
    EXPECT_THROW(proxy.Initialize(6, 1, ""), TXAutomation);
    EXPECT_THROW(proxy.Bind(nullptr), TXAutomation);
}

TEST(TIApplicationProxy, BoundServerIsInitialisedThroughMethodOne)
{
    RegisterAutoClass(FormConverterProgId, [] { return std::make_shared<TFakeConverter>(); });
    TIApplicationProxy proxy;
    ASSERT_NO_THROW(proxy.Bind(FormConverterProgId));
    EXPECT_EQ(proxy.Initialize(6, 3, "x"), 9);
    EXPECT_EQ(TFakeConverter::LastText, "x");
    // The registry outlives the test, and the absent-server test needs this ProgID unregistered.
    UnregisterAutoClass(FormConverterProgId);
}

} // namespace

}  // namespace ti_application_proxy_test
