#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/ui/view/lumoView.h"
#include "designer/ui/frame/LabelWindow.h"

#include "components/lbars/CommandIds.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelEditor.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/printing/TRFIDTagManager.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/model/variables/TVar.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/ui/frame/TRuler.h"
#include "designer/ui/frame/lumoChild.h"
#include "designer/ui/shell/lumoApp.h"
#include "designer/ui/view/TAlignDialog.h"
#include "designer/ui/view/TStockView.h"
#include "platform/framework/TCommandEnabler.h"
#include "platform/framework/TCommonDialogs.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TDecoratedFrame.h"
#include "platform/framework/TMDIClient.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/framework/TScroller.h"
#include "tests/designer/MessageRecorder.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace lumo_view_test {

namespace {

using neighbourtest::InstallPrinter;

// Records the help calls instead of opening a viewer.
class TRecordingHelp : public THtmlHelpDll {
public:
    HWND HtmlHelpA(HWND, const char*, UINT command, DWORD_PTR data) override
    {
        calls.push_back({command, data});
        return reinterpret_cast<HWND>(1);
    }
    std::vector<std::pair<UINT, DWORD_PTR>> calls;
};

class LabelView : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        InstallPrinter("Kavex Virtual Printer", true);
        manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(*manager);
        doc = dynamic_cast<lumoDocument*>(
            manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
        ASSERT_NE(doc, nullptr);
        view = new lumoView(*doc);
    }
    void TearDown() override
    {
        manager.reset();  // the document takes its view along
        HtmlHelpLibrary = nullptr;
        HelpPending = false;
        FrameworkTest::TearDown();
    }

    // The view shown, 400 x 300 pixels, on a label of 2 x 1 inch holding a
    // selected box of 10 x 5 mm at (5, 5) mm.
    TRectangle* ShowWithSelectedBox()
    {
        TLabel* label = doc->GetLabel();
        label->SetLabelSize(5080, 2540);
        view->Attr.W = 400;
        view->Attr.H = 300;
        view->Create();
        view->ShowWindow(SW_SHOW);
        fwtest::Pump();
        auto* box = new TRectangle(label, label->NextObjectId());
        box->Type = ObjectBox;
        box->Rect = RECT{500, 500, 1500, 1000};
        label->AddObject(box, false);
        label->SetObjectSelected(box, true);
        return box;
    }

    std::unique_ptr<lumoDocManager> manager;
    lumoDocument* doc = nullptr;
    lumoView* view = nullptr;
};

TEST_F(LabelView, PaintsTheLabelAsAWhiteSheetOnTheDesk)
{
    doc->GetLabel()->SetLabelSize(5080, 2540);  // 2 x 1 inch: 192 x 96 pixels
    // One label on a paper of its own size: the desk begins beyond the
    // paper's shadow.
    TLabelSettings& settings = doc->GetLabel()->Settings;
    settings.PhysicalSize = TSizePair{5080, 2540};
    settings.LabelOffset = TSizePair{0, 0};
    settings.LabelCount = TSizePair{1, 1};
    view->SetBkgndColor(TColor(RGB(0, 128, 128)));
    view->Attr.W = 400;
    view->Attr.H = 300;
    view->Create();
    view->ShowWindow(SW_SHOW);
    fwtest::Pump();
    const RECT sheet = view->GetLabelRect();
    EXPECT_EQ(sheet.right - sheet.left, 192);
    EXPECT_EQ(sheet.bottom - sheet.top, 96);
    const QImage image = view->GetClientWidget()->grab().toImage();
    const QRgb inside = image.pixel((sheet.left + sheet.right) / 2, (sheet.top + sheet.bottom) / 2);
    EXPECT_EQ(inside & 0xFFFFFF, 0xFFFFFFu);
    const QRgb desk = image.pixel(sheet.right + 20, sheet.bottom + 20);
    EXPECT_EQ(qRed(desk), 0);
    EXPECT_EQ(qGreen(desk), 128);
    EXPECT_EQ(qBlue(desk), 128);
    EXPECT_EQ(LabelWindow(*doc->GetLabel()), view);
}

