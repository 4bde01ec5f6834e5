// The binding reads the driver's records after the page, and objects that
// name a variable the label lost show sample contents.
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"

#include "tests/designer/BindingTestSupport.h"

#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TText.h"
#include "designer/model/variables/TVar.h"

namespace t_label_binding_driver_test {

namespace {

using bindingtest::BindingTest;

// The records must be in the fake driver before ChangePrinter runs, because that call reads them
// into the label's TSVisor. They are byte buffers keyed by number, with 16-bit little-endian
// fields: the 231 written at offset 66 of record 6123 comes back as the printer language id, and
// the 6 at offset 8 of record 2 as the counter slots.
TEST_F(BindingTest, TheDriversRecordsAreReadWithThePage)
{
    std::vector<uint8_t> ident(76, 0);
    WriteLE16(ident.data() + 66, 231);
    WriteLE16(ident.data() + 68, 323);
    driver->Records[6123] = ident;
    std::vector<uint8_t> counter(12, 0);
    WriteLE16(counter.data() + 2, 2);
    WriteLE16(counter.data() + 8, 6);
    driver->Records[2] = counter;
    InstallTest({"Shelf"}, "Shelf");
    TLabel label;
    Bind(label, "Shelf");
    TLabelPrinterBinder(label).ChangePrinter(true, false, true);
    const TSVisor& visor = label.GetSVisor();
    EXPECT_TRUE(visor.IsActive());
    EXPECT_EQ(visor.GetPrinterLanguageId(), 231);
    EXPECT_EQ(visor.GetPrinterModelId(), 323);
    EXPECT_EQ(visor.GetCounterKind(), 2);
    EXPECT_EQ(visor.GetCounterSlots(), 6);
}

// One object and the state of its variable link before the label is bound again. When hasVar is
// set, expected stays null, because the test then asks the variable for its display text.
struct SampleCase {
    const char* what;
    bool barcode;
    int varId;
    bool hasVar;
    const char* contents;
    const char* expected;
};

class MissingVariable : public BindingTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(MissingVariable, ObjectsShowSampleContents)
{
    const SampleCase& c = GetParam();
    InstallTest({"Shelf"}, "Shelf");
    TLabel label;
    Bind(label, "Shelf");
    TLabelPrinterBinder(label).ChangePrinter(true, false, true);
    auto* var = new TVar(&label, 5);
    label.GetVariables().Add(var);
    TObject* object = nullptr;
    TLumoContents* contents = nullptr;
    if (c.barcode) {
        auto* barcode = new TBarcode(&label, label.NextObjectId());
        contents = &barcode->Contents;
        object = barcode;
    } else {
        auto* text = new TText(&label, label.NextObjectId(), 100, 100);
        contents = &text->Contents;
        object = text;
    }
    *contents = TLumoContents(c.contents);
    // The id and the pointer are set apart on purpose, so an object can name a variable it does
    // not have. With id 12000 and no pointer, "x7y" becomes "ABC" and "12345" becomes "ABCDE", one
    // letter for each character, while an empty text stays empty. With id 7 or 0 the contents are
    // kept.
    object->VarId = c.varId;
    object->Var = c.hasVar ? var : nullptr;
    label.AddObject(object, false);
    // The first ChangePrinter ran on a label without objects; this second run is the one that
    // meets the object and replaces its contents.
    TLabelPrinterBinder(label).ChangePrinter(true, false, true);
    if (c.hasVar) {
        // The binding ends by putting the variable's own text into it.
        TLumoContents shown;
        var->GetDisplayValue(shown, false, false);
        EXPECT_EQ(contents->narrow(), shown.narrow()) << c.what;
        EXPECT_NE(contents->narrow(), "ABC") << c.what;
    } else {
        EXPECT_EQ(contents->narrow(), c.expected) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingVariable,
    ::testing::Values(SampleCase{"a text without its variable", false, 12000, false, "x7y", "ABC"},
                      SampleCase{"a barcode without its variable", true, 12000, false, "12345", "ABCDE"},
                      SampleCase{"no object lost a variable of the label's own", false, 7, false, "x7y", "x7y"},
                      SampleCase{"a text whose variable is there", false, 5, true, "x7y", nullptr},
                      SampleCase{"an empty text stays empty", false, 12000, false, "", ""},
                      SampleCase{"no variable named", false, 0, false, "x7y", "x7y"}));

} // namespace

}  // namespace t_label_binding_driver_test
