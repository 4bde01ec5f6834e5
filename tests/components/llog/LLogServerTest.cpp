/*
 * Tests a message service that is called through numbered automation methods, from its parts up to
 * the whole. A catalogue gives each message number its buttons and default answer,
 * ComposeLLogMessage puts values into the texts, and the server joins both and shows a message box
 * or fills a silent object. The first two are tested directly. The server tests share a fixture
 * that registers the servers before binding to them, and whose hook records the boxes and presses
 * a chosen button.
 */
#include "components/llog/LLogServer.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace l_log_server_test {

namespace {

// ---------------------------------------------------------------- catalogue

struct CatalogueCase {
    // One catalogue line and what message 7 looks like after it is parsed. The last field says
    // whether the line is recorded as a problem.
    const char* line;
    UINT type;
    int defaultAnswer;
    bool problem;
};

class CatalogueLine : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(CatalogueLine, GivesButtonsAndDefaultAnswer)
{
    const CatalogueCase& c = GetParam();
    TLLogCatalogue cat;
    cat.Parse(c.line);
    // Number 7 is looked up for every line, even one that does not define it, because a message
    // without an entry still has to get buttons.
    TLLogCatalogue::TButtons b = cat.Find(7);
    EXPECT_EQ(b.type, c.type);
    EXPECT_EQ(b.defaultAnswer, c.defaultAnswer);
    EXPECT_EQ(cat.Problems().size(), c.problem ? 1u : 0u);
}

// A line is a number, the buttons and, after a comma, the default answer. Blanks at the ends,
// letter case and a trailing CR do not matter. Without a default the first button counts, so YESNO
// answers yes. The default must be one of the line's own buttons, which makes YESNO,OK faulty, and
// the number has to fit its type. A line starting with a semicolon is a comment and no problem.
INSTANTIATE_TEST_SUITE_P(
    Lines, CatalogueLine,
    ::testing::Values(CatalogueCase{"7=OK", MB_OK, LLOG_ANSWER_OK, false},
                      CatalogueCase{" 7 = okcancel ", MB_OKCANCEL, LLOG_ANSWER_OK, false},
                      CatalogueCase{"7=YESNO", MB_YESNO, LLOG_ANSWER_YES, false},
                      CatalogueCase{"7=YesNo, no\r", MB_YESNO, LLOG_ANSWER_NO, false},
                      CatalogueCase{"7=YESNOCANCEL,CANCEL", MB_YESNOCANCEL, LLOG_ANSWER_CANCEL, false},
                      CatalogueCase{"; 7=YESNO", MB_OK, LLOG_ANSWER_OK, false},
                      // Faulty lines are skipped: the message keeps OK.
                      CatalogueCase{"7=MAYBE", MB_OK, LLOG_ANSWER_OK, true},
                      CatalogueCase{"7=YESNO,OK", MB_OK, LLOG_ANSWER_OK, true},
                      CatalogueCase{"seven=YESNO", MB_OK, LLOG_ANSWER_OK, true},
                      CatalogueCase{"99999999999=YESNO", MB_OK, LLOG_ANSWER_OK, true}));

// A message of success is shown under the information icon, any other OK
// message under the warning icon.
TEST(LLogCatalogue, InfoIsOkUnderTheInformationIcon)
{
    TLLogCatalogue cat;
    cat.Parse("7=info\n8=OK\n");
    EXPECT_TRUE(cat.Problems().empty());
    EXPECT_EQ(cat.Find(7).type, MB_OK);
    EXPECT_TRUE(cat.Find(7).information);
    EXPECT_FALSE(cat.Find(8).information);
    // The program's catalogue lists the printer installed as a success.
    TLLogCatalogue shipped;
    // The folder is a string literal from the build, joined to the path at compile time, so the
    // test reads the catalogue in the source tree.
    ASSERT_TRUE(shipped.Load(KAVEX_SOURCE_DIR "/resources/lang/MSGCAT.txt"));
    EXPECT_TRUE(shipped.Find(1613).information);
}

TEST(LLogCatalogue, MissingFileLeavesEveryMessageWithOk)
{
    TLLogCatalogue cat;
    // Load reports the missing file by its result and does not throw. The catalogue stays usable,
    // so messages can still be shown.
    EXPECT_FALSE(cat.Load(testsupport::HomePath("none/MSGCAT.txt")));
    EXPECT_EQ(cat.Find(6505).type, MB_OK);
}

// ---------------------------------------------------------------- the server

TLLogSettings Settings(const std::string& catalogue = std::string())
{
    // Static, because the lambda below uses it without a capture and is called long after this
    // function has returned.
    static const std::map<int32_t, std::string> texts{
        {100, "Cannot open %s."}, {101, "Delete it?"}, {1095, "Variable:"}, {15004, "Wrong length:"}};
    TLLogSettings s;
    // False means there is no text for the number. The server then makes up a line with the number
    // itself, such as "Message 999." or "Error 777.".
    s.text = [](int32_t n, std::string* utf8) {
        auto it = texts.find(n);
        if (it == texts.end())
            return false;
        *utf8 = it->second;
        return true;
    };
    s.catalogueFile = catalogue;
    return s;
}

class LLogServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string cat = testsupport::HomePath("lang/MSGCAT.txt");
        // Message 100 has a text but no line here, so it gets the plain OK. Message 101 has No as
        // its default although Yes is its first button, which lets the tests tell the two apart.
        testsupport::WriteFile(cat, "101=YESNOCANCEL,NO\n102=OKCANCEL\n");
        // Registration makes the object names known, so it has to come before Bind.
        RegisterLLogServers(Settings(cat));
        handler.Bind("LLog5.ErrorHandler");
        // Answers with the value reply has at the time of the call, so a test can choose the
        // button after SetUp.
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            boxes.push_back(r);
            return reply;
        });
    }
    void TearDown() override
    {
        // The hook points to this fixture, so it has to be removed before the fixture is
        // destroyed.
        SetMessageBoxHook(nullptr);
        UnregisterLLogServers();
    }

    // Calls ShowMessage and answers what the server wrote into the answer.
    int32_t Show(int32_t number, const std::u16string& parameter, const std::u16string& details,
                 std::shared_ptr<TAutoObject> silent = nullptr)
    {
        // Arguments are passed by address and in a fixed order, with each type as the server
        // expects it. The answer goes in as 0 and comes back through the last pointer, not as the
        // result of Invoke.
        TAutoValue owner = TAutoValue::FromI4(0);
        TAutoValue num = TAutoValue::FromI4(number);
        TAutoValue par = TAutoValue::FromBStr(parameter);
        TAutoValue det = TAutoValue::FromBStr(details);
        TAutoValue sil = TAutoValue::FromDispatch(silent);
        TAutoValue second = TAutoValue::FromDispatch(nullptr);
        TAutoValue answer = TAutoValue::FromI4(0);
        handler.Invoke(203, DISPATCH_METHOD, {&owner, &num, &par, &det, &sil, &second, &answer});
        return answer.i4;
    }
    // Queues a code with its text for the next message. The code number selects a text of its own,
    // and the given text follows it or fills its places.
    void AddCode(int32_t code, const std::u16string& text)
    {
        TAutoValue c = TAutoValue::FromI4(code);
        TAutoValue t = TAutoValue::FromBStr(text);
        handler.Invoke(205, DISPATCH_METHOD, {&c, &t});
    }

    TAutoProxy handler;
    std::vector<TMessageBoxRecord> boxes;
    int reply = IDOK;
};

