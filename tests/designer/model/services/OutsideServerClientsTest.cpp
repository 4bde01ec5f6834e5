// The proxies of the outside servers against a recording server: dispatch
// identifiers, call kinds and argument order; answers of the wrong type; and
// the rich-text edit, clip-art button and binding roads that use them.
#include "designer/model/automation/ITarnwick.h"
#include "designer/model/automation/RichTextEditorServer.h"
#include "designer/model/services/TIApplicationProxy.h"
#include "designer/model/services/TIClipArtBrowserProxy.h"
#include "designer/model/services/TIRichEditorProxy.h"
#include "designer/model/services/TIUtilitiesProxy.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/ShowHelp.h"
#include "platform/win/registry/Registry.h"

#include "tests/designer/RecordingServer.h"
#include "tests/designer/MessageRecorder.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace outside_server_clients_test {

namespace {

using testsupport::TRecordedCall;
using testsupport::TRecordingClass;

// One call through a proxy and the record it must leave at the server. Both table tests walk the
// same rows, so a new row is checked for the form of its call and, when it asks for a result, for
// refusing an answer of the wrong type.
struct ProxyCase {
    const char* name;
    const char* progId;
    // Binds a proxy of the class to progId and makes one call.
    std::function<void()> call;
    // resultWanted also decides whether RefuseAnAnswerOfTheWrongType uses the row.
    TRecordedCall expected;
};

// The arguments are written as type and value with bars between them, and an & marks one passed by
// reference. An empty text leaves the blank after BStr. The same value can travel under different
// types: 1031 goes as I2 to the rich-text editor but as I4 to the clip-art browser and the form
// converter.
const ProxyCase kProxyCases[] = {
    {"rich text Initialize", RichTextEditorProgId,
     [] {
         TIRichEditorProxy p;
         p.Bind(RichTextEditorProgId);
         p.Initialize(6, 1031, "help.chm");
     },
     {1, DISPATCH_METHOD, true, "I2 6|I2 1031|BStr help.chm"}},
    {"rich text EditText", RichTextEditorProgId,
     [] {
         TIRichEditorProxy p;
         p.Bind(RichTextEditorProgId);
         // EditText takes the text by reference, which the &BStr in the expected record shows, so
         // a variable is needed here.
         std::string rtf = "{\\rtf1 a}";
         p.EditText(77, "", rtf);
     },
     {2, DISPATCH_METHOD, true, "I4 77|BStr |&BStr {\\rtf1 a}"}},
    {"clip art Initialize", ClipArtBrowserProgId,
     [] {
         TIClipArtBrowserProxy p;
         p.Bind(ClipArtBrowserProgId);
         // The language comes before the level here; the other two Initialize calls take them the
         // other way round.
         p.Initialize(1031, 6, "C:\\Kavex\\ClipArt");
     },
     {1, DISPATCH_METHOD, true, "I4 1031|I4 6|BStr C:\\Kavex\\ClipArt"}},
    {"clip art Browse", ClipArtBrowserProgId,
     [] {
         TIClipArtBrowserProxy p;
         p.Bind(ClipArtBrowserProgId);
         std::string file;
         p.Browse(5, file);
     },
     {2, DISPATCH_METHOD, true, "I4 5|&BStr "}},
    {"form converter Initialize", FormConverterProgId,
     [] {
         TIApplicationProxy p;
         p.Bind(FormConverterProgId);
         p.Initialize(6, 1031, "");
     },
     {1, DISPATCH_METHOD, true, "I4 6|I4 1031|BStr "}},
    {"form converter GetText", FormConverterProgId,
     [] {
         TIApplicationProxy p;
         p.Bind(FormConverterProgId);
         // The text that comes back is dropped, because the row is about the call being a property
         // read without arguments.
         p.GetText();
     },
     {3, DISPATCH_PROPERTYGET, true, ""}},
    {"utilities CreateShortcut", UtilitiesServerProgId,
     [] {
         TIUtilitiesProxy p;
         p.Bind(UtilitiesServerProgId);
         // This is the one row that asks for no result, so resultWanted is false.
         p.CreateShortcut("C:\\L\\Samples.lnk", "C:\\K\\Samples", "", "C:\\K\\Samples", 1, "", 0);
     },
     {1, DISPATCH_METHOD, false, "BStr C:\\L\\Samples.lnk|BStr C:\\K\\Samples|BStr |BStr C:\\K\\Samples|I4 1|BStr |I4 0"}},
};

// Each server answers what its operation declares (a text for GetText, a
// 16-bit or 32-bit number for the others).
TAutoValue FittingAnswer(const ProxyCase& c)
{
    // GetText is the only property read in the table, so the call kind is enough to tell the text
    // answer from the numbers. One 16-bit 1 has to suit the members that declare 32 bits as well.
    if (c.expected.kind == DISPATCH_PROPERTYGET)
        return TAutoValue::FromBStr(u"text");
    return TAutoValue::FromI2(1);
}

TEST(OutsideServerProxies, CallTheirMembersByIdentifierKindAndArgumentOrder)
{
    for (const ProxyCase& c : kProxyCases) {
        // The server must be there before c.call() binds by progId. A new one for each row starts
        // with no calls, so the count of 1 below belongs to this row alone.
        TRecordingClass server(c.progId);
        server.Server->Answer = FittingAnswer(c);
        ASSERT_NO_THROW(c.call()) << c.name;
        // This has to stop the test when it fails, since Calls[0] is read next.
        ASSERT_EQ(server.Server->Calls.size(), 1u) << c.name;
        const TRecordedCall& got = server.Server->Calls[0];
        EXPECT_EQ(got.dispid, c.expected.dispid) << c.name;
        EXPECT_EQ(got.kind, c.expected.kind) << c.name;
        EXPECT_EQ(got.resultWanted, c.expected.resultWanted) << c.name;
        EXPECT_EQ(got.args, c.expected.args) << c.name;
    }
}

TEST(OutsideServerProxies, RefuseAnAnswerOfTheWrongType)
{
    for (const ProxyCase& c : kProxyCases) {
        if (!c.expected.resultWanted)
            continue;  // a method without result takes any answer
        TRecordingClass server(c.progId);
        // A number where a text is declared, a text where a number is.
        server.Server->Answer =
            c.expected.kind == DISPATCH_PROPERTYGET ? TAutoValue::FromI4(3) : TAutoValue::FromBStr(u"3");
        // The text "3" could be read as a number, so the throw shows that the type of the answer
        // is judged and not whether it could be converted.
        EXPECT_ANY_THROW(c.call()) << c.name;
    }
    // A 32-bit answer that does not fit the declared 16 bits.
    TRecordingClass server(RichTextEditorProgId);
    // 70000 is above 32767, the largest signed 16-bit number. Merely cut to 16 bits it would come
    // out as 4464 and look like a proper answer, so the proxy has to raise instead.
    server.Server->Answer = TAutoValue::FromI4(70000);
    TIRichEditorProxy p;
    p.Bind(RichTextEditorProgId);
    EXPECT_THROW(p.Initialize(6, 1031, ""), TXAuto);
}

// No Bind comes before these calls, so the error has to be raised whether or not a server is
// registered.
TEST(OutsideServerProxies, UnboundProxiesRaiseTheAutomationError)
{
    TIRichEditorProxy rich;
    TIClipArtBrowserProxy clip;
    TIUtilitiesProxy utilities;
    std::string text;
    EXPECT_THROW(rich.Initialize(6, 1031, ""), TXAuto);
    EXPECT_THROW(clip.Browse(0, text), TXAuto);
    EXPECT_THROW(utilities.CreateShortcut("a", "b", "", "b", 1, "", 0), TXAuto);
}

// ---------------------------------------------------------------- rich text

class RichTextEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The binding test below reads this log back, so it has to lie in the test's own home.
        RunLogFileName = testsupport::HomePath("LUMORUN.LOG");
        // The function looks at edit on each request, so a test may set edit after SetUp. While
        // edit is empty the && answers false, which declines; calling an empty std::function would
        // throw instead.
        RegisterRichTextEditorServer([this](HWND owner, std::string& rtf) { return edit && edit(owner, rtf); });
    }
    void TearDown() override
    {
        // The function registered in SetUp holds this, so it must be out of use before the fixture
        // goes. WithoutTheServerLogsTheBindingAndRaises has already unregistered by then, so a
        // second call has to be accepted.
        UnregisterRichTextEditorServer();
        // An empty name switches the run log off for the tests that follow.
        RunLogFileName.clear();
    }
    // What the server's edit does (empty: declines).
    TRichTextEditFunction edit;
};

