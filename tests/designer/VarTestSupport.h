// Shared pieces of the variable tests: a label with the formats of
// FORMATS.DEF, a controllable clock, test doubles of objects, functions and
// a date picture, and streams standing in for the sub-streams of a label
// file.
#pragma once

#include "components/lgood/TIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TConcOperator.h"
#include "designer/model/variables/TDateTime.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPicture.h"
#include "designer/model/variables/TVar.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace vartest {

inline std::string FormatsDefPath()
{
    return std::string(KAVEX_SOURCE_DIR) + "/resources/FORMATS.DEF";
}

// The global formats read from the definition file, and a new label whose
// own format list holds copies of them.
inline std::unique_ptr<TLabel> LabelWithGlobalFormats()
{
    GlobalFormats.clear();
    EXPECT_EQ(LoadFormatsDef(FormatsDefPath().c_str(), GlobalFormats), 8);
    auto label = std::make_unique<TLabel>();
    for (const auto& f : GlobalFormats)
        label->GetFormats().push_back(std::make_unique<TFormat>(*f));
    return label;
}

// A moment the clock stands at until it is moved.
struct TTestClock {
    TTime now{TDate(15, 6, 2022), 10, 30, 0};
    void Install()
    {
        SetClockSource([this] { return now; });
    }
};

// Fixture: the global formats and a label whose own list holds them, a
// clock standing at 15 June 2022 10:30:00, and the switches the variables
// read, all put back after each test.
class VarFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.Install();
        label = LabelWithGlobalFormats();
        DeskTop.VariableViewMode = 0;
        DeskTop.ExportingToPrinter = false;
        SilentMode = false;
        ExtLumoError().Clear();
    }
    void TearDown() override
    {
        label.reset();
        GlobalFormats.clear();
        SetClockSource(nullptr);
        DeskTop.VariableViewMode = 0;
        DeskTop.ExportingToPrinter = false;
        SilentMode = false;
        ExtLumoError().Clear();
    }

    // A variable of the label (added to its list) with the format.
    template <typename T = TVar>
    T* Add(int32_t id, int32_t formatId = 0)
    {
        auto* v = new T(label.get(), id);
        v->FormatID = formatId;
        v->UpdateFormat();
        label->GetVariables().Add(v);
        return v;
    }

    std::string CodeList() const
    {
        std::string codes;
        for (int i = 0; i < ExtLumoError().GetCodeCount(); ++i) {
            int32_t code = 0;
            TLumoContents text;
            ExtLumoError().GetEntry(code, text, i);
            codes += std::to_string(code) + ";";
        }
        return codes;
    }
    std::string DetailText(int n) const
    {
        int32_t code = 0;
        TLumoContents text;
        ExtLumoError().GetEntry(code, text, n);
        return text.narrow();
    }

    TTestClock clock;
    std::unique_ptr<TLabel> label;
};

// An object whose printer handling the test chooses.
class TTestObject : public TObject {
public:
    TTestObject(TLabel* label, uint32_t type, TVar* var, bool byPrinter = false)
        : TObject(label, 0), printedByPrinter(byPrinter)
    {
        Type = type;
        Var = var;
    }
    bool UsesPrinterResident() override { return printedByPrinter; }
    bool printedByPrinter;
};

// A function of any kind with chosen answers.
class TTestOperator : public TOperator {
public:
    TTestOperator(TLabel& label, int32_t id, int32_t kind) : TOperator(label, id) { OperatorKind = kind; }
    bool GetOutputValue(int32_t, TLumoContents& text) override
    {
        if (!outputText)
            return false;
        text = TLumoContents(outputText);
        return true;
    }
    bool IsPrinterEvaluated() override { return printerEvaluated; }
    const char* outputText = nullptr;
    bool printerEvaluated = false;
};

// A concatenation whose printer evaluation the test chooses.
class TTestConc : public TConcOperator {
public:
    TTestConc(TLabel& label, int32_t id) : TConcOperator(label, id) {}
    bool IsPrinterEvaluated() override { return printerEvaluated; }
    bool printerEvaluated = false;
};

// Links a function to its inputs and outputs as the function reader does.
inline void Link(TOperator* op, std::initializer_list<TVar*> inputs, std::initializer_list<TVar*> outputs)
{
    for (TVar* in : inputs) {
        op->InVars.Add(in);
        in->GetConsumers().push_back(op);
    }
    for (TVar* out : outputs)
        op->OutVars.Add(out);
}

// A date picture standing in for the real one: values "DD.MM.YYYY",
// stepped by the step record's days, formatted from a native date.
class TTestDatePicture : public TPicture {
public:
    TTestDatePicture()
    {
        Type = PictureDate;
        Text = "DD.MM.YYYY";
    }
    TTestDatePicture(const TTestDatePicture&) = default;
    static bool Parse(const TLumoContents& value, TDate& date)
    {
        int d = 0, m = 0, y = 0;
        if (std::sscanf(value.narrow().c_str(), "%d.%d.%d", &d, &m, &y) != 3)
            return false;
        date = TDate(d, m, y);
        return true;
    }
    static TLumoContents Write(const TDate& date)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%02d.%02d.%04d", date.DayOfMonth(), date.Month(), date.Year());
        return TLumoContents(text);
    }
    int Step(TLumoContents& value, const TStepInfo& step, int32_t incrementType) override
    {
        TDate date;
        if (!Parse(value, date))
            return 0;
        value = Write(date.AddDays(int64_t(step.StepDay) * StepDirection(incrementType)));
        return 0;
    }
    int FormatValue(TLumoContents& out, const TNativeValue& v) override
    {
        out = Write(TDate(v.Day, v.Month, v.Year));
        return 0;
    }
    int Normalize(TLumoContents value, TLumoContents& out) override
    {
        TDate date;
        if (!Parse(value, date))
            return -1;
        out = Write(date);
        return 0;
    }
};

// Gives a variable two test date pictures.
inline void UseTestDatePictures(TVar& v)
{
    delete v.InputPicture;
    delete v.OutputPicture;
    v.InputPicture = new TTestDatePicture();
    v.OutputPicture = new TTestDatePicture();
}

// The 57 sub-streams of a label file, each its own stream; a reader can be
// given only some of them, as an older file would have.
struct TStreams {
    std::array<std::stringstream, TIO::MaxStreams> s;

    void AttachOut(TIO& io)
    {
        for (int i = 0; i < TIO::MaxStreams; ++i)
            io.AttachOutStream(i, &s[size_t(i)]);
        io.Open();
    }
    void AttachIn(TIO& io, const std::set<int>& missing = {})
    {
        for (int i = 0; i < TIO::MaxStreams; ++i) {
            s[size_t(i)].seekg(0);
            io.AttachInStream(i, missing.count(i) ? nullptr : &s[size_t(i)]);
        }
        io.Open();
    }
};

} // namespace vartest
