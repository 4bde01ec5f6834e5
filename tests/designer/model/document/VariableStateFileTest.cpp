// The variable state file beside a label file.
#include "designer/model/document/VariableStateFile.h"

#include "tests/designer/LabelStreamTestSupport.h"

#include "designer/model/variables/TDateTime.h"

#include <filesystem>

namespace variable_state_file_test {

namespace {

using namespace streamtest;

TPromptVar* Dynamic(TVars& vars, const std::string& name, const TLumoContents& value, int32_t steps)
{
    auto* var = new TPromptVar(vars.Owner);
    var->LongName = name;
    var->DefaultType = DefaultOffered;
    var->DynamicValue = true;
    var->DefaultValue = value;
    var->LabelsSinceStep = steps;
    vars.Add(var);
    return var;
}

TVar* Counter(TVars& vars, const std::string& name, int32_t rollover)
{
    auto* var = new TVar(vars.Owner, 10100);
    var->LongName = name;
    var->RollOver = true;
    var->DataChange = true;
    var->DateRolloverType = rollover;
    vars.Add(var);
    return var;
}

TEST(VariableStateFile, LinesOfValuesAndRollOversReadBack)
{
    TVars vars(nullptr, true);
    Dynamic(vars, "Lot", TLumoContents("A\tB\r\n50%"), 7);
    Dynamic(vars, "Empty", TLumoContents(""), 0);
    TVar* day = Counter(vars, "Day", 1);
    day->LastRolloverDate = TDate(24, 12, 2025);
    TVar* clock = Counter(vars, "Shift", 8);
    clock->LastTimeRollover = TTime(TDate::Today(), 6, 30, 15);
    TVar* hour = Counter(vars, "Hour", 2);
    hour->LastRolloverTime = TTime(TDate::Today(), 13, 5, 9);
    auto* plain = new TPromptVar(nullptr);
    plain->LongName = "NotDynamic";
    vars.Add(plain);

    const std::string text = FormatVariableState(vars);
    // One line for the value with its tokens, percent sign unchanged.
    EXPECT_EQ(text.find("NotDynamic"), std::string::npos);
    const std::string lot = text.substr(0, text.find("\r\n"));
    EXPECT_EQ(std::count(lot.begin(), lot.end(), '\t'), 3) << lot;
    EXPECT_NE(lot.find("50%"), std::string::npos);
    EXPECT_EQ(lot.find('\n'), std::string::npos);
    EXPECT_NE(text.find("Empty\t\t0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Day\t24\t12\t2025\tROLLOVERDATE\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tROLLOVERDATE "), std::string::npos) << text;
    EXPECT_NE(text.find("Hour\t13\t5\t9\tROLLOVERTIME\r\n"), std::string::npos) << text;

    TVars fresh(nullptr, true);
    TPromptVar* lotBack = Dynamic(fresh, "Lot", TLumoContents("old"), 0);
    TVar* dayBack = Counter(fresh, "Day", 1);
    TVar* clockBack = Counter(fresh, "Shift", 8);
    TVar* hourBack = Counter(fresh, "Hour", 2);
    ApplyVariableState(text, fresh);
    EXPECT_EQ(lotBack->DefaultValue.narrow(), "A\tB\r\n50%");
    EXPECT_EQ(lotBack->Value.narrow(), "A\tB\r\n50%");
    EXPECT_EQ(lotBack->SavedLabelsSinceStep, 7);
    EXPECT_EQ(dayBack->LastRolloverDate.DayOfMonth(), 24);
    EXPECT_EQ(dayBack->LastRolloverDate.Year(), 2025);
    EXPECT_EQ(clockBack->LastTimeRollover.Hour(), 6);
    EXPECT_EQ(clockBack->LastTimeRollover.Minute(), 30);
    EXPECT_EQ(hourBack->LastRolloverTime.Minute(), 5);
    EXPECT_EQ(hourBack->LastRolloverTime.Second(), 9);
}

TEST(VariableStateFile, HandWrittenLines)
{
    struct Case {
        const char* text;
        int hourA;  // last roll-over hour of "A" and "B" after reading
        int hourB;
        const char* value;
    } cases[] = {
        // A time line without a name sets every variable.
        {"\t4\t5\t6\tROLLOVERTIME\r\n", 4, 4, "old"},
        // A last line without a line end is not used.
        {"A\t4\t5\t6\tROLLOVERTIME", 0, 0, "old"},
        // Names compare with case; the third field is the count.
        {"a\t4\t5\t6\tROLLOVERTIME\r\nV\tnew\t3\r\n", 0, 0, "new"},
        // The fourth field wins over the second.
        {"V\tansi\t1\tutf8\r\n", 0, 0, "utf8"},
        // Damaged numbers and short lines change nothing harmful.
        {"A\t99\tx\t-1\tROLLOVERTIME\r\nV\r\nV\tx\r\n\t\t\t\t\r\n", 0, 0, "old"},
    };
    for (const Case& c : cases) {
        TVars vars(nullptr, true);
        TVar* a = Counter(vars, "A", 2);
        TVar* b = Counter(vars, "B", 2);
        a->LastRolloverTime = b->LastRolloverTime = TTime(TDate::Today(), 0, 0, 0);
        TPromptVar* v = Dynamic(vars, "V", TLumoContents("old"), 0);
        ApplyVariableState(c.text, vars);
        EXPECT_EQ(a->LastRolloverTime.Hour(), c.hourA) << c.text;
        EXPECT_EQ(b->LastRolloverTime.Hour(), c.hourB) << c.text;
        EXPECT_EQ(v->DefaultValue.narrow(), c.value) << c.text;
    }
}

// The state file belongs to a saved label file.
TEST_F(StreamFixture, OnlyALabelFileSaveWritesTheStateFile)
{
    const std::string path = testsupport::HomePath("box.lbl");
    const std::string state = testsupport::HomePath("box.dvv");
    TLabel label(LabelKindStock);
    Dynamic(label.GetVariables(), "Lot", TLumoContents("L-17"), 2);

    // A label without a path writes none, not even in the current folder.
    TStore store;
    ASSERT_TRUE(Write(label, Form::Single, store));
    EXPECT_FALSE(std::filesystem::exists(".dvv"));

    // The clipboard form and a variable export write none.
    label.SetFilePath(path);
    std::stringstream clip;
    TIO out;
    out.AttachSingleOutStream(&clip);
    label.SaveVariables(label.GetVariables(), out, true);
    label.SaveVariables(label.GetVariables(), out, false);
    EXPECT_FALSE(std::filesystem::exists(state));

    // Saving the label into its file writes it, and reading takes it.
    ASSERT_TRUE(Write(label, Form::Single, store));
    ASSERT_TRUE(std::filesystem::exists(state));
    testsupport::WriteFile(state, "Lot\tL-99\t5\r\n");
    TLabel back(LabelKindStock);
    back.SetFilePath(path);
    ASSERT_TRUE(Read(back, Form::Single, store));
    ASSERT_EQ(back.GetVariables().size(), 1u);
    EXPECT_EQ(back.GetVariables()[0]->DefaultValue.narrow(), "L-99");

    // A label without such variables leaves no state file behind.
    back.GetVariables().Clear();
    ASSERT_TRUE(Write(back, Form::Single, store));
    EXPECT_FALSE(std::filesystem::exists(state));
}

// Another job (a print in another designer) kept new values in the state
// file after this label read it: saving the label takes them in and never
// moves them back, but a value changed here since is saved as it is.
TEST_F(StreamFixture, ASaveKeepsWhatOtherJobsKeptSince)
{
    const std::string path = testsupport::HomePath("shared/box.lbl");
    const std::string state = testsupport::HomePath("shared/box.dvv");
    const struct {
        const char* what;
        const char* editedHere; // the default changed here before the save, or null
        const char* saved;      // the value in the state file after the save
    } cases[] = {
        {"unchanged here", nullptr, "L-120"},
        {"changed here", "L-500", "L-500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TLabel label(LabelKindStock);
        label.SetFilePath(path);
        Dynamic(label.GetVariables(), "Lot", TLumoContents("L-17"), 2);
        Dynamic(label.GetVariables(), "Batch", TLumoContents("B-1"), 0);
        TStore store;
        ASSERT_TRUE(Write(label, Form::Single, store));
        testsupport::WriteFile(state, "Lot\tL-99\t5\r\nBatch\tB-7\t0\r\n");
        TLabel open(LabelKindStock);
        open.SetFilePath(path);
        ASSERT_TRUE(Read(open, Form::Single, store));
        testsupport::WriteFile(state, "Lot\tL-120\t1\r\nBatch\tB-8\t0\r\n");
        if (c.editedHere)
            open.GetVariables()[0]->DefaultValue = TLumoContents(c.editedHere);
        ASSERT_TRUE(Write(open, Form::Single, store));
        const std::string kept = testsupport::ReadFile(state);
        EXPECT_NE(kept.find(std::string("Lot\t") + c.saved + "\t"), std::string::npos) << kept;
        EXPECT_NE(kept.find("Batch\tB-8\t"), std::string::npos) << kept;
        EXPECT_EQ(open.GetVariables()[1]->DefaultValue.narrow(), "B-8");
        EXPECT_FALSE(std::filesystem::exists(state + ".lock"));
    }
}

} // namespace

}  // namespace variable_state_file_test
