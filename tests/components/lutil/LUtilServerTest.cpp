// The utilities server: shortcuts to folders made as symbolic links, and the
// link paths and targets it refuses without touching anything.
#include "components/lutil/LUtilServer.h"

#include "platform/win/automation/Automation.h"
#include "platform/win/codepage/CodePage.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace l_util_server_test {

namespace fs = std::filesystem;

namespace {

class UtilitiesServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterUtilitiesServer();
        docs_ = testsupport::HomePath("docs");
        samples_ = testsupport::HomePath("install/Samples");
        fs::create_directories(docs_);
        fs::create_directories(samples_ + "/Stocks");
    }
    void TearDown() override { UnregisterUtilitiesServer(); }

    // CreateShortcut as the designer calls it: link, source, "", source, 1, "", 0.
    static void CreateShortcut(const std::string& link, const std::string& source)
    {
        TAutoProxy proxy;
        proxy.Bind(UtilitiesProgId);
        TAutoValue a0 = Text(link), a1 = Text(source), a2 = Text(""), a3 = Text(source), a4 = TAutoValue::FromI4(1),
                   a5 = Text(""), a6 = TAutoValue::FromI4(0);
        // A refusal comes out of Invoke as a thrown TXAuto, so the checks on the result are
        // reached just for accepted calls.
        TAutoValue result =
            proxy.Invoke(UtilitiesCreateShortcutDispId, DISPATCH_METHOD, {&a0, &a1, &a2, &a3, &a4, &a5, &a6});
        EXPECT_EQ(result.type, TAutoValue::I4);
        EXPECT_EQ(result.i4, 0);
    }
    static TAutoValue Text(const std::string& s) { return TAutoValue::FromBStr(AnsiToWide(s)); }
    // Every entry below the test's home, as relative paths.
    static std::vector<std::string> Entries()
    {
        std::vector<std::string> all;
        // The iterator does not follow links to folders, so a shortcut counts as one entry. Its
        // order is unspecified, hence the sort before lists are compared.
        for (const auto& e : fs::recursive_directory_iterator(testsupport::Home()))
            all.push_back(fs::relative(e.path(), testsupport::Home()).string());
        std::sort(all.begin(), all.end());
        return all;
    }

    std::string docs_, samples_;
};

TEST_F(UtilitiesServer, MakesALinkToTheFolderUnderTheGivenName)
{
    // The designer passes paths in the Windows form.
    CreateShortcut(docs_ + "\\KavexDesigner Samples.lnk", samples_);
    const fs::path link = docs_ + "/KavexDesigner Samples.lnk";
    // is_symlink looks at the link itself, while is_directory and exists follow it, so together
    // they show a link that leads to the real folder.
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path(samples_));
    EXPECT_TRUE(fs::is_directory(link)) << "followed, it is the samples folder";
    EXPECT_TRUE(fs::exists(link / "Stocks"));

    // Made again at the next start: the same link stays.
    CreateShortcut(docs_ + "\\KavexDesigner Samples.lnk", samples_);
    EXPECT_EQ(fs::read_symlink(link), fs::path(samples_));

    // A link left pointing elsewhere (a moved installation) is replaced.
    CreateShortcut(docs_ + "\\KavexDesigner Samples.lnk", samples_ + "\\Stocks");
    EXPECT_EQ(fs::read_symlink(link), fs::path(samples_ + "/Stocks"));
    // With its target gone the link is still there, though exists would say no, so a replacement
    // must look at the link and not through it.
    fs::remove_all(samples_ + "/Stocks");
    CreateShortcut(docs_ + "\\KavexDesigner Samples.lnk", samples_); // a dangling one too
    EXPECT_EQ(fs::read_symlink(link), fs::path(samples_));
    EXPECT_EQ(fs::directory_iterator(docs_)->path(), link) << "no temporary link is left";
}

struct RefusedCase {
    const char* name;
    const char* link;    // below the documents folder ("" for none)
    const char* target;  // below the samples folder
};

class UtilitiesServerRefuses : public UtilitiesServer, public ::testing::WithParamInterface<RefusedCase> {};

// A refusal is a thrown E_FAIL with a text. The entries of the whole home are compared before and
// after, which also catches a link made outside the documents folder.
TEST_P(UtilitiesServerRefuses, AndWritesNothing)
{
    const RefusedCase& c = GetParam();
    // An empty link must stay empty; with the documents folder put in front it would become the
    // path of that folder.
    std::string link = std::string(c.link).empty() ? std::string() : docs_ + c.link;
    std::string target = samples_ + c.target;
    // Written before the list is taken: the case with a file as target needs it, and it must not
    // count as a change.
    testsupport::WriteFile(samples_ + "/plain.txt", "a file");
    const auto before = Entries();
    try {
        CreateShortcut(link, target);
        ADD_FAILURE() << c.name << ": accepted";
    } catch (const TXAuto& e) {
        EXPECT_EQ(e.Code(), E_FAIL) << c.name;
        EXPECT_NE(std::string(e.what()), "") << c.name;
    }
    EXPECT_EQ(Entries(), before) << c.name;
}

