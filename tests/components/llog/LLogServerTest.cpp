#include "components/llog/LLogServer.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- catalogue

struct CatalogueCase {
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
    TLLogCatalogue::TButtons b = cat.Find(7);
    EXPECT_EQ(b.type, c.type);
    EXPECT_EQ(b.defaultAnswer, c.defaultAnswer);
    EXPECT_EQ(cat.Problems().size(), c.problem ? 1u : 0u);
}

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

TEST(LLogCatalogue, MissingFileLeavesEveryMessageWithOk)
{
    TLLogCatalogue cat;
    EXPECT_FALSE(cat.Load(testsupport::HomePath("none/MSGCAT.txt")));
    EXPECT_EQ(cat.Find(6505).type, MB_OK);
}

// ---------------------------------------------------------------- the server

TLLogSettings Settings(const std::string& catalogue = std::string())
{
    static const std::map<int32_t, std::string> texts{
        {100, "Cannot open %s."}, {101, "Delete it?"}, {1095, "Variable:"}, {15004, "Wrong length:"}};
    TLLogSettings s;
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
        testsupport::WriteFile(cat, "101=YESNOCANCEL,NO\n102=OKCANCEL\n");
        RegisterLLogServers(Settings(cat));
        handler.Bind("LLog5.ErrorHandler");
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            boxes.push_back(r);
            return reply;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        UnregisterLLogServers();
    }

    // Calls ShowMessage and answers what the server wrote into the answer.
    int32_t Show(int32_t number, const std::u16string& parameter, const std::u16string& details,
                 std::shared_ptr<TAutoObject> silent = nullptr)
    {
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
    AddCode(1095, u"Name: 'Price'");
    AddCode(15004, u"");
    AddCode(777, u"x");
    EXPECT_EQ(Show(100, u"a.lbl", u"The library said no."), LLOG_ANSWER_OK);
    ASSERT_EQ(boxes.size(), 1u);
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
    Show(999, u"", u"");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Message 999.");
}

TEST_F(LLogServerTest, ParameterWithoutPlaceFollowsTheText)
{
    Show(101, u"LabelName=a.lbl", u"");
    EXPECT_EQ(boxes.at(0).text, u"Delete it?\nLabelName=a.lbl");
}

struct AnswerCase {
    int32_t number;
    int button;
    int32_t answer;
};

class LLogAnswer : public LLogServerTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(LLogAnswer, ButtonPressedBecomesAnswerCode)
{
    const AnswerCase& c = GetParam();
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
    EXPECT_EQ(MessageBoxDefaultAnswer(boxes[0].type), IDNO);
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONQUESTION);
}

TEST_F(LLogServerTest, SilentObjectReceivesTheMessageAndNothingIsShown)
{
    TAutoProxy silent;
    silent.Bind("LLog5.SilentError");
    AddCode(1095, u"V");
    EXPECT_EQ(Show(101, u"p", u"one\r\ntwo", silent.Object()), LLOG_ANSWER_NO);
    EXPECT_TRUE(boxes.empty());

    EXPECT_EQ(silent.Invoke(201, DISPATCH_PROPERTYGET).i4, 101);
    TAutoValue text = TAutoValue::FromBStr(u"");
    TAutoValue one = TAutoValue::FromI4(1);
    silent.Invoke(206, DISPATCH_METHOD, {&text, &one});
    EXPECT_EQ(text.bstr, u"Delete it?\np");
    silent.Invoke(207, DISPATCH_METHOD, {&text, &one});
    EXPECT_EQ(text.bstr, u"one\r\ntwo\nVariable:\nV");
}

TEST_F(LLogServerTest, WrongCallsFailAsAutomationErrors)
{
    auto code = [](auto call) {
        try {
            call();
        } catch (const TXAuto& e) {
            return e.Code();
        }
        return S_OK;
    };
    EXPECT_EQ(code([&] { handler.Invoke(299, DISPATCH_METHOD); }), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(code([&] { handler.Invoke(204, DISPATCH_METHOD, {nullptr}); }), DISP_E_BADPARAMCOUNT);
    TAutoValue text = TAutoValue::FromBStr(u"x");
    TAutoValue notNumber = TAutoValue::FromBStr(u"y");
    EXPECT_EQ(code([&] { handler.Invoke(205, DISPATCH_METHOD, {&text, &notNumber}); }), DISP_E_TYPEMISMATCH);
    // The silent argument must be the server's own silent-error object.
    TAutoProxy other;
    other.Bind("LLog5.ErrorHandler");
    EXPECT_EQ(code([&] { Show(100, u"", u"", other.Object()); }), DISP_E_TYPEMISMATCH);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LLogServerTest, InitializeAndSetModeAnswerAsDocumented)
{
    TAutoValue level = TAutoValue::FromI4(6);
    TAutoValue lang = TAutoValue::FromI4(1);
    TAutoValue help = TAutoValue::FromBStr(u"/x/kdENG.chm");
    EXPECT_EQ(handler.Invoke(201, DISPATCH_METHOD, {&level, &lang, &help}).i4, 0);
    TAutoValue mode = TAutoValue::FromI4(3);
    EXPECT_EQ(handler.Invoke(206, DISPATCH_METHOD, {&mode}).type, TAutoValue::Empty);
}

} // namespace