TEST_F(LabelView, ASelectionDraggedInTheViewComesBackWithUndo)
{
    TLabel* label = doc->GetLabel();
    TRectangle* box = ShowWithSelectedBox();
    ASSERT_NE(box, nullptr);

    // The drag the view makes of a mouse move: 20 pixels right, 10 down.
    TLabelEditor(*label).StartDragSelection(view->GetProduction());
    ASSERT_TRUE(TLabelEditor(*label).CanMoveSelectionTo(POINT{20, 10}));
    TLabelEditor(*label).MoveSelectionStep(POINT{20, 10});
    TLabelEditor(*label).FinishDrag();
    fwtest::Pump();
    const RECT moved = label->GetSelection().empty() ? RECT{} : label->GetSelection().front()->Rect;
    EXPECT_GT(moved.left, 500);
    EXPECT_GT(moved.top, 500);
    EXPECT_EQ(moved.right - moved.left, 1000);

    // Undo puts it back where it was; redo moves it again.
    ASSERT_EQ(label->Undo(true), 1);
    fwtest::Pump();
    ASSERT_EQ(label->GetObjects().size(), 1u);
    EXPECT_EQ(label->GetObjects().front()->Rect, (RECT{500, 500, 1500, 1000}));
    ASSERT_EQ(label->Redo(), 1);
    EXPECT_EQ(label->GetObjects().front()->Rect, moved);
}

TEST_F(LabelView, SetupMarkRefusesClosing)
{
    view->SetupMark = 1;
    EXPECT_FALSE(view->CanClose());
    view->SetupMark = 0;
    EXPECT_TRUE(view->CanClose());
}

TEST_F(LabelView, LabelSetupShowsItsHelpTopicWhileHelpIsPending)
{
    TRecordingHelp help;
    HtmlHelpLibrary = &help;
    view->Create();
    view->HandleMessage(WM_COMMAND, CM_LABELSETUP, 0);
    EXPECT_TRUE(help.calls.empty());

    HelpPending = true;
    view->HandleMessage(WM_COMMAND, CM_LABELSETUP, 0);
    EXPECT_FALSE(HelpPending);
    ASSERT_EQ(help.calls.size(), 1u);
    EXPECT_EQ(help.calls[0].second, DWORD_PTR(CM_LABELSETUP));
}

TEST_F(LabelView, ToolCommandsAreEnabledWhileTheLabelMayBeEdited)
{
    const UINT commands[] = {
        CM_ZOOMTOOL,      CM_ZOOMBACK,      CM_TOOL_SELECT, CM_TOOL_RICHTEXT, CM_TOOL_ELLIPSE,
        CM_TOOL_FREELINE, CM_TOOL_PARAGRAPH, CM_TOOL_TEXT3,  CM_TOOL_RECTANGLE,
    };
    for (UINT id : commands) {
        TCommandEnabler ce(id);
        view->EvCommandEnable(ce);
        EXPECT_TRUE(ce.IsHandled()) << id;
        EXPECT_TRUE(ce.GetEnabled()) << id;
    }
    // The sub-kind commands have no enabler of the view.
    TCommandEnabler other(CM_TOOL_TEXTVARKIND2);
    view->EvCommandEnable(other);
    EXPECT_FALSE(other.IsHandled());

    delete doc->GetData().ReleaseLabel();
    for (UINT id : commands) {
        TCommandEnabler ce(id);
        view->EvCommandEnable(ce);
        EXPECT_FALSE(ce.GetEnabled()) << id;
    }
    EXPECT_FALSE(view->CanEditLabel(true, true));
    EXPECT_EQ(view->ChangePrinterAndRedraw(), TLabelPrinterBinder::NoPrinterName);
}

