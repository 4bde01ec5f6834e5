// Shared pieces of the object tests: a label with a language module that
// knows the name stems and the rename message, key state put back after
// every test, object doubles; an application object for fonts, and a
// printer device that stands in for a label printer's driver: it keeps every
// pass-through escape (the driver command and its payload) and answers
// success.
#pragma once

#include "tests/designer/MessageRecorder.h"
#include "tests/support/TestHome.h"
#include "tests/designer/model/LabelWindowsDouble.h"

#include "components/lgood/TIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/services/LanguageModule.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/win/gdi/GdiQt.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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
        label = std::make_unique<TLabel>(LabelKindLabel, &windows);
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
    // The windows the label was made with: cancelled dialogs unless a test
    // answers a call or puts the program's windows behind.
    TLabelWindowsDouble windows;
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

namespace objtest {

// Text needs an application object; when no other test has made one, a
// QApplication is made and kept.
inline void EnsureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "designer_objects_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

class TDriverRecorder : public TMemoryPrinterDevice {
public:
    struct TCommand {
        int Command = 0;
        std::vector<uint8_t> Payload;
    };

    // A page of 4 x 6 inches at dpi, with bitsPixel bits a pixel.
    TDriverRecorder(int dpi, int bitsPixel) : TMemoryPrinterDevice(Info(dpi, bitsPixel)) {}

    int Escape(int escape, int inSize, const char* in, int, char*) override
    {
        if (escape != PASSTHROUGH || inSize < 6 || !in)
            return 0;
        TCommand command;
        command.Command = int(int16_t(uint16_t(uint8_t(in[2]) | (uint8_t(in[3]) << 8))));
        command.Payload.assign(reinterpret_cast<const uint8_t*>(in) + 6, reinterpret_cast<const uint8_t*>(in) + inSize);
        Commands.push_back(std::move(command));
        return 1;
    }

    std::vector<TCommand> Commands;

private:
    static TGdiDeviceInfo Info(int dpi, int bitsPixel)
    {
        TGdiDeviceInfo info;
        info.DpiX = info.DpiY = dpi;
        info.PhysicalWidth = info.PrintableWidth = 4 * dpi;
        info.PhysicalHeight = info.PrintableHeight = 6 * dpi;
        info.BitsPixel = bitsPixel;
        return info;
    }
};

} // namespace objtest
