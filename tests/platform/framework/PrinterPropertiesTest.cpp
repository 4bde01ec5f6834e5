/*
 * Drives the printer properties dialog without a user: an execute hook receives the dialog, fills
 * in or measures its controls, and returns the button that ends it. One test follows typed values
 * into the device mode passed to the dialog, including a refused entry and the retry after it. The
 * other compares the width of the shown window with that of its title.
 */
#include "platform/framework/PrinterProperties.h"

#include "FrameworkTestSupport.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/printing/Spooler.h"

#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace printer_properties_test {

namespace {

class PrinterProperties : public fwtest::FrameworkTest {
protected:
    // The hooks capture locals of the test body by reference, and those are gone by now. They are
    // removed before the base class pumps leftover messages, so that nothing handled there can
    // call them.
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        SetMessageBoxHook(nullptr);
        FrameworkTest::TearDown();
    }
};

TEST_F(PrinterProperties, TakesCheckedValuesIntoTheDeviceMode)
{
    TDevModeBuffer dm("Shelf");
    dm.Get()->dmPaperSize = 9;
    dm.Get()->dmPaperWidth = 2100;
    dm.Get()->dmPaperLength = 2970;
    int boxes = 0;
    SetMessageBoxHook([&](const TMessageBoxRecord&) { return ++boxes, IDOK; });
    int round = 0;
    TDialog::SetExecuteHook([&](TDialog& d) {
        if (round == 0) {
            EXPECT_EQ(dynamic_cast<TEdit*>(d.ChildWithId(TPrinterPropertiesDialog::IdWidth))->GetText(), "2100");
        }
        dynamic_cast<TComboBox*>(d.ChildWithId(TPrinterPropertiesDialog::IdOrientation))->SetSelIndex(1);
        // The hook runs once per attempt: round 0 types "10cm", which brings up the message box,
        // and round 1 types "1000", which is accepted.
        dynamic_cast<TEdit*>(d.ChildWithId(TPrinterPropertiesDialog::IdWidth))->SetText(round++ ? "1000" : "10cm");
        dynamic_cast<TEdit*>(d.ChildWithId(TPrinterPropertiesDialog::IdCopies))->SetText("3");
        return IDOK;
    });
    TPrinterPropertiesDialog dialog(nullptr, "Shelf", dm);
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_EQ(boxes, 1);   // "10cm" refused once
    EXPECT_EQ(dm.Get()->dmOrientation, DMORIENT_LANDSCAPE);
    // Changing only the width, 2100 to 1000, turns the A4 paper into a user-defined one; the
    // untouched length stays 2970.
    EXPECT_EQ(dm.Get()->dmPaperSize, DMPAPER_USER);
    EXPECT_EQ(dm.Get()->dmPaperWidth, 1000);
    EXPECT_EQ(dm.Get()->dmPaperLength, 2970);
    EXPECT_EQ(dm.Get()->dmCopies, 3);
}

// The dialog is wide enough for a window manager to show its title whole:
// the printer's name in the bold face title bars use, beside the window's
// icon and buttons (each about as wide as the title bar is high).
TEST_F(PrinterProperties, TheWindowIsWideEnoughForItsWholeTitle)
{
    for (const char* name : {"Kavex Virtual Printer",
                             "Kavex Virtual Printer of the Shipping Department, Second Floor, West Building"}) {
        TDevModeBuffer dm(name);
        int width = 0;
        QString caption;
        QFont font;
        int bar = 0;
        TDialog::SetExecuteHook([&](TDialog& d) {
            QWidget* w = d.GetWidget();
            w->show();
            // Showing and pumping first lets pending layout and resize events settle before the
            // width is read.
            fwtest::Pump();
            width = w->width();
            caption = w->windowTitle();
            font = w->font();
            font.setBold(true);
            bar = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
            return IDCANCEL;
        });
        TPrinterPropertiesDialog dialog(nullptr, name, dm);
        dialog.Execute();
        EXPECT_EQ(caption, QStringLiteral("Properties of ") + QString::fromUtf8(name));
        const QFontMetrics metrics(font);
        // With a bar of 20 and a font height of 16, the window needs 100 pixels beyond the
        // caption.
        EXPECT_GE(width, metrics.horizontalAdvance(caption) + 5 * std::max(bar, metrics.height())) << name;
    }
}

} // namespace

}  // namespace printer_properties_test