// From docs, "\..\escaped.lnk" would land in the home. In the second case "Sample .." is an
// ordinary folder name, and the two ".." after it climb back to docs and on to the home. A dot
// folder is refused although it stays inside. The target "\..\.." leads from install/Samples to
// the home, a real folder, so it is refused for climbing and not for being missing.
INSTANTIATE_TEST_SUITE_P(
    Paths, UtilitiesServerRefuses,
    ::testing::Values(RefusedCase{"a name climbing out", "\\..\\escaped.lnk", ""},
                      RefusedCase{"a name with a folder climbing out", "\\Sample ..\\..\\..\\escaped.lnk", ""},
                      RefusedCase{"a slash name climbing out", "/../escaped.lnk", ""},
                      RefusedCase{"a dot folder", "\\.\\here.lnk", ""},
                      RefusedCase{"no name", "\\", ""},
                      RefusedCase{"no link path", "", ""},
                      RefusedCase{"a missing folder of the link", "\\KavexDesigner Sample Stocks\\Old.lnk", ""},
                      RefusedCase{"a target climbing out", "\\up.lnk", "\\..\\.."},
                      RefusedCase{"a missing target", "\\missing.lnk", "\\Graphics"},
                      RefusedCase{"a file as target", "\\file.lnk", "\\plain.txt"}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest allows letters, digits and underscores in these names, so "no name" becomes
        // no_name. The cast is needed because isalnum is undefined for negative values other than
        // EOF.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// A link may be replaced, but a file or a folder standing at that path belongs to the user and
// stays.
TEST_F(UtilitiesServer, WhatAlreadyStandsAtTheLinkPathIsKept)
{
    testsupport::WriteFile(docs_ + "/Standard Stocks.lnk", "the user's own file");
    fs::create_directories(docs_ + "/Folder.lnk/inside");
    EXPECT_THROW(CreateShortcut(docs_ + "\\Standard Stocks.lnk", samples_), TXAuto);
    EXPECT_THROW(CreateShortcut(docs_ + "\\Folder.lnk", samples_), TXAuto);
    EXPECT_FALSE(fs::is_symlink(docs_ + "/Standard Stocks.lnk"));
    EXPECT_EQ(testsupport::ReadFile(docs_ + "/Standard Stocks.lnk"), "the user's own file");
    EXPECT_TRUE(fs::is_directory(docs_ + "/Folder.lnk/inside"));
    std::string error;
    // Called directly, the function returns false with a text where the server throws.
    EXPECT_FALSE(CreateFolderShortcut(docs_ + "/Standard Stocks.lnk", samples_, &error));
    EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
}

TEST_F(UtilitiesServer, UnknownMembersAndBadArgumentsAreErrors)
{
    TAutoProxy proxy;
    proxy.Bind(UtilitiesProgId);
    TAutoValue text = Text(docs_ + "\\x.lnk"), number = TAutoValue::FromI4(1);
    struct Case {
        int dispid;
        std::vector<TAutoValue*> args;
        HRESULT code;
    };
    // The second call has 2 arguments in place of 7. The third has a number where the link path
    // belongs, and the fourth a text as the fifth argument, where CreateShortcut passes 1.
    const std::vector<Case> cases = {
        {2, {}, DISP_E_MEMBERNOTFOUND},
        {1, {&text, &text}, DISP_E_BADPARAMCOUNT},
        {1, {&number, &text, &text, &text, &number, &text, &number}, DISP_E_TYPEMISMATCH},
        {1, {&text, &text, &text, &text, &text, &text, &number}, DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        try {
            proxy.Invoke(c.dispid, DISPATCH_METHOD, c.args);
            ADD_FAILURE() << "accepted a call of " << c.dispid << " with " << c.args.size() << " arguments";
        } catch (const TXAuto& e) {
            EXPECT_EQ(e.Code(), c.code);
        }
    }
    EXPECT_FALSE(fs::exists(docs_ + "/x.lnk"));
}

TEST_F(UtilitiesServer, WithoutRegistrationBindingFails)
{
    // TearDown unregisters once more, so a repeated call has to be harmless.
    UnregisterUtilitiesServer();
    TAutoProxy proxy;
    EXPECT_THROW(proxy.Bind(UtilitiesProgId), TXAuto);
}

} // namespace

}  // namespace l_util_server_test
