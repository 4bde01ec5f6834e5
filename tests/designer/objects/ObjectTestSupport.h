// Shared pieces of the object tests: a label with a language module that
// knows the name stems and the rename message, key state put back after
// every test, and object doubles.
#pragma once

#include "tests/designer/shell/MessageRecorder.h"
#include "tests/support/TestHome.h"

#include "components/lgood/TIO.h"
#include "designer/document/TLabel.h"
#include "designer/objects/TGroup.h"
#include "designer/objects/TObject.h"
#include "designer/shell/services/LanguageModule.h"
#include "platform/framework/KeyboardInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace objecttest {

inline void SetShift(bool down)
{
    BYTE state[256] = {};
    state[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(state);
}

class ObjectFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = std::make_unique<TLanguageModule>(
            "7611=Text\n7612=Box\n9182=Group\n155101=The name is taken.\\n%s\n", "RESTST");
        CurrentLanguageModule = module.get();
        SetShift(false);
        label = std::make_unique<TLabel>();
    }
    void TearDown() override
    {
        label.reset();
        SetShift(false);
        CurrentLanguageModule = nullptr;
    }

    // A base object of the label's list (the label owns it).
    TObject* Add(int32_t id, const char* name, RECT r = RECT{0, 0, 100, 100})
    {
        auto* o = new TObject(label.get(), id, r.left, r.top, r.right - r.left, r.bottom - r.top);
        o->Name = name;
        label->AddObject(o, false);
        return o;
    }

    std::unique_ptr<TLanguageModule> module;
    std::unique_ptr<TLabel> label;
};

inline bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::string Show(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

} // namespace objecttest