TEST_F(LLogServerTest, ShowsTextWithParameterDetailsAndCodeParagraphs)
{
    // The three codes cover a known text with details, a known text without any, and a number
    // without a text, which appears as "Error 777." before its details.
    AddCode(1095, u"Name: 'Price'");
    AddCode(15004, u"");
    AddCode(777, u"x");
    EXPECT_EQ(Show(100, u"a.lbl", u"The library said no."), LLOG_ANSWER_OK);
    ASSERT_EQ(boxes.size(), 1u);
    // A blank line separates the message from its details. The codes follow in the order they were
    // added, each part on a line of its own, and an empty detail leaves no empty line.
    EXPECT_EQ(boxes[0].text, u"Cannot open a.lbl.\n\nThe library said no.\nVariable:\nName: 'Price'\nWrong length:\n"
                             u"Error 777.\nx");
    EXPECT_EQ(boxes[0].caption, u"KavexDesigner");
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_OK);

    // The codes went with that message: the next one has none.
    Show(100, u"b.lbl", u"");
    EXPECT_EQ(boxes[1].text, u"Cannot open b.lbl.");
}

TEST_F(LLogServerTest, ResetForgetsTheCodesAdded)
{
    AddCode(1095, u"V");
    handler.Invoke(204, DISPATCH_METHOD);
    // Number 999 has no text, so the box shows only the substitute line. Had the reset failed, the
    // paragraph of code 1095 would follow it.
    Show(999, u"", u"");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Message 999.");
}