TEST_F(LabelView, ChangePrinterAndRedrawReportsAPrinterThatIsGone)
{
    EXPECT_EQ(view->ChangePrinterAndRedraw(), 0);
    EXPECT_TRUE(doc->GetLabel()->GetPrinter().IsBound());
    ASSERT_TRUE(DeletePrinterEntry("Kavex Virtual Printer"));
    EXPECT_EQ(view->ChangePrinterAndRedraw(), TLabelPrinterBinder::PrinterNotInstalled);
}

TEST_F(LabelView, UnitFollowsTheLabelOrStepsOn)
{
    doc->GetLabel()->SetUnitType(2);
    view->SetUnit(-2);
    EXPECT_EQ(view->GetUnit(), 2);
    view->SetUnit(-1);
    EXPECT_EQ(view->GetUnit(), 3);
    view->SetUnit(-1);
    EXPECT_EQ(view->GetUnit(), 0);
    EXPECT_EQ(doc->GetLabel()->GetUnitType(), 0);
    view->SetUnit(9);
    EXPECT_EQ(view->GetUnit(), 0);
}

// The rulers' zero stands where the view draws the label's corner, after
// the label opened scrolled into the middle of its desk and after a zoom.
TEST_F(LabelView, RulersFollowTheScrollPositionTheLabelSets)
{
    TDecoratedMDIFrame frame("designer");
    frame.Attr.W = 900;
    frame.Attr.H = 700;
    frame.Create();
    frame.ShowWindow(SW_SHOW);
    auto* child = new lumoChild(*frame.GetMDIClient(), "label", view);
    child->Create();
    view->SetChild(child);
    TLabel* label = view->GetLabel();
    child->SetLabel(label);
    child->Layout(true);
    fwtest::Pump();
    const auto agree = [&] {
        for (TRuler* ruler : {child->GetHorizontalRuler(), child->GetVerticalRuler()}) {
            const bool h = ruler->GetOrientation() == TRuler::Horizontal;
            // Label position 0 in the ruler (margin less scroll) and in the
            // view's client area (less the draw origin) are the same pixel.
            const int inRuler = (h ? label->ViewMargin.x : label->ViewMargin.y) - ruler->GetScrollOffset();
            const int inView = -(h ? label->GetDrawOrigin().x : label->GetDrawOrigin().y);
            EXPECT_EQ(inRuler, inView) << (h ? "horizontal" : "vertical");
        }
    };
    label->ZoomToFit(1);
    label->UpdateScrollRange(1);
    ASSERT_GT(label->ViewScroll.x, 0);
    agree();
    label->SetZoom(300);
    agree();
    child->SetClientWindow(nullptr);
    child->SetLabel(nullptr);
}

// After the label setup the rulers take the label's unit, and the position
// the status bar shows is read in it too.
TEST_F(LabelView, ThePositionIsInTheRulersUnit)
{
    TDecoratedMDIFrame frame("designer");
    frame.Create();
    auto* child = new lumoChild(*frame.GetMDIClient(), "label", view);
    child->Create();
    view->SetChild(child);
    child->SetLabel(view->GetLabel());
    view->SetUnit(0);
    child->InvalidateRulers(1);
    EXPECT_EQ(child->GetHorizontalRuler()->GetUnit(), 1);
    EXPECT_EQ(view->GetUnit(), 1);
    child->SetClientWindow(nullptr);
    child->SetLabel(nullptr);
}

TEST_F(LabelView, AClosedViewNoLongerHearsItsLabel)
{
    // A view without a window keeps the document, and so the label, after
    // the label's view closes (the document goes with its last view); the
    // document deletes it with itself.
    new TView(*doc);
    TLabel* label = doc->GetLabel();
    ASSERT_EQ(LabelWindow(*label), view);
    EXPECT_FALSE(label->Views.Empty());
    delete view;
    view = nullptr;
    EXPECT_EQ(LabelWindow(*label), nullptr);
    EXPECT_TRUE(label->Views.Empty());
    // What the label announces now goes nowhere.
    label->Views.Changed();
    label->ShowSelectionStatus(true);
    label->ShowPrinterName();
}

