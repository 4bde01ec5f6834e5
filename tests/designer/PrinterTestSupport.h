// Helpers of the printer tests: a fixture with the message route, the
// printer check's settings and files in the test's home, the suite's
// drivers, and a test driver whose printers fail the device-context test.
#pragma once

#include "tests/designer/MessageRouteTestSupport.h"
#include "tests/support/TestHome.h"

#include "components/lprint/LPrint.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "drivers/Drivers.h"
#include "drivers/PdfPrinter.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/win/printing/Spooler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace printertest {

// Tests pick a failing or a working printer by the driver name they install it under, then read
// what the user would have been told from the recorded boxes. Each test starts from reset printer
// state, because the desktop settings, printer lists, default printer and hooks are globals that
// would otherwise carry over. Setup therefore builds on the message route first, and teardown
// takes that route down last.
constexpr const char* BrokenDriverName = "Broken Driver";

// A driver whose device contexts have no page (or cannot be made at all).
class TBrokenDriver : public TPrinterDriver {
public:
    int DevicesMade = 0;
    // Picks the failure: false gives a device with default, empty measurements, true gives a null
    // device.
    bool NoContext = false;

    bool GetDevMode(const TPrinterEntry& printer, TDevModeBuffer& devMode) override
    {
        devMode = TDevModeBuffer(printer.Name.c_str());
        return true;
    }
    bool MergeDevMode(const TPrinterEntry& printer, const TDevModeBuffer&, TDevModeBuffer& out) override
    {
        // The requested changes are ignored, so the merged result is a fresh mode holding just the
        // printer's name.
        return GetDevMode(printer, out);
    }
    // As in the Windows call of this name, -1 means failure or an unsupported query.
    int DeviceCapabilities(const TPrinterEntry&, WORD, char*, const DEVMODE*) override { return -1; }
    std::shared_ptr<TGdiPrinterDevice> CreateDevice(const TPrinterEntry&, const std::string&,
                                                    const DEVMODE*) override
    {
        // Counted before the refusal, so a first call with NoContext set still takes the count
        // from 0 to 1.
        ++DevicesMade;
        if (NoContext)
            return nullptr;
        return std::make_shared<TMemoryPrinterDevice>(TGdiDeviceInfo{});   // a page of 0 x 0
    }
};

class PrinterTest : public designertest::MessageRouteFixture {
protected:
    PrinterTest()
        : MessageRouteFixture("1282=No printer can be used.\n1283=%s is now the default printer.\n"
                              "7827=Printers\n1664=The layout cannot be stored.\n"
                              "1665=The layout is refused.\n1666=The layout is too large.\n",
                              "\n", IDOK)
    {
    }

    void SetUp() override
    {
        MessageRouteFixture::SetUp();
        RegisterKavexDrivers();
        broken = std::make_shared<TBrokenDriver>();
        RegisterPrinterDriver(BrokenDriverName, broken);
        // Must be read before the next line overwrites it; TearDown puts it back.
        savedSystem = DeskTop.SystemDirectory;
        DeskTop.SystemDirectory = testsupport::HomePath("shared/");
        DeskTop.PrinterCheckEnabled = false;
        DeskTop.DisablePrinterDevModeCheck = false;
        DeskTop.PrinterSecurityCheckDisabled = false;
        BadPrinterList.Clear();
        LumoPrinters.Flush();
        SetLPrinterDefault("", nullptr);
        SetPrinterCheckHooks({});
    }

    void TearDown() override
    {
        RegisterPrinterDriver(BrokenDriverName, nullptr);
        SetPrinterCheckHooks({});
        SetDevModePromptHandler(nullptr);
        BadPrinterList.Clear();
        LumoPrinters.Flush();
        DeskTop.SystemDirectory = savedSystem;
        DeskTop.PrinterCheckEnabled = false;
        DeskTop.DisablePrinterDevModeCheck = false;
        DeskTop.PrinterSecurityCheckDisabled = false;
        // Last, since it removes the box hook: a message shown during the clean-up above is still
        // recorded, not displayed.
        MessageRouteFixture::TearDown();
    }

    // A failed assertion leaves just this helper, and the calling test runs on unless it checks
    // for fatal failures itself.
    static void Install(const char* name, const char* driver = VirtualDriverName, bool makeDefault = false)
    {
        ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{name, driver, "FILE:"}));
        if (makeDefault) {
            ASSERT_TRUE(SetDefaultPrinter(name));
        }
    }

    // Joins without a separator, so the directory has to end in a slash, as "shared/" does.
    std::string SystemFile(const char* name) const { return DeskTop.SystemDirectory + name; }

    // The texts of the boxes shown, as UTF-8.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes)
            texts.push_back(QString::fromStdU16String(box.text).toStdString());
        return texts;
    }
    // Matches a case-sensitive substring; an empty part is found as soon as one box was shown.
    bool HasBox(const std::string& part) const
    {
        for (const std::string& text : BoxTexts())
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }

    // Shared with the driver registration, so a test can set NoContext or read DevicesMade on the
    // driver in use.
    std::shared_ptr<TBrokenDriver> broken;
    std::string savedSystem;
};

} // namespace printertest
