// Shared pieces of the tests of the label's editing operations: a label
// whose screen shows one pixel per label unit (2540 dots per inch at zoom
// 100, no margin, no scrolling), so that device points and label points are
// the same numbers, with a language module for the names and messages.
#pragma once

#include "tests/support/WidgetApplication.h"
#include "tests/designer/MessageRecorder.h"
#include "tests/support/TestHome.h"
#include "tests/designer/model/LabelWindowsDouble.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelUndo.h"
#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"

#include <gtest/gtest.h>


#include <memory>
#include <string>
#include <vector>

namespace edittest {

// A memory device context of 800 x 600 pixels for drag steps and their end.
class TCanvas {
public:
    TCanvas()
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, 800, 600);
        old = SelectObject(dc, bitmap);
        target = std::make_unique<TDC>(dc);
    }
    ~TCanvas()
    {
        target.reset();
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    TDC& operator*() { return *target; }

private:
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    std::unique_ptr<TDC> target;
};

// The application object windows need, made once for the test program.
inline void EnsureApplication()
{
    testsupport::WidgetApplication();
}

// An in-place editor on an object (null: on none) that edits in the given
// mode.
class TEditedObjectLink : public TOnScreenEditLink {
public:
    explicit TEditedObjectLink(TObject* object = nullptr, int mode = 1) : Object(object), Mode(mode) {}
    TObject* GetEditedObject() const override { return Object; }
    int GetMode() const override { return Mode; }
    void HideCaret() override {}
    void ShowCaret() override {}
    void RebuildLines() override {}
    TObject* Object;
    int Mode;
};

class EditFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = std::make_unique<TLanguageModule>(
            "7611=Text\n7612=Box\n9182=Group\n7572=objects selected\n7576=Error\n7577=Not printed\n"
            "1596=The object is used by others.\\n%s\n155101=The name is taken.\\n%s\n7502=Stock\n",
            "RESTST");
        CurrentLanguageModule = module.get();
        label = std::make_unique<TLabel>(LabelKindLabel, labelHasWindows ? &windows : nullptr);
        label->ScreenScale.SetFromResolution(2540, 2540);
        label->ScreenScale.zoom = 100;
        label->MemoryScale = label->ScreenScale;
        label->ViewMargin = POINT{0, 0};
        label->ViewScroll = POINT{0, 0};
    }
    void TearDown() override
    {
        label.reset();
        CurrentLanguageModule = nullptr;
    }

    // A base object of the label (the label owns it).
    TObject* Add(int32_t id, const char* name, RECT r)
    {
        auto* o = new TObject(label.get(), id, r.left, r.top, r.right - r.left, r.bottom - r.top);
        o->Name = name;
        // Laid out as given: a refresh keeps its size (a plain object's own
        // size limits would otherwise widen the small test rectangles).
        o->NeedsRecalc = 0;
        label->AddObject(o, false);
        return o;
    }
    // A variable of the label of an input kind.
    TVar* AddVar(int32_t id, int32_t inputType)
    {
        auto* v = new TVar(label.get(), id);
        v->InputType = inputType;
        std::snprintf(v->Name, sizeof(v->Name), "V%d", id);
        v->LongName = v->Name;
        label->GetVariables().Add(v);
        return v;
    }
    static void Bind(TObject* o, TVar* v)
    {
        o->Var = v;
        ++v->UseCount;
    }
    // A group of the label made of members (selected state as given).
    TGroup* Group(int32_t id, const char* name, const std::vector<TObject*>& members)
    {
        auto* g = new TGroup(label.get(), id);
        g->Name = name;
        for (TObject* m : members) {
            g->Members.push_back(m);
            m->Group = g;
        }
        g->TakeMemberNames();
        g->RecalcSize();
        label->AddObject(g, false);
        return g;
    }
    std::vector<std::string> Names(const std::vector<TObject*>& list) const
    {
        std::vector<std::string> names;
        for (const TObject* o : list)
            names.push_back(o->Name);
        return names;
    }
    std::vector<std::string> Selected() const { return Names(label->GetSelection()); }
    TObject* ById(int32_t id) const { return label->FindObjectById(id); }

    std::unique_ptr<TLanguageModule> module;
    // The windows the label was made with: cancelled dialogs and no editor
    // unless a test answers a call, or puts the program's windows behind.
    TLabelWindowsDouble windows;
    // Cleared before SetUp: the label is made without windows.
    bool labelHasWindows = true;
    std::unique_ptr<TLabel> label;
};

// Records the messages shown with the error details handed over with each
// (code and text of every entry).
class TDetailRecorder {
public:
    struct TShown {
        int number = 0;
        std::string parameter;
        std::vector<std::pair<int, std::string>> codes;
    };
    TDetailRecorder()
    {
        ReleaseErrorHandler();
        ReleaseSilentError();
        RegisterAutoClass("LLog5.ErrorHandler", [this] { return std::make_shared<Handler>(this); });
    }
    ~TDetailRecorder()
    {
        ReleaseErrorHandler();
        ReleaseSilentError();
        UnregisterAutoClass("LLog5.ErrorHandler");
    }
    TDetailRecorder(const TDetailRecorder&) = delete;
    TDetailRecorder& operator=(const TDetailRecorder&) = delete;

    std::vector<TShown> Shown;
    // The button the recorded messages answer with.
    int32_t Answer = MSG_ANSWER_OK;

private:
    class Handler : public TAutoObject {
    public:
        explicit Handler(TDetailRecorder* owner) : Owner(owner) {}
        TAutoValue Invoke(int dispid, int, const std::vector<TAutoValue*>& args) override
        {
            if (dispid == 205 && args.size() >= 2)
                pending.emplace_back(args[0]->i4, WideToUtf8(args[1]->bstr));
            if (dispid == 203 && args.size() >= 7) {
                Owner->Shown.push_back({args[1]->i4, WideToUtf8(args[2]->bstr), pending});
                pending.clear();
                if (args[6])
                    args[6]->i4 = Owner->Answer;
            }
            return TAutoValue::FromI4(0);
        }
        TDetailRecorder* Owner;
        std::vector<std::pair<int, std::string>> pending;
    };
};

inline bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace edittest