TEST_F(LLogServerTest, ParameterWithoutPlaceFollowsTheText)
{
    Show(101, u"LabelName=a.lbl", u"");
    // The text has nowhere to put a value, so the parameter is shown whole, with its key. The
    // checked access fails the test cleanly if no box appeared.
    EXPECT_EQ(boxes.at(0).text, u"Delete it?\nLabelName=a.lbl");
}

// ---------------------------------------------------------------- places

// How a message's text and its codes' texts take the values they are given.
struct PlacesCase {
    // Printed when a case fails, and says which rule the case stands for.
    const char* name;
    const char16_t* text;       // the message's text
    const char16_t* parameter;
    const char16_t* details;
    const char16_t* codeText;   // the text of code 7, when not null
    const char16_t* codeDetail;
    const char16_t* shownText;
    // Holds the details that remain after filling the message, and the paragraphs of the codes.
    const char16_t* shownDetails;
};

class LLogPlaces : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(LLogPlaces, FillTheTextsWithTheirValues)
{
    const PlacesCase& c = GetParam();
    TLLogSettings s;
    s.text = [&](int32_t n, std::string* utf8) {
        // Number 1 is the message and 7 the one code. Any other number, or a case without a code
        // text, has no text.
        const char16_t* text = n == 1 ? c.text : n == 7 ? c.codeText : nullptr;
        if (text)
            *utf8 = WideToUtf8(text);
        return text != nullptr;
    };
    std::vector<std::pair<int32_t, std::u16string>> codes;
    if (c.codeText)
        codes.push_back({7, c.codeDetail});
    // Called directly, without server, catalogue or box, so only the composing of the texts is
    // tested.
    const TLLogMessage m = ComposeLLogMessage(s, 1, c.parameter, c.details, codes);
    EXPECT_EQ(m.text, c.shownText) << c.name;
    EXPECT_EQ(m.details, c.shownDetails) << c.name;
}

