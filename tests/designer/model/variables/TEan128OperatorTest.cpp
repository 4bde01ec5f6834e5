// The GS1-128 function: checks of single elements against the identifier
// table shipped in APPI.DEF (lengths, digits, check digits, dates), the data
// and human-readable texts with FNC1 markers and separators, groups of
// parts, the record of both kind codes and the references kept for pasting.
#include "designer/model/variables/TEan128Operator.h"

#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/variables/TAppID.h"
#include "tests/designer/VarTestSupport.h"
#include "tests/support/TestHome.h"

#include <cstring>
#include <string>
#include <vector>

namespace t_ean128_operator_test {

using namespace vartest;

namespace {

const std::string Fnc1(1, Gs1Fnc1Marker);

// The function refers to the label, and its checks use the shared identifier table, so SetUp loads
// the table before making the function and TearDown goes the other way: function, table, then the
// base class. If the table cannot be loaded, GoogleTest skips the test body.
class Gs1Fixture : public VarFixture {
protected:
    void SetUp() override
    {
        VarFixture::SetUp();
        ASSERT_EQ(InitAppIDList(std::string(KAVEX_SOURCE_DIR) + "/resources/APPI.DEF", nullptr), 0);
        op = std::make_unique<TEan128Operator>(*label, 1, label->GetVariables(), true);
    }
    void TearDown() override
    {
        op.reset();
        ClearAppIDList();
        VarFixture::TearDown();
    }

    // AppID holds the ID of an entry in the table, not the digits of the identifier, and this
    // looks it up. An unknown text fails the test and gives -1, which keeps the null pointer from
    // being used.
    static int32_t Entry(const char* text)
    {
        const TAppID* e = FindAppIDByText(text);
        EXPECT_NE(e, nullptr) << text;
        return e ? e->ID : -1;
    }
    // Appends an element with a new input variable holding value.
    TVar* Element(int32_t appId, const char* value, int32_t multiplier = 0)
    {
        TVar* v = Add(nextId++);
        v->Length = 40;
        v->Value = value;
        Link(op.get(), {v}, {});
        // The new element takes the slot at the old count. VariableID, AppID and Multiplier run in
        // parallel, so all three are written for the same index; the variable is kept by its ID,
        // not by pointer.
        const int i = op->nVariables++;
        op->VariableID[size_t(i)] = v->ID;
        op->AppID[size_t(i)] = appId;
        op->Multiplier[size_t(i)] = multiplier;
        return v;
    }
    TVar* Element(const char* text, const char* value, int32_t multiplier = 0)
    {
        return Element(Entry(text), value, multiplier);
    }
    std::string Data() const { return op->EAN->Value.narrow(); }
    std::string Human() const { return op->TextEAN->Value.narrow(); }