TEST_F(LabelView, StockViewShowsItsLabelToo)
{
    auto* stock = dynamic_cast<TStockDocument*>(
        manager->CreateDoc(StockTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    ASSERT_NE(stock, nullptr);
    auto* stockView = new TStockView(*stock);
    EXPECT_EQ(stockView->GetLabel(), stock->GetLabel());
    EXPECT_EQ(LabelWindow(*stock->GetLabel()), stockView);
    EXPECT_FALSE(stock->GetLabel()->Views.Empty());
    stockView->SetEditMode(-2);
    EXPECT_EQ(stockView->GetEditMode(), 0);
    EXPECT_EQ(stockView->ChangePrinterAndRedraw(), 0);
}

} // namespace

// ---------------------------------------------------------------- production preview

namespace {

// A run over a label of 2 x 5 black labels, its view in the production
// preview showing 10 labels of which the first `skip` stay empty.
class ProductionPreview : public LabelView {
protected:
    void Prepare(int skip)
    {
        label = doc->GetLabel();
        label->SetLabelSize(1270, 1270);  // half an inch: 48 pixels
        TLabelSettings& settings = label->Settings;
        settings.LabelCount = TSizePair{2, 5};
        settings.Gap = TSizePair{0, 0};
        settings.LabelOffset = TSizePair{0, 0};
        settings.PhysicalSize = TSizePair{2540, 6350};
        auto* box = new TRectangle(label, label->NextObjectId());
        box->Type = ObjectBox;
        box->Rect = RECT{250, 250, 1020, 1020};
        label->AddObject(box, false);
        this->box = box;
        params.SkipLabels = skip;
        params.Quantity = 10;
        run = std::make_unique<TProduction>(label, 2, &params);
        run->Start();
        ASSERT_EQ(run->PreparePage(true), 0);
        if (refused) {
            // A box takes no printer clock: every label of the run fails.
            auto* clock = new TVar(label, 1);
            clock->InputType = VarPrinterClock;
            label->GetVariables().Add(clock);
            box->Var = clock;
            box->VarId = clock->ID;
        }
        view->Attr.W = 400;
        view->Attr.H = 500;
        view->Create();
        view->ShowWindow(SW_SHOW);
        view->SetProduction(run.get());
        view->SetProductionLabelCount(10);
        view->EnterProductionPreview();
        fwtest::Pump();
    }
    void TearDown() override
    {
        if (view) {
            view->LeaveProductionPreview();
            view->SetProduction(nullptr);
        }
        run.reset();
        LabelView::TearDown();
    }
    // Whether the box shows in the label cell (column, row): dark pixels
    // inside the cell, away from its outline.
    bool Dark(int column, int row)
    {
        const QImage image = view->GetClientWidget()->grab().toImage();
        const RECT sheet = view->GetLabelRect();
        int dark = 0;
        for (int y = 4; y < 44; ++y)
            for (int x = 4; x < 44; ++x)
            {
                // (black, not the red marker line of the page end)
                const QRgb p = image.pixel(sheet.left + column * 48 + x, sheet.top + row * 48 + y);
                dark += qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100;
            }
        return dark > 0;
    }
    TLabel* label = nullptr;
    TRectangle* box = nullptr;
    bool refused = false;
    TProductionParams params;
    std::unique_ptr<TProduction> run;
};

TEST_F(ProductionPreview, SkippedPositionsStayEmptyAndTheOthersShowTheirLabel)
{
    Prepare(3);
    ASSERT_EQ(view->GetMode(), ViewModePreview);
    std::string cells;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 2; ++column)
            cells += Dark(column, row) ? '#' : '.';
    EXPECT_EQ(cells, "...#######");
    EXPECT_EQ(label->PaintMode, 0) << "the preview state goes back to idle";
    view->LeaveProductionPreview();
    EXPECT_EQ(view->GetMode(), ViewModePointer);
}

TEST_F(ProductionPreview, ALabelTheRunCannotFillStopsThePreview)
{
    testsupport::TMessageRecorder messages;
    refused = true;
    Prepare(0);
    EXPECT_EQ(label->PaintMode, 3);
    ASSERT_FALSE(messages.Numbers().empty());
    EXPECT_EQ(messages.Numbers().front(), ProductionContentRefused);
    // Each row gives up at its first label; once stopped, nothing is drawn.
    const size_t shown = messages.Numbers().size();
    EXPECT_LE(shown, 5u);
    for (int row = 0; row < 5; ++row)
        EXPECT_FALSE(Dark(0, row) || Dark(1, row)) << row;
    view->Invalidate();
    fwtest::Pump();
    EXPECT_EQ(messages.Numbers().size(), shown);
}

} // namespace