// Values come as lines of key=value. Printf places take them by position and ignore the keys:
// "%s%d characters, %s" with the values "up to ", 18 and digits gives "up to 18 characters,
// digits". Named places look up their key, so "{B} of {A}" with A=x and B=y gives "y of x".
// Details are dropped once all their values have been used in the message. If one is left over, as
// M=b is, they stay complete, including the value already used.
INSTANTIATE_TEST_SUITE_P(
    Texts, LLogPlaces,
    ::testing::Values(
        PlacesCase{"printf places take the values in order", u"Open %s (%d)?", u"A=a.lbl\r\nB=2", u"", nullptr, u"",
                   u"Open a.lbl (2)?", u""},
        PlacesCase{"named places take their keys, in any order", u"{B} of {A}", u"A=x\nB=y", u"", nullptr, u"",
                   u"y of x", u""},
        PlacesCase{"key letter case does not matter", u"[{name}]", u"NAME=v", u"", nullptr, u"", u"[v]", u""},
        PlacesCase{"a plain parameter fills a named place", u"Cannot open {LabelName}.", u"c:\\a=b.lbl", u"",
                   nullptr, u"", u"Cannot open c:\\a=b.lbl.", u""},
        PlacesCase{"a value with = keeps all after the first", u"{V}", u"V=a=b", u"", nullptr, u"", u"a=b", u""},
        PlacesCase{"a missing value leaves the place empty, without its blank", u"The value {V} is bad.", u"W=1",
                   u"", nullptr, u"", u"The value is bad.", u""},
        PlacesCase{"%% is a percent sign", u"100%% of %s", u"x", u"", nullptr, u"", u"100% of x", u""},
        PlacesCase{"a text without places is followed by its parameter", u"Gone.", u"Name=a", u"", nullptr, u"",
                   u"Gone.\nName=a", u""},
        PlacesCase{"keyed details fill the message and are not repeated", u"Locked: {L}.", u"", u"L=a, b", nullptr,
                   u"", u"Locked: a, b.", u""},
        PlacesCase{"details with a value left over stay", u"Locked: {L}.", u"", u"L=a\r\nM=b", nullptr, u"",
                   u"Locked: a.", u"L=a\r\nM=b"},
        PlacesCase{"plain details fill nothing", u"Failed {X}.", u"", u"The library said no.", nullptr, u"",
                   u"Failed.", u"The library said no."},
        PlacesCase{"a code text takes its own values", u"Bad.", u"", u"", u"%s%d characters, %s",
                   u"MaxLen=up to \r\nLength=18\r\nCharacters=digits", u"Bad.", u"up to 18 characters, digits"},
        PlacesCase{"a code text without places is followed by its text", u"Bad.", u"", u"", u"Variable:",
                   u"Name=V", u"Bad.", u"Variable:\nName=V"},
        PlacesCase{"without parameter or details the codes' values fill the message", u"{F} refuses {C}.", u"",
                   u"", u"{F} refuses {C}.", u"F=Numeric\r\nC=1A", u"Numeric refuses 1A.", u""},
        PlacesCase{"a code paragraph that differs from the message stays", u"Bad {C}.", u"", u"",
                   u"The contents {C}.", u"C=1A", u"Bad 1A.", u"The contents 1A."},
        PlacesCase{"a parameter repeating the text is not added", u"Out of memory.", u"Out of memory.", u"",
                   nullptr, u"", u"Out of memory.", u""},
        PlacesCase{"an unknown conversion stays as it is", u"50% off %x", u"v", u"", nullptr, u"",
                   u"50% off %x\nv", u""}));

// The message shown, the button the hook presses, and the answer code expected from the server.
// The numbers refer to the catalogue written in the fixture's SetUp.
struct AnswerCase {
    int32_t number;
    int button;
    int32_t answer;
};

class LLogAnswer : public LLogServerTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(LLogAnswer, ButtonPressedBecomesAnswerCode)
{
    const AnswerCase& c = GetParam();
    // Has to be set before Show, as the hook reads it while the box is open.
    reply = c.button;
    EXPECT_EQ(Show(c.number, u"", u""), c.answer);
}

INSTANTIATE_TEST_SUITE_P(Buttons, LLogAnswer,
                         ::testing::Values(AnswerCase{100, IDOK, LLOG_ANSWER_OK},
                                           AnswerCase{101, IDYES, LLOG_ANSWER_YES},
                                           AnswerCase{101, IDNO, LLOG_ANSWER_NO},
                                           AnswerCase{101, IDCANCEL, LLOG_ANSWER_CANCEL},
                                           // Not a button of the box: its default (No).
                                           AnswerCase{101, IDOK, LLOG_ANSWER_NO},
                                           AnswerCase{102, IDCANCEL, LLOG_ANSWER_CANCEL}));