    std::unique_ptr<TEan128Operator> op;
    int32_t nextId = 100;
};

TEST_F(Gs1Fixture, NewFunctionHasTwoUniqueOutputs)
{
    EXPECT_EQ(op->OperatorKind, OperatorGs1128);
    ASSERT_EQ(op->OutVars.size(), 2u);
    EXPECT_EQ(op->EAN->LongName, "EAN");
    EXPECT_EQ(op->EAN->FormatID, 2006);
    EXPECT_EQ(op->EAN->InputType, VarFunctionOutput);
    EXPECT_EQ(op->TextEAN->LongName, "TextEAN");
    EXPECT_NE(op->EAN->ID, op->TextEAN->ID);
    EXPECT_EQ(op->LeftSeparator, '(');
    EXPECT_EQ(op->RightSeparator, ')');

    // The names EAN and TextEAN are taken among the label's variables, so the next function gets a
    // 2 behind both.
    TEan128Operator second(*label, 2, label->GetVariables(), true);
    EXPECT_EQ(second.EAN->LongName, "EAN2");
    EXPECT_EQ(second.TextEAN->LongName, "TextEAN2");
    TEan128Operator bare(*label, 3, label->GetVariables(), false);
    EXPECT_TRUE(bare.OutVars.empty());
    EXPECT_EQ(bare.Compute(), Gs1MissingEntry);
}

// One element alone: the result code, and on success the data after the
// leading FNC1 and the human-readable text.
struct ElementCase {
    const char* ai;
    const char* value;
    int result;
    const char* data;  // without the leading marker
    const char* human;
};

class Gs1Element : public Gs1Fixture, public ::testing::WithParamInterface<ElementCase> {};

TEST_P(Gs1Element, IsCheckedAndWritten)
{
    const auto& c = GetParam();
    Element(c.ai, c.value);
    op->EAN->Value = "old";
    const int result = op->Compute();
    EXPECT_EQ(result, c.result) << c.ai << " " << c.value << " " << CodeList();
    if (c.result == 0) {
        EXPECT_EQ(Data(), Fnc1 + c.data);
        EXPECT_EQ(Human(), c.human);
        EXPECT_TRUE(op->EAN->Changed);
    } else {
        EXPECT_EQ(Data(), "old"); // nothing written on a failure
    }
}

// The check digit weights the digits by 3 and 1 in turn from the right and fills the sum up to a
// multiple of ten. For 1234567890123 the sum is 109, so the digit is 1; for 00614141123456789 it
// is 140, so the digit is 0. A value one digit short is completed, one of full length is compared,
// and other lengths or a letter give Gs1BadValue.
INSTANTIATE_TEST_SUITE_P(
    CheckDigits, Gs1Element,
    ::testing::Values(
        // SSCC: 17 digits get the check digit, 18 are checked.
        ElementCase{"00", "00614141123456789", 0, "00006141411234567890", "(00)006141411234567890"},
        ElementCase{"00", "006141411234567890", 0, "00006141411234567890", "(00)006141411234567890"},
        ElementCase{"00", "006141411234567891", Gs1BadCheckDigit, "", ""},
        ElementCase{"00", "0061414112345678", Gs1BadValue, "", ""},
        ElementCase{"00", "0061414112345678901", Gs1BadValue, "", ""},
        // GTIN.
        ElementCase{"01", "1234567890123", 0, "0112345678901231", "(01)12345678901231"},
        ElementCase{"01", "12345678901231", 0, "0112345678901231", "(01)12345678901231"},
        ElementCase{"01", "12345678901234", Gs1BadCheckDigit, "", ""},
        ElementCase{"01", "12345678A0123", Gs1BadValue, "", ""}));

// The letters up to T make 20 characters, the most that identifier 10 takes; U is the 21st and is
// refused. Letters are allowed here and keep their case.
INSTANTIATE_TEST_SUITE_P(
    Lengths, Gs1Element,
    ::testing::Values(ElementCase{"10", "ABC", 0, "10ABC", "(10)ABC"},
                      ElementCase{"10", "ABCDEFGHIJKLMNOPQRST", 0, "10ABCDEFGHIJKLMNOPQRST", "(10)ABCDEFGHIJKLMNOPQRST"},
                      ElementCase{"10", "ABCDEFGHIJKLMNOPQRSTU", Gs1BadValue, "", ""},
                      ElementCase{"21", "x", 0, "21x", "(21)x"}));

// Dates YYMMDD: a real month and day (00: the whole month).
INSTANTIATE_TEST_SUITE_P(
    Dates, Gs1Element,
    ::testing::Values(ElementCase{"11", "250131", 0, "11250131", "(11)250131"},
                      ElementCase{"11", "251301", Gs1BadValue, "", ""},
                      ElementCase{"11", "250001", Gs1BadValue, "", ""},
                      ElementCase{"11", "250230", Gs1BadValue, "", ""},
                      ElementCase{"13", "240229", 0, "13240229", "(13)240229"},
                      ElementCase{"13", "250229", Gs1BadValue, "", ""},
                      ElementCase{"13", "251300", Gs1BadValue, "", ""},
                      ElementCase{"15", "251200", 0, "15251200", "(15)251200"},
                      ElementCase{"15", "259901", Gs1BadValue, "", ""},
                      ElementCase{"17", "250431", Gs1BadValue, "", ""},
                      ElementCase{"17", "251231", 0, "17251231", "(17)251231"},
                      ElementCase{"17", "2512", Gs1BadValue, "", ""},
                      ElementCase{"17", "25123A", Gs1BadValue, "", ""}));

// CodeList is compared as a whole, so the codes and their order both count. The letter leads to
// four codes, a wrong length in the next test to two.
TEST_F(Gs1Fixture, LetterInNumericFixedValueGivesAllDetails)
{
    Element("01", "12345678A0123");
    EXPECT_EQ(op->Compute(), Gs1BadValue);
    EXPECT_EQ(CodeList(), "15003;1095;7609;1159;");
    EXPECT_NE(DetailText(0).find("AIDValue='12345678A0123'"), std::string::npos) << DetailText(0);
    EXPECT_NE(DetailText(2).find("AppDesc="), std::string::npos);
}

TEST_F(Gs1Fixture, WrongLengthGivesIdentifierAndLengthDetails)
{
    Element("00", "123");
    EXPECT_EQ(op->Compute(), Gs1BadValue);
    EXPECT_EQ(CodeList(), "7609;1579;");
}

TEST_F(Gs1Fixture, NothingIsRejectedWhileExportingToThePrinter)
{
    DeskTop.ExportingToPrinter = true;
    // Month 13 goes through as it stands, while 26 letters are still cut to the 20 that identifier
    // 10 takes. No marker stands between the two, since the date has a fixed length.
    Element("11", "251399");
    Element("10", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(op->Compute(), 0);
    EXPECT_EQ(Data(), Fnc1 + "11251399" + "10ABCDEFGHIJKLMNOPQRST");
}

// FNC1 follows a value of variable length unless it is the last element;
// none follows a fixed length.
struct PlacementCase {
    std::vector<std::pair<const char*, const char*>> elements;
    std::string data;
    std::string human;
};

class Gs1Placement : public Gs1Fixture, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Gs1Placement, MarksEndOfVariableLengthValues)
{
    for (const auto& [ai, value] : GetParam().elements)
        Element(ai, value);
    ASSERT_EQ(op->Compute(), 0) << CodeList();
    EXPECT_EQ(Data(), GetParam().data);
    EXPECT_EQ(Human(), GetParam().human);
    // Compute sets the lengths to those of the texts, each marker counting as one character. The
    // first case gives 1 + 16 + 5 = 22 for the data and 18 + 7 = 25 for the readable text.
    EXPECT_EQ(op->EAN->Length, int(GetParam().data.size()));
    EXPECT_EQ(op->TextEAN->Length, int(GetParam().human.size()));
}

// The same elements in another order need other markers: 10 in front of 01 is closed by one, 10 at
// the end is not. A value of variable length needs it because a reader could not tell its end from
// the next identifier. In the last case 01 and 17 are fixed and 10 comes last, so only the leading
// marker remains.
INSTANTIATE_TEST_SUITE_P(
    Fnc1, Gs1Placement,
    ::testing::Values(
        PlacementCase{{{"01", "1234567890123"}, {"10", "ABC"}},
                      Fnc1 + "0112345678901231" + "10ABC",
                      "(01)12345678901231(10)ABC"},
        PlacementCase{{{"10", "ABC"}, {"01", "1234567890123"}},
                      Fnc1 + "10ABC" + Fnc1 + "0112345678901231",
                      "(10)ABC(01)12345678901231"},
        PlacementCase{{{"10", "ABC"}, {"21", "42"}, {"17", "251231"}},
                      Fnc1 + "10ABC" + Fnc1 + "2142" + Fnc1 + "17251231",
                      "(10)ABC(21)42(17)251231"},
        PlacementCase{{{"01", "1234567890123"}, {"17", "251231"}, {"10", "L1"}},
                      Fnc1 + "0112345678901231" + "17251231" + "10L1",
                      "(01)12345678901231(17)251231(10)L1"}));

TEST_F(Gs1Fixture, SeparatorsCanBeLeftOut)
{
    op->LeftSeparator = 0;
    op->RightSeparator = '/';
    Element("10", "ABC");
    Element("21", "7");
    // Before a computation the lengths are only estimates: each of the two elements counts 20, and
    // in the readable text the one separator in use adds 1 each time, which makes 42 against 40. A
    // separator of 0 is left out.
    op->UpdateOutputs();
    EXPECT_EQ(op->TextEAN->Length, 20 + 1 + 20 + 1);
    EXPECT_EQ(op->EAN->Length, 40);
    ASSERT_EQ(op->Compute(), 0);
    EXPECT_EQ(Human(), "10/ABC21/7");
}

TEST_F(Gs1Fixture, PartsOfAGroupFormOneElement)
{
    // 391: the currency code and the amount, entered as two elements.
    Element(1001, "978");
    // These numbers are entry IDs passed directly. Both parts belong to 391, so one identifier is
    // written, 391 with the multiplier digit 0, and the values 978 and 1250 follow joined; the
    // group has variable length and is closed by a marker before 10.
    Element(1002, "1250");
    Element("10", "LOT");
    ASSERT_EQ(op->Compute(), 0) << CodeList();
    // The group ends at element 10 and takes its multiplier (0 here).
    EXPECT_EQ(Data(), Fnc1 + "39109781250" + Fnc1 + "10LOT");
    EXPECT_EQ(Human(), "(3910)9781250(10)LOT");

    // A group at the end of the list takes multiplier 0.
    op->nVariables = 0;
    // With the count back at 0, Element fills the slots from the start again. The variables of the
    // earlier elements stay inputs, but no slot within the count refers to them.
    Element("10", "LOT");
    Element(1001, "978", 2);
    Element(1002, "1250", 2);
    ASSERT_EQ(op->Compute(), 0) << CodeList();
    EXPECT_EQ(Data(), Fnc1 + "10LOT" + Fnc1 + "39109781250");

    // A part is checked on its own: a currency code of two digits fails.
    op->nVariables = 0;
    Element(1001, "97");
    Element(1002, "1");
    EXPECT_EQ(op->Compute(), Gs1BadValue);
}

// A printer clock is filled in by the printer: while a job runs its value is
// a reference to the variable, and both outputs are marked as GS1 outputs.
TEST_F(Gs1Fixture, PrinterClockBecomesAPrinterReference)
{
    TVar* clockVar = Element("17", "");
    // For an ordinary variable a date of the wrong length is refused; for a printer clock that
    // check gives way to the reference, ESC and ## followed by the variable's ID, 100 for the
    // first element.
    clockVar->InputType = VarPrinterClock;
    clockVar->Prefix = "";
    TProduction job(label.get(), 1, nullptr);
    label->SetProduction(&job);
    const int result = op->Compute();
    // The job is a local object, so the label lets go of it before the ASSERT, which may leave the
    // test early.
    label->SetProduction(nullptr);
    ASSERT_EQ(result, 0) << CodeList();
    EXPECT_EQ(Data(), Fnc1 + "17" + "\x1B##100");
    EXPECT_TRUE(op->EAN->Gs1Output);
    EXPECT_TRUE(op->TextEAN->Gs1Output);
}

TEST_F(Gs1Fixture, MissingVariableOrEntryEndsWith1065)
{
    Element("10", "ABC");
    op->AppID[0] = 999;
    EXPECT_EQ(op->Compute(), Gs1MissingEntry);
    EXPECT_EQ(CodeList(), "1332;1331;");

    // The two causes share a result code but differ in what is reported: an unknown entry leaves
    // two codes, an unknown variable none. The list has to be cleared in between, since it keeps
    // the earlier ones.
    ExtLumoError().Clear();
    op->AppID[0] = Entry("10");
    op->VariableID[0] = 4711;
    EXPECT_EQ(op->Compute(), Gs1MissingEntry);
    EXPECT_EQ(CodeList(), "");
}

TEST_F(Gs1Fixture, DisplayValuesAreBuiltWithoutChecks)
{
    // Display values are the design values while samples are shown.
    DeskTop.VariableViewMode = 1;
    Element("01", "1234567890123")->DesignValue = "1234567890123";
    Element("10", "")->DesignValue = "ABCDEFGHIJKLMNOPQRSTUVW"; // too long: cut, not refused
    TLumoContents text("untouched");
    // An ID that is neither output still returns true and leaves the text as it was, so the return
    // value does not tell whether anything was written.
    EXPECT_TRUE(op->GetOutputValue(4711, text));
    EXPECT_EQ(text.narrow(), "untouched");
    EXPECT_TRUE(op->GetOutputValue(op->EAN->ID, text));
    EXPECT_EQ(text.narrow(), Fnc1 + "0112345678901231" + "10ABCDEFGHIJKLMNOPQRST");
    EXPECT_TRUE(op->GetOutputValue(op->TextEAN->ID, text));
    EXPECT_EQ(text.narrow(), "(01)12345678901231(10)ABCDEFGHIJKLMNOPQRST");

    // A function that reads its own output ends instead of building without
    // end: the inner round gives nothing.
    label->GetOperators().push_back(op.get());
    // The function becomes its own input and stands in the label's list, so asking for TextEAN
    // comes back to it. The inner request ends with nothing, which leaves identifier 21 with an
    // empty value.
    Link(op.get(), {op->TextEAN}, {});
    const int i = op->nVariables++;
    op->VariableID[size_t(i)] = op->TextEAN->ID;
    op->AppID[size_t(i)] = Entry("21");
    EXPECT_TRUE(op->GetOutputValue(op->TextEAN->ID, text));
    // The function belongs to the fixture's unique_ptr and is only lent to the label's list, so it
    // is taken out before both are torn down.
    label->GetOperators().Detach(op.get());
    EXPECT_EQ(text.narrow(), "(01)12345678901231(10)ABCDEFGHIJKLMNOPQRST(21)");
}

// The kind's record in the binary form, for kind 5 and its variant 10;
// Multiplier and AutoCalcs default when their sub-streams are missing.
TEST_F(Gs1Fixture, RecordOfEachKindRoundTrips)
{
    for (int32_t kind : {OperatorGs1128, OperatorGs1128Variant}) {
        for (bool missingStreams : {false, true}) {
            TEan128Operator src(*label, 5, label->GetVariables(), true);
            src.OperatorKind = kind;
            src.LeftSeparator = '[';
            // 0 means no separator and differs from the ) a new function starts with, so it shows
            // that the stored value was read.
            src.RightSeparator = 0;
            src.nVariables = 2;
            src.VariableID[0] = 7;
            src.AppID[0] = 2;
            src.Multiplier[0] = 3;
            src.AutoCalcs[0] = true;
            src.VariableID[1] = 8;
            src.AppID[1] = 4;
            TStreams streams;
            {
                TIO out;
                streams.AttachOut(out);
                src.SaveElementData(out);
                out.Close();
            }
            TEan128Operator dst(*label, 5, label->GetVariables(), false);
            dst.OperatorKind = kind;
            // Loading looks for its outputs among those the reader already has, so they are added
            // first; the reader was made without any of its own.
            dst.OutVars.Add(src.EAN);
            dst.OutVars.Add(src.TextEAN);
            TIO in;
            if (missingStreams)
                streams.AttachIn(in, {10, 46});
            else
                streams.AttachIn(in);
            dst.LoadElementData(in);
            EXPECT_EQ(dst.OperatorKind, kind);
            EXPECT_EQ(dst.LeftSeparator, '[');
            EXPECT_EQ(dst.RightSeparator, 0);
            ASSERT_EQ(dst.nVariables, 2);
            EXPECT_EQ(dst.VariableID[1], 8);
            EXPECT_EQ(dst.AppID[1], 4);
            EXPECT_EQ(dst.Multiplier[0], missingStreams ? 0 : 3);
            EXPECT_EQ(dst.AutoCalcs[0], !missingStreams);
            EXPECT_EQ(dst.EAN, src.EAN);
            EXPECT_EQ(dst.TextEAN, src.TextEAN);
        }
    }
}

// The whole record through the label's function block: both kind codes
// come back as GS1-128 functions that keep their code and compute alike.
TEST_F(Gs1Fixture, FunctionBlockKeepsBothKindCodes)
{
    Element("01", "1234567890123");
    Element("10", "ABC");
    std::strcpy(op->Name, "Pallet");
    TEan128Operator variant(*label, 2, label->GetVariables(), true);
    variant.OperatorKind = OperatorGs1128Variant;
    variant.LeftSeparator = 0;
    variant.InVars.Add(op->InVars[1]);
    variant.nVariables = 1;
    variant.VariableID[0] = op->VariableID[1];
    variant.AppID[0] = op->AppID[1];

    TOperators list;
    list.push_back(op.get());
    list.push_back(&variant);
    TStreams streams;
    {
        TIO out;
        streams.AttachOut(out);
        EXPECT_TRUE(SaveOperatorList(*label, list, out, false));
        out.Close();
    }
    TOperators read;
    TIO in;
    streams.AttachIn(in);
    // The list is read against the same label variables, so the read functions link to the outputs
    // already there instead of new ones; the pointer comparisons below rest on that.
    ASSERT_EQ(LoadOperatorList(*label, read, label->GetVariables(), in, false), 0);
    ASSERT_EQ(read.size(), 2u);
    auto* first = dynamic_cast<TEan128Operator*>(read[0]);
    auto* second = dynamic_cast<TEan128Operator*>(read[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->OperatorKind, OperatorGs1128);
    EXPECT_EQ(second->OperatorKind, OperatorGs1128Variant);
    EXPECT_STREQ(first->Name, "Pallet");
    EXPECT_EQ(first->EAN, op->EAN);
    EXPECT_EQ(first->TextEAN, op->TextEAN);
    EXPECT_EQ(second->EAN, variant.EAN);
    EXPECT_EQ(second->LeftSeparator, 0);
    // first writes to the outputs it shares with op, which is why Data sees its result.
    ASSERT_EQ(first->Compute(), 0) << CodeList();
    EXPECT_EQ(Data(), Fnc1 + "0112345678901231" + "10ABC");
    ASSERT_EQ(second->Compute(), 0) << CodeList();
    EXPECT_EQ(variant.TextEAN->Value.narrow(), "10)ABC");
    // The read functions are registered with their inputs as consumers and belong to the test, so
    // each is detached from the variables before it is deleted.
    for (TOperator* o : read) {
        for (TVar* v : o->InVars)
            v->GetConsumers().Detach(o);
        delete o;
    }
    variant.InVars.Clear();
}

TEST_F(Gs1Fixture, RecordThroughTheTextForm)
{
    Element("01", "1234567890123", 0);
    Element("310", "001250", 3);
    std::string path = testsupport::HomePath("gs1.lbt");
    {
        TProfileIO out(path);
        out.SetSection("EAN1281", "ean128f");
        op->SaveElementData(out);
        out.Close();
    }
    TEan128Operator dst(*label, 1, label->GetVariables(), false);
    dst.OutVars.Add(op->EAN);
    TProfileIO in(path);
    in.SetSection("EAN1281", "ean128f");
    dst.LoadElementData(in);
    ASSERT_EQ(dst.nVariables, 2);
    EXPECT_EQ(dst.VariableID[1], op->VariableID[1]);
    EXPECT_EQ(dst.Multiplier[1], 3);
    EXPECT_EQ(dst.EAN, op->EAN);
    EXPECT_EQ(dst.TextEAN, nullptr); // not among the reader's outputs
}

TEST_F(Gs1Fixture, RecordInTheXmlForm)
{
    Element("10", "ABC", 2);
    std::string path = testsupport::HomePath("gs1.xml");
    TXmlIO out(path);
    out.Open();
    op->SaveElementData(out);
    const std::string text = out.Text();
    const size_t open = text.find("VariableData");
    ASSERT_NE(open, std::string::npos) << text;
    EXPECT_GT(text.find("Multiplier"), open);
    EXPECT_GT(text.find("OutGenID"), text.rfind("VariableData"));
}

TEST_F(Gs1Fixture, RecordWithTooManyElementsIsRefused)
{
    TStreams streams;
    {
        TIO out;
        streams.AttachOut(out);
        out.WriteChar("LeftSeparator", '(');
        out.WriteChar("RightSeparator", ')');
        // A count this high must be refused before it is stored, as the elements are addressed in
        // parallel arrays up to nVariables; the field therefore stays 0.
        out.WriteInt("nVariables", 513);
        out.Close();
    }
    TEan128Operator dst(*label, 1, label->GetVariables(), false);
    TIO in;
    streams.AttachIn(in);
    EXPECT_THROW(dst.LoadElementData(in), TXIO);
    EXPECT_EQ(dst.nVariables, 0);
}

// After pasting, each element takes the input at its kept position; an
// element whose position is gone stays without a variable and is reported,
// instead of being given some unrelated variable.
TEST_F(Gs1Fixture, ReferencesAreRestoredByPositionWithoutFallback)
{
    TVar* a = Element("10", "ABC");
    TVar* b = Element("21", "X");
    // Positions keeps the place of each element's variable in InVars. Restoring reads the ID anew
    // from that place, so a variable renumbered to 300 is still found, while place 1 no longer
    // exists and gives -1.
    op->SaveReferences();
    EXPECT_EQ(op->Positions[0], 0);
    EXPECT_EQ(op->Positions[1], 1);
    // The inputs are renumbered, and the second one is lost.
    a->ID = 300;
    op->InVars.Detach(b);
    op->RestoreReferences();
    EXPECT_EQ(op->VariableID[0], 300);
    EXPECT_EQ(op->VariableID[1], -1);
    EXPECT_EQ(op->UnresolvedReferences, 1);
    EXPECT_EQ(CodeList(), "1065;");
    EXPECT_EQ(op->EAN->LongName, "EAN");
    ExtLumoError().Clear();
    EXPECT_EQ(op->Compute(), Gs1MissingEntry);
}

TEST_F(Gs1Fixture, CopiesTakeElementsAndClonesTakeOutputs)
{
    Element("10", "ABC", 4);
    op->AutoCalcs[0] = true;
    TEan128Operator copy(*label, 2, label->GetVariables(), false);
    copy.CopyFrom(*op);
    EXPECT_EQ(copy.nVariables, 1);
    EXPECT_EQ(copy.Multiplier[0], 4);
    EXPECT_TRUE(copy.AutoCalcs[0]);
    EXPECT_TRUE(copy.OutVars.empty()); // outputs are left alone
    copy.InVars.Clear();

    TVars list(nullptr, true);
    // The clone is declared after list, so it is destroyed before the variables it uses.
    std::unique_ptr<TOperator> made(op->Clone(list));
    auto* clone = dynamic_cast<TEan128Operator*>(made.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->OperatorKind, OperatorGs1128);
    EXPECT_EQ(list.size(), 3u); // the input and both outputs
    ASSERT_NE(clone->EAN, nullptr);
    // The clone's outputs are new variables in a list of their own, so they keep the same names
    // and IDs without a 2 being added.
    EXPECT_NE(clone->EAN, op->EAN);
    EXPECT_EQ(clone->EAN->LongName, "EAN");
    EXPECT_EQ(clone->TextEAN->ID, op->TextEAN->ID);
    EXPECT_EQ(clone->VariableID[0], op->VariableID[0]);
    EXPECT_EQ(clone->Multiplier[0], 4);
}

} // namespace

}  // namespace t_ean128_operator_test