// ---------------------------------------------------------------- RFID settings files

namespace {

class RfidSettingsCommands : public LabelView {
protected:
    void SetUp() override
    {
        LabelView::SetUp();
        view->Create();
        folder = std::filesystem::temp_directory_path() / ("rfidview" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        TCommonDialog::SetHook(nullptr);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        LabelView::TearDown();
    }
    // The file dialogs answer this path.
    void Answer(const std::string& path)
    {
        TCommonDialog::SetHook([path](TCommonDialog& dialog) {
            dynamic_cast<TOpenSaveDialog&>(dialog).GetData().SetFileName(path);
            return IDOK;
        });
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path folder;
};

TEST_F(RfidSettingsCommands, ADamagedFileIsReportedAndStaysAsItWas)
{
    testsupport::TMessageRecorder messages;
    const std::string bad = (folder / "bad.ini").string();
    std::ofstream(bad, std::ios::binary) << "[RFID]\nnot a settings file";
    const std::string before = Read(bad);
    Answer(bad);
    view->CmImportRfidSettings();
    ASSERT_EQ(messages.Numbers(), std::vector<int>{32551});
    EXPECT_NE(messages.Shown[0].parameter.find(bad), std::string::npos);
    EXPECT_EQ(Read(bad), before);
    EXPECT_FALSE(doc->IsDirty());
}

TEST_F(RfidSettingsCommands, AnExportedFileIsImportedAndMarksTheLabelChanged)
{
    testsupport::TMessageRecorder messages;
    const std::string good = (folder / "tag.ini").string();
    ASSERT_EQ(ExportRfidSettings(*doc->GetLabel(), good, nullptr), 1);
    Answer(good);
    view->CmImportRfidSettings();
    EXPECT_TRUE(messages.Numbers().empty());
    EXPECT_TRUE(doc->IsDirty());

    // Export needs a chosen tag type; a cancelled dialog writes nothing.
    TCommandEnabler ce(CM_EXPORTRFIDSETTINGS);
    view->CeExportRfidSettings(ce);
    EXPECT_FALSE(ce.GetEnabled());
    TCommonDialog::SetHook([](TCommonDialog&) { return IDCANCEL; });
    view->CmExportRfidSettings();
    EXPECT_TRUE(messages.Numbers().empty());
}

} // namespace

namespace {

// A press on a selection handle where it is drawn, and a drag, resize the
// object from that handle (real mouse events on the view).
TEST_F(LabelView, DraggingAHandleWhereItIsDrawnResizesTheObject)
{
    TLabel* label = doc->GetLabel();
    TRectangle* box = ShowWithSelectedBox();
    view->Invalidate();
    fwtest::Pump();
    QWidget* w = view->GetClientWidget();
    const POINT offset = view->GetScrollOffset();
    const RECT device = label->LabelToDeviceRect(box->Rect);
    // The painted handle: ten pixels beyond the corner (the frame grown by
    // one pixel); its middle.
    const QPoint handle(device.right - offset.x + 6, device.bottom - offset.y + 6);
    const RECT before = box->Rect;
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, handle);
    QTest::mouseMove(w, handle + QPoint(15, 10));
    QTest::mouseMove(w, handle + QPoint(30, 20));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, handle + QPoint(30, 20));
    fwtest::Pump();
    EXPECT_EQ(box->Rect.left, before.left);
    EXPECT_EQ(box->Rect.top, before.top);
    EXPECT_GT(box->Rect.right - before.right, 600) << "30 pixels at 96 dpi are about 8 mm";
    EXPECT_GT(box->Rect.bottom - before.bottom, 400);
}

// Zooming keeps the point of the label at the middle of the view where it
// was, after the user scrolled with the wheel: zoom in and out from the
// menu, and fine zoom with Ctrl and the wheel.
TEST_F(LabelView, ZoomKeepsThePointAtTheMiddleOfTheView)
{
    TLabel* label = doc->GetLabel();
    ShowWithSelectedBox();
    label->SetZoom(200);
    fwtest::Pump();
    QWidget* w = view->GetClientWidget();
    const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        fwtest::Pump();
    };
    // The label point shown at the middle of the client area.
    const auto middle = [&] {
        const RECT client = view->GetClientRect();
        const POINT onCanvas{label->ViewScroll.x + client.right / 2 - label->ViewMargin.x,
                             label->ViewScroll.y + client.bottom / 2 - label->ViewMargin.y};
        return DeviceToLogicalPoint(label->ScreenScale, onCanvas.x, onCanvas.y);
    };
    // One scroll unit at the zoom in use, in label units: what the scroll
    // position can be off by.
    const auto slack = [&] {
        return DeviceToLogical(label->ScreenScale, 2 * std::max<int>(1, view->GetScroller()->GetXUnit()), true) + 2;
    };
    const POINT scrolled = label->ViewScroll;
    wheel(-120, Qt::NoModifier);
    wheel(-120, Qt::ShiftModifier);
    ASSERT_GT(label->ViewScroll.y, scrolled.y) << "the wheel scrolls down";
    ASSERT_GT(label->ViewScroll.x, scrolled.x) << "with Shift, sideways";
    const POINT before = middle();
    const int zoomBefore = label->GetZoom();
    for (const UINT command : {CM_ZOOMIN, CM_ZOOMIN, CM_ZOOMOUT}) {
        view->HandleMessage(WM_COMMAND, command, 0);
        fwtest::Pump();
        const POINT now = middle();
        EXPECT_NEAR(now.x, before.x, slack()) << command << " at " << label->GetZoom() << "%";
        EXPECT_NEAR(now.y, before.y, slack()) << command << " at " << label->GetZoom() << "%";
    }
    EXPECT_NE(label->GetZoom(), zoomBefore);
    wheel(120, Qt::ControlModifier);
    EXPECT_NEAR(middle().x, before.x, slack());
    EXPECT_NEAR(middle().y, before.y, slack());
}

