// The variable model: construction, copies, the variable list and the
// lookups in it.
#include "designer/model/variables/PictureFactory.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TPromptVar.h"
#include "tests/designer/VarTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace t_var_test {

using namespace vartest;

namespace {

// Named adds a variable to the label's own list, which is the list the name lookups below search.
class VarModel : public VarFixture {
protected:
    TVar* Named(int32_t id, const char* longName, const char* shortName = "")
    {
        TVar* v = Add(id);
        v->LongName = longName;
        // The short names used here have at most six characters, so the copy ends with a zero
        // within the 12 bytes.
        std::strncpy(v->Name, shortName, 12);
        return v;
    }
};

// The second argument is the ID to search after, not the first candidate. With 1, 2 and 4 taken, a
// search from 0 gives 3 and one from 4 gives 5. Across both lists 1 to 4 are taken, and a search
// from 5 gives 6 although 5 is free.
TEST_F(VarModel, FirstFreeIds)
{
    // The list must not own its entries, because the variables added to it are local objects.
    TVars list(nullptr, false);
    EXPECT_EQ(FirstFreeVarId(list, 0), 1);
    TVar a(nullptr, 1), b(nullptr, 2), d(nullptr, 4);
    list.Add(&a);
    list.Add(&b);
    list.Add(&d);
    EXPECT_EQ(FirstFreeVarId(list, 0), 3);
    EXPECT_EQ(FirstFreeVarId(list, 4), 5);
    TVars other(nullptr, false);
    TVar c(nullptr, 3);
    other.Add(&c);
    EXPECT_EQ(FirstFreeVarIdInLists(list, other, 0), 5);
    EXPECT_EQ(FirstFreeVarIdInLists(list, other, 5), 6);
}

// The last argument names an ID to pass over, so that a variable can be checked against the others
// without finding itself; -1 passes over none. With equal names the first in the list wins.
TEST_F(VarModel, NameLookupsIgnoreCaseAndCanSkipAnId)
{
    TVar* first = Named(1, "Weight", "WEIGHT");
    TVar* second = Named(2, "weight", "wt");
    TVars& list = label->GetVariables();
    EXPECT_EQ(FindVarByName(list, "WEIGHT", -1), first);
    EXPECT_EQ(FindVarByName(list, "weight", 1), second);
    EXPECT_EQ(FindVarByName(list, "weight", 2), first);
    EXPECT_EQ(FindVarByName(list, "height", -1), nullptr);
    EXPECT_EQ(FindVarByShortName(list, "Wt", -1), second);
    // Variable 2 has weight as its long name only, so the short name lookup finds nothing once
    // variable 1 is skipped.
    EXPECT_EQ(FindVarByShortName(list, "weight", 1), nullptr);
    EXPECT_EQ(FindVarById(list, 2), second);
    EXPECT_EQ(FindVarById(list, 3), nullptr);
}

// A free name comes back unchanged. The comparison ignores case, so rtf blocks RTF and Rtf2 blocks
// RTF2, which leads to RTF3.
TEST_F(VarModel, UniqueNamesCountOnFromTwo)
{
    TVars& list = label->GetVariables();
    EXPECT_EQ(MakeUniqueVarName(list, "RTF"), "RTF");
    Named(1, "rtf");
    EXPECT_EQ(MakeUniqueVarName(list, "RTF"), "RTF2");
    Named(2, "Rtf2");
    EXPECT_EQ(MakeUniqueVarName(list, "RTF"), "RTF3");
}

TEST_F(VarModel, ConstructionWithAndWithoutALabel)
{
    TVar loose(nullptr);
    EXPECT_EQ(loose.ID, -1);
    EXPECT_EQ(loose.PromptOrder, 1000);
    // Without a label the format comes from the global list.
    ASSERT_NE(loose.Format, nullptr);
    EXPECT_EQ(loose.Format, FindFormatById(GlobalFormats, 0));
    EXPECT_EQ(loose.Length, 10);
    EXPECT_EQ(loose.LineLength, 30);
    EXPECT_EQ(loose.Lifetime, -1);
    EXPECT_EQ(loose.Count, 1);
    EXPECT_TRUE(loose.BreakLines);
    EXPECT_TRUE(loose.MinMax);
    EXPECT_TRUE(loose.TraceOn);
    EXPECT_EQ(loose.DateRolloverType, 1);
    EXPECT_EQ(loose.PadCharacter, ' ');
    // This is the day of the fixture's clock, so the constructor takes the date from the clock
    // source.
    EXPECT_EQ(loose.LastRolloverDate, TDate(15, 6, 2022));
    EXPECT_EQ(loose.InputPicture->Type, PictureText);
    EXPECT_EQ(loose.GetTotalLength(), 10);

    Add(1);
    Add(2);
    // Prompt orders start at 1000 and add the number of the variable: after two variables the next
    // gets 1003, and ID 40 gives 1040.
    TVar inLabel(label.get());
    EXPECT_EQ(inLabel.PromptOrder, 1003);
    EXPECT_EQ(inLabel.Format, FindFormatById(label->GetFormats(), 0));
    TVar withId(label.get(), 40);
    EXPECT_EQ(withId.PromptOrder, 1040);
    withId.Prefix = "ab";
    withId.Suffix = "c";
    // Prefix and suffix count in addition to the default length: 10 plus 2 plus 1.
    EXPECT_EQ(withId.GetTotalLength(), 13);
}

// The original gets values that differ from the defaults, so that a field wrongly copied or
// wrongly left out shows up in the clone.
TEST_F(VarModel, AClonesValuesAreNewButItsSettingsAreCopied)
{
    TVar* v = Named(5, "Price", "PRICE");
    v->FormatID = 1;
    v->UpdateFormat();
    v->Value = "12";
    v->DefaultValue = "10";
    v->DesignValue = "9";
    v->UseCount = 3;
    v->EvaluationLevel = 2;
    v->TraceOn = false;
    v->VarQuantity = true;
    v->bDisabled = true;
    v->Length = 6;
    v->Prefix = "$";
    v->IncrementType = IncrementDown;
    v->StepInfo.StepInt = 5;
    v->Lifetime = 4;
    v->LifetimeOnce = true;
    v->sCustomSequence = "ABC";
    v->AllocPageCache(2);
    v->AllocValueQueue(2);
    v->AddValueToList();
    // The pictures are raw pointers held by the variable. The old ones are deleted before they are
    // replaced, and release hands the new ones over.
    delete v->InputPicture;
    delete v->OutputPicture;
    v->InputPicture = MakePicture(PictureList).release();
    v->OutputPicture = MakePicture(PictureList).release();
    v->InputPicture->Text = "a,b";
    v->InputPicture->AutoFill = true;
    v->OutputPicture->Text = "a,b";
    TTestOperator op(*label, 1, OperatorConcatenation);
    v->GetConsumers().push_back(&op);

    std::unique_ptr<TVar> copy(v->Clone());
    EXPECT_EQ(copy->ID, 5);
    EXPECT_EQ(copy->LongName, "Price");
    EXPECT_STREQ(copy->Name, "PRICE");
    EXPECT_EQ(copy->Format, v->Format);
    EXPECT_EQ(copy->Length, 6);
    EXPECT_EQ(copy->Prefix.narrow(), "$");
    EXPECT_EQ(copy->IncrementType, IncrementDown);
    EXPECT_EQ(copy->StepInfo.StepInt, 5);
    EXPECT_EQ(copy->Lifetime, 4);
    EXPECT_TRUE(copy->LifetimeOnce);
    EXPECT_EQ(copy->sCustomSequence, "ABC");
    EXPECT_EQ(copy->InputPicture->Type, PictureList);
    EXPECT_EQ(copy->InputPicture->Text, "a,b");
    EXPECT_TRUE(copy->InputPicture->AutoFill);
    // The clone needs a picture object of its own, or changing the picture of one variable would
    // change the other.
    EXPECT_NE(copy->InputPicture, v->InputPicture);
    EXPECT_EQ(copy->OutputPicture->Text, "a,b");

    // From here on the checks cover the state of use, which must start afresh: values, use count,
    // caches, queue and consumers.
    EXPECT_TRUE(copy->Value.empty());
    EXPECT_TRUE(copy->DefaultValue.empty());
    EXPECT_TRUE(copy->DesignValue.empty());
    EXPECT_EQ(copy->UseCount, 0);
    EXPECT_EQ(copy->EvaluationLevel, 0);
    EXPECT_TRUE(copy->TraceOn);
    EXPECT_FALSE(copy->VarQuantity);
    EXPECT_FALSE(copy->bDisabled);
    EXPECT_FALSE(copy->HasPageCache());
    EXPECT_FALSE(copy->HasValueQueue());
    EXPECT_TRUE(copy->ValueList.empty());
    EXPECT_TRUE(copy->GetConsumers().empty());
    // The operator is a local object, but the variable lives on in the label, so the pointer to it
    // is removed before the operator goes.
    v->GetConsumers().clear();
}

// Clone returns a base pointer, and the casts prove that the object behind it was made by the
// derived class and not cut down to a plain TVar.
TEST_F(VarModel, ClonesKeepTheirClass)
{
    TPromptVar prompt(label.get());
    TClockVar clockVar(label.get());
    clockVar.InputType = VarClock;
    std::unique_ptr<TVar> a(prompt.Clone());
    std::unique_ptr<TVar> b(clockVar.Clone());
    EXPECT_NE(dynamic_cast<TPromptVar*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<TClockVar*>(b.get()), nullptr);
    EXPECT_EQ(b->InputType, VarClock);
}

// Counts the variables deleted.
int deleted = 0;
// The list deletes through a TVar pointer, so the count also depends on the destructor being
// virtual.
class TCountedVar : public TVar {
public:
    using TVar::TVar;
    ~TCountedVar() override { ++deleted; }
};

TEST_F(VarModel, AnOwningListDeletesItsVariablesAnotherDoesNot)
{
    deleted = 0;
    auto* a = new TCountedVar(nullptr, 1);
    auto* b = new TCountedVar(nullptr, 2);
    {
        TVars borrowed(nullptr, false);
        borrowed.Add(a);
        borrowed.Add(b);
    }
    EXPECT_EQ(deleted, 0);
    {
        TVars owning(nullptr, true);
        owning.Add(a);
        owning.Add(b);
        // Detach takes b out of the list without deleting it and gives ownership back to the test.
        // Only a is deleted with the list, and b has to be deleted by hand below.
        owning.Detach(b);
        EXPECT_FALSE(owning.Contains(b));
    }
    EXPECT_EQ(deleted, 1);
    delete b;
    EXPECT_EQ(deleted, 2);
}

TEST(TDateTime, CalendarAndClock)
{
    TDate d(15, 6, 2022);
    EXPECT_EQ(d.WeekDay(), 3);
    // The months January to May of 2022 have 151 days, and 15 more give 166.
    EXPECT_EQ(d.DayOfYear(), 166);
    // Days and months past the end run over into the next month or year instead of being refused.
    EXPECT_EQ(TDate(31, 4, 2022), TDate(1, 5, 2022));
    EXPECT_EQ(TDate(1, 13, 2022), TDate(1, 1, 2023));
    EXPECT_EQ(TDate(1, 1, 2023).AddDays(-1), TDate(31, 12, 2022));
    EXPECT_EQ(TDate(1, 1, 2024).WeekDay(), 1);
    TTime t(d, 23, 59, 30);
    // From 23:59:30, 45 seconds lead past midnight to 00:00:15, so the date must move along with
    // the time.
    EXPECT_EQ(t.AddSeconds(45).Date(), TDate(16, 6, 2022));
    EXPECT_EQ(t.AddSeconds(45).Second(), 15);
    EXPECT_LT(TTime(d, 1, 0, 0), t);

    SetClockSource([] { return TTime(TDate(29, 2, 2024), 12, 0, 0); });
    EXPECT_EQ(TDate::Today(), TDate(29, 2, 2024));
    EXPECT_EQ(TTime::Now().Hour(), 12);
    // The clock source is shared by the whole program. Passing null brings back the real clock,
    // and without this later code would still see 29 February 2024.
    SetClockSource(nullptr);
    EXPECT_GT(TDate::Today(), TDate(1, 1, 2020));
}

} // namespace

}  // namespace t_var_test