// The user's answer in the dialog, and what the edit leaves.
struct RichCase {
    const char* name;
    const char* before;
    // What the edit returns. It writes its new text in either case.
    bool accept;
    bool expectedResult;
    const char* expectedText;
};

// The edit overwrites the text even when it declines, so the declined rows prove that
// EditRichTextExternally throws that text away instead of relying on the dialog to leave it alone.
TEST_F(RichTextEdit, RunsTheInstalledDialogAndKeepsTheTextWhenDeclined)
{
    const RichCase cases[] = {
        {"accepted", "{\\rtf1 old}", true, true, "{\\rtf1 new}"},
        {"declined for a new, empty object", "", false, false, ""},
        // A declined edit of an object with text leaves the text as it was.
        {"declined for an object with text", "{\\rtf1 old}", false, false, "{\\rtf1 old}"},
    };
    for (const RichCase& c : cases) {
        HWND seenOwner = nullptr;
        std::string seenText;
        // The function refers to variables of this pass. They are gone once the loop ends, so no
        // edit may be asked for after it.
        edit = [&](HWND owner, std::string& rtf) {
            seenOwner = owner;
            seenText = rtf;
            rtf = "{\\rtf1 new}";
            return c.accept;
        };
        std::string rtf = c.before;
        // The window handle travels to the server as a number and must reach the edit unchanged,
        // which seenOwner checks.
        EXPECT_EQ(EditRichTextExternally(LongToHwnd(4711), rtf), c.expectedResult) << c.name;
        EXPECT_EQ(rtf, c.expectedText) << c.name;
        EXPECT_EQ(seenOwner, LongToHwnd(4711)) << c.name;
        EXPECT_EQ(seenText, c.before) << c.name;
    }
}