// What the window shows after the event loop ran, against a fresh paint of
// the whole view: the number of pixels that differ. The window keeps what
// it painted and repaints only what was invalidated, as the screen does.
int StalePixels(lumoView& view, const char* step)
{
    fwtest::Pump();
    QWidget* w = view.GetClientWidget();
    const QImage shown = w->grab().toImage();
    view.Invalidate(true);
    fwtest::Pump();
    const QImage fresh = w->grab().toImage();
    int differ = 0;
    QImage marked = fresh.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shown.height() && y < fresh.height(); ++y)
        for (int x = 0; x < shown.width() && x < fresh.width(); ++x)
            if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                ++differ;
                marked.setPixel(x, y, qRgb(255, 0, 0));
            }
    if (differ) {
        shown.save(QString::fromStdString("/tmp/stale-" + std::string(step) + "-shown.png"));
        marked.save(QString::fromStdString("/tmp/stale-" + std::string(step) + "-fresh.png"));
    }
    return differ;
}

// Every change made with the mouse and the commands repaints what it
// changed, old and new places: objects drawn with each shape tool,
// selecting, moving, resizing, deselecting, the selection's commands, undo.
TEST_F(LabelView, EveryChangeRepaintsWhatItChanged)
{
    TLabel* label = doc->GetLabel();
    TRectangle* box = ShowWithSelectedBox();
    label->SetObjectSelected(box, false);
    view->Invalidate(true);
    ASSERT_EQ(StalePixels(*view, "start"), 0);
    QWidget* w = view->GetClientWidget();
    const POINT offset = view->GetScrollOffset();
    const auto at = [&](int x, int y) {
        // A point of the label in hundredths of a millimetre, in the window.
        const RECT d = label->LabelToDeviceRect(RECT{x, y, x, y});
        return QPoint(d.left - offset.x, d.top - offset.y);
    };
    const auto drag = [&](QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mousePress(w, Qt::LeftButton, modifiers, from);
        QTest::mouseMove(w, (from + to) / 2);
        QTest::mouseMove(w, to);
        QTest::mouseRelease(w, Qt::LeftButton, modifiers, to);
    };
    const auto command = [&](UINT id) { view->HandleMessage(WM_COMMAND, id, 0); };

    const size_t before = label->GetObjects().size();
    struct TTool {
        UINT command;
        int x, y;
        const char* name;
    } tools[] = {{CM_TOOL_RECTANGLE, 2000, 300, "box"},
                 {CM_TOOL_LINE, 300, 1500, "line"},
                 {CM_TOOL_ELLIPSE, 2500, 1400, "ellipse"},
                 {CM_TOOL_INVERSE, 3800, 300, "inverse"}};
    for (const TTool& tool : tools) {
        command(tool.command);
        drag(at(tool.x, tool.y), at(tool.x + 900, tool.y + 600));
        EXPECT_EQ(StalePixels(*view, tool.name), 0) << tool.name;
    }
    ASSERT_EQ(label->GetObjects().size(), before + 4);

    command(CM_TOOL_SELECT);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at(1000, 750));
    EXPECT_EQ(StalePixels(*view, "select"), 0) << "the handles of the clicked box";
    drag(at(1000, 750), at(1400, 1000));
    EXPECT_EQ(StalePixels(*view, "move"), 0) << "the box moved";
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at(4500, 2300));
    EXPECT_EQ(StalePixels(*view, "deselect"), 0) << "no handles left behind";
    drag(at(100, 100), at(5000, 2400));
    EXPECT_EQ(StalePixels(*view, "band"), 0) << "a rubber band selecting everything";
    command(CM_DESELECTALL);
    EXPECT_EQ(StalePixels(*view, "deselectall"), 0);
    command(CM_SELECTALLBOXES);
    EXPECT_EQ(StalePixels(*view, "selectboxes"), 0);
    // Right edges, in the align dialog.
    TDialog::SetExecuteHook([](TDialog& d) {
        static_cast<TAlignDialog&>(d).GetControl(111)->Click();
        return IDOK;
    });
    const RECT alignedBefore = box->Rect;
    command(CM_ALIGNDIALOG);
    TDialog::SetExecuteHook(nullptr);
    EXPECT_NE(box->Rect.right, alignedBefore.right) << "the boxes aligned";
    EXPECT_EQ(StalePixels(*view, "align"), 0);
    command(CM_ROTATESELECTION);
    EXPECT_EQ(StalePixels(*view, "rotate"), 0);
    command(CM_BOXAROUNDSELECTION);
    EXPECT_EQ(StalePixels(*view, "boxaround"), 0);
    command(CM_EDITUNDO);
    EXPECT_EQ(StalePixels(*view, "undo"), 0);
    command(CM_SELECTALL);
    command(CM_EDITDELETE);
    EXPECT_EQ(StalePixels(*view, "delete"), 0);
    command(CM_EDITUNDO);
    EXPECT_EQ(StalePixels(*view, "undodelete"), 0);
}

} // namespace

}  // namespace lumo_view_test
