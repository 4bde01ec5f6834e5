// The variable, function and object lists of a label: names, kinds, the
// clipboard form, groups and the clean-up of unused rich-text variables.
#include "tests/designer/LabelStreamTestSupport.h"

#include "components/lgood/TXmlIO.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace t_label_lists_test {

namespace {

using namespace streamtest;

// The label's list takes the raw pointer and the tests never free it; they use the returned
// pointer only to adjust or link the variable. The TPromptVar constructor takes no id, so the id
// is assigned afterwards on both paths.
TVar* AddVar(TLabel& label, int32_t id, int32_t kind, const std::string& name)
{
    TVar* var = kind == VarPrompted ? new TPromptVar(&label) : new TVar(&label, id);
    var->ID = id;
    var->InputType = kind;
    var->LongName = name;
    label.GetVariables().Add(var);
    return var;
}

std::vector<std::string> LongNames(const TVars& vars)
{
    std::vector<std::string> names;
    for (const TVar* v : vars)
        names.push_back(v->LongName);
    return names;
}

// Names clash regardless of case, and the number starts at 2 and goes after the whole name.
// "Weight" stays and "weight" becomes "weight2". The third name, "Weight2", now clashes with that
// one, so it becomes "Weight22" and not "Weight3". The message is checked on the label that reads.
TEST_F(StreamFixture, ClashingVariableNamesGetNumbersAndAreReportedOnce)
{
    TLabel label(LabelKindStock);
    AddVar(label, 10001, VarPrompted, "Weight");
    AddVar(label, 10002, VarPrompted, "weight");
    AddVar(label, 10003, VarPrompted, "Weight2");
    TStore store;
    ASSERT_TRUE(Write(label, Form::Single, store));
    TLabel back(LabelKindStock);
    ASSERT_TRUE(Read(back, Form::Single, store));
    EXPECT_EQ(LongNames(back.GetVariables()), (std::vector<std::string>{"Weight", "weight2", "Weight22"}));
    EXPECT_EQ(back.LastStreamMessage, LabelMessageVariablesRenamed);
}

TEST_F(StreamFixture, ShortNamesAreUniqueCutsOfTheLongNames)
{
    // A short name holds up to 12 characters. A long name of 12 is taken whole, one of 13 keeps
    // its first 10 and gets "~1", and a second name with the same cut gets "~2".
    struct Case {
        std::vector<std::string> longNames;
        std::vector<std::string> shortNames;
    } cases[] = {
        {{"TWELVE_CHARS"}, {"TWELVE_CHARS"}},
        {{"ABCDEFGHIJKLM"}, {"ABCDEFGHIJ~1"}},
        {{"ABCDEFGHIJKLM", "ABCDEFGHIJKLN"}, {"ABCDEFGHIJ~1", "ABCDEFGHIJ~2"}},
    };
    for (const Case& c : cases) {
        TLabel label(LabelKindStock);
        int32_t id = 10001;
        for (const std::string& name : c.longNames)
            AddVar(label, id++, VarPrompted, name);
        TStore store;
        ASSERT_TRUE(Write(label, Form::Single, store));
        // Writing fills in the short names on the source label itself, so nothing has to be read
        // back.
        std::vector<std::string> names;
        for (const TVar* v : label.GetVariables())
            names.push_back(v->Name);
        EXPECT_EQ(names, c.shortNames);
    }
    // Nine taken names: the tenth candidate has a two-digit number.
    TLabel label(LabelKindStock);
    for (int n = 1; n <= 9; ++n) {
        TVar* v = AddVar(label, 10000 + n, VarPlain, "X" + std::to_string(n));
        // LongName gets the same text below. At 12 characters it fits uncut, so "~1" to "~9" count
        // as taken even if the short names are worked out again.
        std::snprintf(v->Name, sizeof v->Name, "ABCDEFGHIJ~%d", n);
        v->LongName = v->Name;
    }
    TVar* last = AddVar(label, 10100, VarPrompted, "ABCDEFGHIJKLM");
    TStore store;
    ASSERT_TRUE(Write(label, Form::Single, store));
    // "~10" needs three characters, so the stem shrinks from 10 to 9 and the name still has 12.
    EXPECT_STREQ(last->Name, "ABCDEFGHI~10");
}

// Five variables go in and three come back: the disabled one and the fixed one are not restored.
// The written label changes too, because the supplied variable gets its earlier kind back during
// the writing.
TEST_F(StreamFixture, EachVariableGoesIntoTheListOfItsKind)
{
    TLabel label(LabelKindStock);
    AddVar(label, 10001, VarPrompted, "Asked")->bDisabled = false;
    AddVar(label, 10002, VarPrompted, "Disabled")->bDisabled = true;
    TVar* supplied = AddVar(label, 10003, VarFromData, "Supplied");
    // These two fields hold the state to return to. Writing puts them back into InputType and
    // Lifetime, here VarDatabase and 4.
    supplied->SavedInputType = VarDatabase;
    supplied->SavedLifetime = 4;
    AddVar(label, 10004, VarFixed, "Fixed");
    AddVar(label, 10005, VarDatabase, "Table");
    TStore store;
    ASSERT_TRUE(Write(label, Form::Single, store));
    // A supplied value's variable is written as the kind it was before.
    EXPECT_EQ(supplied->InputType, VarDatabase);
    EXPECT_EQ(supplied->Lifetime, 4);
    TLabel back(LabelKindStock);
    ASSERT_TRUE(Read(back, Form::Single, store));
    std::vector<std::string> names = LongNames(back.GetVariables());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Asked", "Supplied", "Table"}));
    EXPECT_EQ(FindVarByName(back.GetVariables(), "Supplied", -1)->InputType, VarDatabase);
}

TEST_F(StreamFixture, XmlFormWrapsTheListsWithoutCounts)
{
    TLabel label(LabelKindStock);
    Fill(label);
    const std::string path = testsupport::HomePath("vars.xml");
    {
        TXmlIO xml(path);
        EXPECT_TRUE(label.SaveVariables(label.GetVariables(), xml, false));
        EXPECT_TRUE(label.SaveOperators(label.GetOperators(), xml, false));
        xml.Close();
    }
    const std::string text = testsupport::ReadFile(path);
    // The closing bracket is part of the search text, so "<Variable>" cannot match the wrapper
    // "<Variables>".
    const size_t variables = text.find("<Variables>");
    const size_t operators = text.find("<Operators>");
    ASSERT_NE(variables, std::string::npos) << text;
    ASSERT_NE(operators, std::string::npos) << text;
    EXPECT_LT(variables, text.find("<Variable>"));
    EXPECT_LT(text.find("</Variables>"), operators);
    EXPECT_NE(text.find("<Operator>", operators), std::string::npos);
    // The document parses, and holds one element per variable and function.
    QXmlStreamReader reader(QByteArray::fromStdString(text));
    int variableElements = 0, operatorElements = 0;
    // atEnd also turns true on a parse error, so a malformed document ends the loop and is caught
    // by hasError afterwards.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            // The comparison adds 0 or 1 and needs the full element name, so the wrappers are not
            // counted.
            variableElements += reader.name() == u"Variable";
            operatorElements += reader.name() == u"Operator";
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(variableElements, int(label.GetVariables().size()));
    EXPECT_EQ(operatorElements, int(label.GetOperators().size()));
}

TEST_F(StreamFixture, TextsStoredAsTheOtherKindReadAsPlainTextsAndAreReported)
{
    TLabel label(LabelKindStock);
    AddObject(label, new TText(&label, label.NextObjectId()), "Legacy", ObjectText320);
    TStore store;
    ASSERT_TRUE(Write(label, Form::Single, store));
    TLabel back(LabelKindStock);
    ASSERT_TRUE(Read(back, Form::Single, store));
    EXPECT_EQ(NamesOfType(back, ObjectText), std::vector<std::string>{"Legacy"});
    EXPECT_EQ(back.LastStreamMessage, LabelMessageObjectsChanged);
    // The change of kind shows only in the message; the list of adjusted objects stays empty.
    EXPECT_TRUE(back.GetAdjustedObjects().empty());
}

TEST_F(StreamFixture, ClipboardFormKeepsObjectIdsAndGroups)
{
    TLabel label;
    Fill(label);
    std::stringstream clip;
    TIO out;
    out.AttachSingleOutStream(&clip);
    // One stream carries all three lists, so they have to be loaded in the order they were saved:
    // variables, functions, objects. The last argument picks the clipboard form; the XML test
    // passes false.
    ASSERT_TRUE(label.SaveVariables(label.GetVariables(), out, true));
    ASSERT_TRUE(label.SaveOperators(label.GetOperators(), out, true));
    ASSERT_TRUE(label.SaveObjects(label.GetObjects(), out, true));

    TLabel target;
    // Starting at 500 sets newly given numbers apart from the ids that the objects bring with
    // them.
    target.SetObjectCounter(500);
    TIO in;
    in.AttachSingleInStream(&clip);
    TVars vars(&target, true);
    TOperators ops(&target);
    std::vector<TObject*> objects;
    ASSERT_TRUE(target.LoadVariables(vars, in, true));
    ASSERT_TRUE(target.LoadOperators(ops, in, true));
    ASSERT_TRUE(target.LoadObjects(objects, in, true));
    EXPECT_EQ(vars.size(), label.GetVariables().size());
    // Every object but the OLE kind, with the ids it had, and the group.
    size_t groups = 0;
    for (TObject* o : objects) {
        const TObject* source = label.FindObjectByName(o->Name);
        if (o->Type == ObjectGroup) {
            ++groups;
            EXPECT_EQ(static_cast<TGroup*>(o)->Members.size(), 2u);
        } else {
            ASSERT_NE(source, nullptr) << o->Name;
            EXPECT_EQ(o->Id, source->Id) << o->Name;
        }
    }
    EXPECT_EQ(groups, 1u);
    EXPECT_EQ(objects.size(), label.GetObjects().size());
    // The counter still moves on once per object read.
    EXPECT_GE(target.GetObjectCounter(), 500 + int32_t(label.GetObjects().size()) - 1);
    // The loaded functions and objects sit in the test's own lists, not the target's, so the test
    // deletes them. The target is still alive at that point.
    for (TOperator* op : ops)
        delete op;
    for (TObject* o : objects)
        delete o;
}

// Rich-text variables that nothing uses are dropped when a label is read,
// with their function once none of its outputs is used.
TEST_F(StreamFixture, UnusedRichTextVariablesAndTheirUnusedFunctionsGo)
{
    // Four rich-text variables cover the cases: UsedOut is shown by a text, UnusedOut shares its
    // function, LonelyOut is the sole output of another function, and NoFunction belongs to none.
    // Only UsedOut is expected back.
    TLabel label(LabelKindStock);
    TVar* input = AddVar(label, 10001, VarPrompted, "Input");
    auto* conc = new TConcOperator(label, 1, label.GetVariables(), false);
    conc->InVars.Add(input);
    input->GetConsumers().push_back(conc);
    TVar* usedOut = AddVar(label, 10002, VarRichText, "UsedOut");
    TVar* unusedOut = AddVar(label, 10003, VarRichText, "UnusedOut");
    conc->OutVars.Add(usedOut);
    conc->OutVars.Add(unusedOut);
    OperatorListAdd(label.GetOperators(), conc);
    auto* lonely = new TConcOperator(label, 2, label.GetVariables(), false);
    TVar* lonelyOut = AddVar(label, 10004, VarRichText, "LonelyOut");
    lonely->OutVars.Add(lonelyOut);
    OperatorListAdd(label.GetOperators(), lonely);
    AddVar(label, 10005, VarRichText, "NoFunction");
    TObject* text = AddObject(label, new TText(&label, label.NextObjectId()), "Shows");
    // This binding is what makes UsedOut count as used. The pointer and the id are set together so
    // that they agree.
    text->Var = usedOut;
    text->VarId = usedOut->ID;

    TStore store;
    ASSERT_TRUE(Write(label, Form::Single, store));
    TLabel back(LabelKindStock);
    ASSERT_TRUE(Read(back, Form::Single, store)) << back.LastStreamError;
    std::vector<std::string> names = LongNames(back.GetVariables());
    std::sort(names.begin(), names.end());
    // (The bound variable keeps the name it was written with.)
    EXPECT_EQ(names, (std::vector<std::string>{"Input", "UsedOut"}));
    // The function with a used output stays, without the unused one.
    ASSERT_EQ(back.GetOperators().size(), 1u);
    TOperator* kept = back.GetOperators()[0];
    EXPECT_EQ(kept->ID, 1);
    ASSERT_EQ(kept->OutVars.size(), 1u);
    // Comparing addresses shows that the text and the function of the read label share one
    // variable and do not hold separate copies.
    EXPECT_EQ(kept->OutVars[0], back.FindObjectByName("Shows")->Var);
}

} // namespace

}  // namespace t_label_lists_test