TEST_F(RichTextEdit, AServerThatGivesBackTheTextUnchangedWithZeroChangesNothing)
{
    // The server answers 0 and writes a text of its own through the
    // reference: the object's text stays.
    TRecordingClass server(RichTextEditorProgId);
    // The recording server answers under the same progId as the one from SetUp and has to be the
    // one bound here; the two recorded calls below confirm it.
    server.Server->Answer = TAutoValue::FromI2(0);
    server.Server->WriteBack = true;
    server.Server->WrittenText = u"{\\rtf1 from the server}";
    std::string rtf = "{\\rtf1 mine}";
    EXPECT_FALSE(EditRichTextExternally(nullptr, rtf));
    EXPECT_EQ(rtf, "{\\rtf1 mine}");
    // Initialize with level 6, the language and the help file, then EditText.
    ASSERT_EQ(server.Server->Calls.size(), 2u);
    EXPECT_EQ(server.Server->Calls[0].args,
              "I2 6|I2 " + std::to_string(CurrentLanguageId) + "|BStr " + std::string(HtmlHelpFileName));
    EXPECT_EQ(server.Server->Calls[1].dispid, 2);
}

TEST_F(RichTextEdit, WithoutTheServerLogsTheBindingAndRaises)
{
    // SetUp registered the server, so it has to be taken away for the binding to fail.
    UnregisterRichTextEditorServer();
    std::string rtf = "{\\rtf1 mine}";
    EXPECT_THROW(EditRichTextExternally(nullptr, rtf), TXAutomation);
    EXPECT_EQ(rtf, "{\\rtf1 mine}");
    // The search ends at the colon, so the reason that follows it in the log is left open.
    EXPECT_NE(testsupport::ReadFile(RunLogFileName).find(".....Bind error for lRichEdit5.RichTextEditor: "),
              std::string::npos);
}

TEST_F(RichTextEdit, TheServerRefusesArgumentsOfTheWrongKind)
{
    TIRichEditorProxy p;
    p.Bind(RichTextEditorProgId);
    // Number and order suit EditText, which is identifier 2. Only the last value is wrong, because
    // it is passed by value where the member needs a reference. Invoke is called directly since
    // EditText itself passes a reference.
    TAutoValue owner = TAutoValue::FromI4(1), text = TAutoValue::FromBStr(u""),
               notByRef = TAutoValue::FromBStr(u"{\\rtf1}");
    EXPECT_THROW(p.Invoke(2, DISPATCH_METHOD, {&owner, &text, &notByRef}), TXAuto);
    EXPECT_THROW(p.Invoke(2, DISPATCH_METHOD, {&owner, &text}), TXAuto);
    EXPECT_THROW(p.Invoke(3, DISPATCH_PROPERTYPUT, {&owner}), TXAuto);
    // Without an installed dialog every edit is declined.
    std::string rtf = "x";
    // This test never sets edit, so the function from SetUp answers false, which arrives here as
    // 0.
    EXPECT_EQ(p.EditText(1, "", rtf), 0);
    EXPECT_EQ(rtf, "x");
}