TEST_F(LLogServerTest, DefaultButtonOfTheBoxIsTheCataloguesDefault)
{
    Show(101, u"", u"");
    ASSERT_EQ(boxes.size(), 1u);
    // The box type itself must carry the default, so that pressing Enter gives the same answer as
    // the catalogue. For message 101 that is the second button, No.
    EXPECT_EQ(MessageBoxDefaultAnswer(boxes[0].type), IDNO);
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONQUESTION);
}

TEST_F(LLogServerTest, SilentObjectReceivesTheMessageAndNothingIsShown)
{
    TAutoProxy silent;
    silent.Bind("LLog5.SilentError");
    AddCode(1095, u"V");
    // With nobody to ask, the answer is the catalogue's default for message 101.
    EXPECT_EQ(Show(101, u"p", u"one\r\ntwo", silent.Object()), LLOG_ANSWER_NO);
    EXPECT_TRUE(boxes.empty());

    EXPECT_EQ(silent.Invoke(201, DISPATCH_PROPERTYGET).i4, 101);
    // Starts empty and is overwritten through its address by the two calls that follow.
    TAutoValue text = TAutoValue::FromBStr(u"");
    TAutoValue one = TAutoValue::FromI4(1);
    silent.Invoke(206, DISPATCH_METHOD, {&text, &one});
    EXPECT_EQ(text.bstr, u"Delete it?\np");
    silent.Invoke(207, DISPATCH_METHOD, {&text, &one});
    // The code's paragraph is added to the details here too, and the CR LF inside the caller's
    // details is kept as it was.
    EXPECT_EQ(text.bstr, u"one\r\ntwo\nVariable:\nV");
}

TEST_F(LLogServerTest, WrongCallsFailAsAutomationErrors)
{
    // Runs a call and turns its exception into the error code. S_OK means that nothing was thrown,
    // so a call that wrongly succeeds fails the comparison.
    auto code = [](auto call) {
        try {
            call();
        } catch (const TXAuto& e) {
            return e.Code();
        }
        return S_OK;
    };
    EXPECT_EQ(code([&] { handler.Invoke(299, DISPATCH_METHOD); }), DISP_E_MEMBERNOTFOUND);
    // Method 204 takes no arguments, so even a null one is one too many.
    EXPECT_EQ(code([&] { handler.Invoke(204, DISPATCH_METHOD, {nullptr}); }), DISP_E_BADPARAMCOUNT);
    TAutoValue text = TAutoValue::FromBStr(u"x");
    TAutoValue notNumber = TAutoValue::FromBStr(u"y");
    // The code number belongs in first place, where a text is given here.
    EXPECT_EQ(code([&] { handler.Invoke(205, DISPATCH_METHOD, {&text, &notNumber}); }), DISP_E_TYPEMISMATCH);
    // The silent argument must be the server's own silent-error object.
    TAutoProxy other;
    other.Bind("LLog5.ErrorHandler");
    // The object is a valid one of this server but of the wrong kind. The call must fail before
    // anything is shown, which the empty list of boxes confirms.
    EXPECT_EQ(code([&] { Show(100, u"", u"", other.Object()); }), DISP_E_TYPEMISMATCH);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LLogServerTest, InitializeAndSetModeAnswerAsDocumented)
{
    TAutoValue level = TAutoValue::FromI4(6);
    TAutoValue lang = TAutoValue::FromI4(1);
    TAutoValue help = TAutoValue::FromBStr(u"/x/kdENG.chm");
    // Call numbers belong to the object they are used on: 201 is a method with three arguments
    // here, and a property on the silent object. It returns the number 0.
    EXPECT_EQ(handler.Invoke(201, DISPATCH_METHOD, {&level, &lang, &help}).i4, 0);
    TAutoValue mode = TAutoValue::FromI4(3);
    // Has no result at all, which is an empty value and not a 0.
    EXPECT_EQ(handler.Invoke(206, DISPATCH_METHOD, {&mode}).type, TAutoValue::Empty);
}

} // namespace

}  // namespace l_log_server_test