// ---------------------------------------------------------------- clip art

class ClipArt : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLogFileName = testsupport::HomePath("LUMORUN.LOG");
        install_ = testsupport::HomePath("install");
        TRegistryKey key;
        // BrowseClipArt takes the clip-art folder from this key: with DESTINATION set to install_,
        // the server is handed install_\ClipArt.
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, "Software\\KavexTechnologies\\KavexDesigner\\2.0", KEY_ALL_ACCESS),
                  ERROR_SUCCESS);
        ASSERT_EQ(key.SetString("DESTINATION", install_), ERROR_SUCCESS);
    }
    void TearDown() override { RunLogFileName.clear(); }
    // BrowseClipArt looks for this file before it turns to the server, so each test that wants to
    // reach the browser or its binding calls this first.
    void AddIndexFile() { testsupport::WriteFile(install_ + "/ClipArt/lclipart.def", "[ClipArt]\n"); }

    std::string install_;
};

TEST_F(ClipArt, WithoutTheIndexFileShowsTheMessageAndCallsNothing)
{
    testsupport::TMessageRecorder messages;
    // The server is present here, so the empty call list at the end shows that the browser was not
    // asked, rather than not found.
    TRecordingClass server(ClipArtBrowserProgId);
    std::string file = "kept";
    EXPECT_FALSE(BrowseClipArt(nullptr, file));
    EXPECT_EQ(file, "kept");
    // Shown[0] is read next, so anything but exactly one message has to stop the test here.
    ASSERT_EQ(messages.Numbers(), std::vector<int>{9037});
    EXPECT_EQ(messages.Shown[0].codes, std::vector<std::string>{"9044 ProductName=KavexDesigner"});
    EXPECT_TRUE(server.Server->Calls.empty());
}

TEST_F(ClipArt, ThePictureChosenInTheBrowserIsTaken)
{
    AddIndexFile();
    TRecordingClass server(ClipArtBrowserProgId);
    server.Server->Answer = TAutoValue::FromI4(1);
    server.Server->WriteBack = true;
    server.Server->WrittenText = u"C:\\Kavex\\ClipArt\\bird.bmp";
    std::string file;
    EXPECT_TRUE(BrowseClipArt(LongToHwnd(9), file));
    EXPECT_EQ(file, "C:\\Kavex\\ClipArt\\bird.bmp");
    ASSERT_EQ(server.Server->Calls.size(), 2u);
    // The language first, then the level, then the clip-art folder.
    EXPECT_EQ(server.Server->Calls[0].args,
              "I4 " + std::to_string(CurrentLanguageId) + "|I4 6|BStr " + install_ + "\\ClipArt");
    // The owner 9 goes as a 32-bit number, and the file goes by reference with its starting value,
    // which is empty.
    EXPECT_EQ(server.Server->Calls[1].args, "I4 9|&BStr ");

    // Nothing chosen: the caller's file stays.
    server.Server->Answer = TAutoValue::FromI4(0);
    file = "kept";
    // WriteBack is still on, so the server writes bird.bmp through the reference again. The answer
    // 0 alone must keep it from the caller's file.
    EXPECT_FALSE(BrowseClipArt(nullptr, file));
    EXPECT_EQ(file, "kept");
}

TEST_F(ClipArt, WithoutTheServerLogsTheBindingAndRaises)
{
    // Without the index file the call would end with the message and never come to the binding.
    AddIndexFile();
    std::string file;
    // The exception is caught by hand because its text is checked too: it has to name the server
    // that could not be bound.
    try {
        BrowseClipArt(nullptr, file);
        FAIL() << "no exception";
    } catch (const TXAutomation& e) {
        EXPECT_NE(std::string(e.what()).find(ClipArtBrowserProgId), std::string::npos) << e.what();
    }
    EXPECT_NE(testsupport::ReadFile(RunLogFileName).find(".....Bind error for LClipart5.ClipArtBrowser: "),
              std::string::npos);
}

} // namespace

}  // namespace outside_server_clients_test
