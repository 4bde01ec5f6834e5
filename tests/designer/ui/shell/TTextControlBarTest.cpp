// The text and alignment bars on a label view of a printer with resident
// fonts: when the font box is refilled, the selection's format shown,
// the defaults of new texts, and the commands applied per object type as
// one undo step.
#include "components/barkern/TLabelBarServer.h"
#include "designer/ui/shell/TTextControlBar.h"

#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TText.h"
#include "designer/ui/shell/TAlignControlBar.h"
#include "designer/ui/shell/TextBarFonts.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/variables/TVar.h"
#include "designer/ui/view/lumoView.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TMDIClient.h"
#include "platform/win/gdi/GdiQt.h"
#include "platform/win/printing/Printers.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/designer/TextTestSupport.h"
#include "tests/designer/MessageRecorder.h"
#include "tests/designer/ui/shell/TLumoFrameTestSupport.h"

#include <memory>

namespace t_text_control_bar_test {

namespace {

class TextBar : public frametest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        previousFactory = GetGdiPrinterFactory();
        SetGdiPrinterFactory([](const char*, const char* device, const char*, const DEVMODE*) {
            return device && std::string(device) == "Kavex Virtual Printer"
                       ? std::make_shared<texttest::TFontPrinter>(203, texttest::ResidentFonts())
                       : std::shared_ptr<texttest::TFontPrinter>();
        });
        // The printer is this fixture's: the tests after it find the
        // printers and the default as they were.
        hadPrinter = FindPrinterEntry("Kavex Virtual Printer", &previousEntry);
        GetDefaultPrinter(previousDefault);
        ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Kavex Virtual Printer", "Kavex Label Printer", "FILE:"}));
        ASSERT_TRUE(SetDefaultPrinter("Kavex Virtual Printer"));
        messages = std::make_unique<testsupport::TMessageRecorder>();
        // The system's fonts are listed too.
        DeskTop.ShowTTFonts = true;
        DeskTop.ShowPrinterFonts = true;

        MakeFrame(true, false);
        text = new TTextControlBar(frame_, 11101, "Text");
        align = new TAlignControlBar(frame_, 11104, "Align");
        frame_->SetControlBar(0, text);
        frame_->SetControlBar(3, align);
        frame_->Create();
        BarsLibrary.TextBarSetTarget(text->GetHandle());

        manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(*manager);
        doc = dynamic_cast<lumoDocument*>(
            manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
        ASSERT_NE(doc, nullptr);
        label = doc->GetLabel();
        view = new lumoView(*doc);
        child = new TMDIChild(*frame_->GetMDIClient(), "label", view);
        child->Create();
        Drain();
    }
    void TearDown() override
    {
        delete child;
        manager.reset();
        messages.reset();
        SetGdiPrinterFactory(previousFactory);
        if (!hadPrinter)
            DeletePrinterEntry("Kavex Virtual Printer");
        else
            AddPrinterEntry(previousEntry);
        if (!previousDefault.empty())
            SetDefaultPrinter(previousDefault.c_str());
        DeskTop.ShowTTFonts = DeskTop.ShowPrinterFonts = true;
        DeskTop.TextBarFontName = TLumoContents();
        DeskTop.TextBarFontType = 0;
        DeskTop.TextBarFontKind = 3;
        FrameTest::TearDown();
    }

    bool hadPrinter = false;
    TGdiPrinterFactory previousFactory;
    TPrinterEntry previousEntry;
    std::string previousDefault;

    // One idle poll of the text bar (its enablers through the frame).
    void Poll() { text->UpdateButtonStates(); }

    TText* AddText(const char* face, int tenths, uint32_t type = ObjectText)
    {
        auto* t = new TText(label, label->NextObjectId(), 500, 500);
        t->Type = type;
        t->Contents = TLumoContents("Label");
        SetLogFontFace(&t->Font, face);
        t->FontHeight = tenths;
        t->UpdatePrinterMetrics();
        t->RecalcSize();
        label->AddObject(t, false);
        label->SetObjectSelected(t, true);
        return t;
    }

    std::string SelectedFace() const
    {
        char name[66] = {};
        BarsLibrary.TextBarGetFontName(name, BarsLibrary.TextBarGetFontSelIndex());
        return BarsLibrary.TextBarGetFontSelIndex() < 0 ? std::string() : std::string(name);
    }
    std::string SizeText() const
    {
        char size[32] = {};
        BarsLibrary.TextBarGetSizeText(size, sizeof size);
        return size;
    }
    void Command(UINT id) { text->HandleMessage(WM_COMMAND, id, 0); }

    TTextControlBar* text = nullptr;
    TAlignControlBar* align = nullptr;
    std::unique_ptr<lumoDocManager> manager;
    lumoDocument* doc = nullptr;
    TLabel* label = nullptr;
    lumoView* view = nullptr;
    TMDIChild* child = nullptr;
    std::unique_ptr<testsupport::TMessageRecorder> messages;
};

TEST_F(TextBar, FontBoxIsRefilledOnlyForANewOrStaleView)
{
    Poll();
    ASSERT_EQ(text->GetActiveView(), view);
    const int count = BarsLibrary.TextBarGetCount();
    ASSERT_GT(count, 2);
    EXPECT_EQ(FindFontEntryIndex(MakeLogFont("KAVEX 0", 0)) >= 0, true);
    // The printer's resident fonts give the default printer font (the last
    // one listed, as no driver classed one as fixed-size).
    EXPECT_EQ(DeskTop.TextBarFontName.narrow(), "KAVEX Swiss Unicode");
    EXPECT_NE(FontEntryType(DeskTop.TextBarFontType) & DEVICE_FONTTYPE, 0);
    // A mark that a refill would wipe.
    BarsLibrary.TextBarAddFont("mark", 0);
    Poll();
    Poll();
    EXPECT_EQ(BarsLibrary.TextBarGetCount(), count + 1);
    text->MarkStale();
    Poll();
    EXPECT_EQ(BarsLibrary.TextBarGetCount(), count);
    EXPECT_FALSE(text->IsStale());
    // An accepted label setup marks the bars stale too.
    BarsLibrary.TextBarAddFont("mark", 0);
    label->Views.SetupApplied(0);
    EXPECT_TRUE(text->IsStale());
    Poll();
    EXPECT_EQ(BarsLibrary.TextBarGetCount(), count);
    // The view going away empties the boxes.
    delete child;
    child = nullptr;
    Drain();
    Poll();
    EXPECT_EQ(text->GetActiveView(), nullptr);
    EXPECT_EQ(BarsLibrary.TextBarGetCount(), 0);
}

TEST_F(TextBar, SelectionFormatIsShownWithMixedStates)
{
    Poll();
    TText* a = AddText("KAVEX 0", 100);
    TText* b = AddText("Kavex Swiss", 120);
    label->ShowSelectionStatus(true);
    // Two faces: no font entry, the plain size list with 10.0 typed.
    EXPECT_EQ(BarsLibrary.TextBarGetFontSelIndex(), -1);
    char first[32] = {};
    BarsLibrary.TextBarGetSizeTextByIndex(first, 0);
    EXPECT_STREQ(first, "4");
    EXPECT_EQ(SizeText(), "10.0");
    EXPECT_EQ(BarsLibrary.TextBarGetSizeSelIndex(), -1);

    // One face, two sizes, one of them bold: the face is selected, no size.
    SetLogFontFace(&b->Font, "Kavex Swiss");
    SetLogFontFace(&a->Font, "Kavex Swiss");
    a->Font.lfCharSet = b->Font.lfCharSet;
    b->Font.lfWeight = 700;
    a->Font.lfWeight = 400;
    b->Alignment = 3;
    label->ShowSelectionStatus(true);
    EXPECT_EQ(SelectedFace(), "Kavex Swiss");
    EXPECT_EQ(BarsLibrary.TextBarGetSizeSelIndex(), -1);
    EXPECT_EQ(text->Bold, 2);
    EXPECT_EQ(text->Alignment, -1);

    // A fixed-size font alone: its heights, the nearest one selected.
    label->SetObjectSelected(b, false);
    SetLogFontFace(&a->Font, "KAVEX 0");
    a->FontHeight = 75;
    label->ShowSelectionStatus(true);
    EXPECT_EQ(SelectedFace(), "KAVEX 0");
    ASSERT_GE(BarsLibrary.TextBarGetSizeSelIndex(), 0);
    EXPECT_EQ(SizeText(), "7.1");  // 20 dots at 203 dpi
    EXPECT_EQ(text->Bold, 0);
}

TEST_F(TextBar, DefaultsAreShownAndChangedForNewTexts)
{
    Poll();
    ASSERT_EQ(label->GetSelection().size(), 0u);
    ASSERT_NE(text->GetDefaultText(), nullptr);
    // A new text's default face is the printer's resident font.
    EXPECT_EQ(SelectedFace(), "KAVEX 0");
    EXPECT_EQ(text->Bold, 0);

    // A TrueType face, bold and right alignment become the defaults.
    BarsLibrary.TextBarSetFontSelIndex(FindFontEntryIndex(MakeLogFont("DejaVu Sans", 0)));
    BarsLibrary.TextBarSetSizeText("14");
    Command(CM_TEXTBAR_FONT);
    Command(CM_TEXTBAR_BOLD);
    Command(CM_TEXTBAR_RIGHT);
    EXPECT_EQ(text->Bold, 1);
    TText fresh(label, 0, 0, 0);
    fresh.LoadDefaults();
    EXPECT_STREQ(fresh.Font.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(fresh.Font.lfWeight, 700);
    EXPECT_EQ(fresh.Alignment, 3);
    EXPECT_FALSE(doc->IsDirty());  // no object changed

    // The next display of the defaults shows them.
    label->ShowSelectionStatus(true);
    EXPECT_EQ(SelectedFace(), "DejaVu Sans");
    EXPECT_EQ(text->Bold, 1);
    EXPECT_EQ(text->Alignment, 3);
}

TEST_F(TextBar, CommandsActPerObjectTypeAsOneUndoStep)
{
    Poll();
    TText* plain = AddText("Liberation Sans", 100);
    TText* other = AddText("Liberation Sans", 100, ObjectText320);
    TText* odd = AddText("Liberation Sans", 100, ObjectText311);
    const int undoBefore = label->GetUndoCount();

    Command(CM_TEXTBAR_UNDERLINE);
    EXPECT_NE(plain->Font.lfUnderline, 0);
    EXPECT_NE(odd->Font.lfUnderline, 0);
    EXPECT_EQ(other->Font.lfUnderline, 0);  // type 320 keeps its underline
    EXPECT_EQ(label->GetUndoCount(), undoBefore + 1);
    EXPECT_TRUE(doc->IsDirty());

    Command(CM_TEXTBAR_CENTER);
    EXPECT_EQ(plain->Alignment, 2);
    EXPECT_EQ(plain->RefPoint, 1);
    EXPECT_EQ(other->Alignment, 2);
    EXPECT_EQ(odd->Alignment, 0);  // type 311 is not aligned
    EXPECT_EQ(label->GetUndoCount(), undoBefore + 2);

    // Undo takes the alignment back in one step.
    ASSERT_EQ(label->Undo(true), 1);
    for (TObject* o : label->GetObjects())
        if (o->Type != ObjectText311)
            EXPECT_EQ(static_cast<TText*>(o)->Alignment, 0);
}

TEST_F(TextBar, PrinterJustificationFollowsTheButtonWithTheCapability)
{
    Poll();
    TText* bound = AddText("Liberation Sans", 100);
    TVar var(label, 10001);
    bound->Var = &var;
    TLimitsRecord limits;
    limits.Bytes[TLimitsRecord::CapabilitiesOffset] = 0x40;
    label->GetSVisor().SetLimits(limits);
    LBarsPressJustification(true);
    Command(CM_TEXTBAR_RIGHT);
    EXPECT_TRUE(bound->GetJustification());
    EXPECT_EQ(bound->RefPoint, 2);
    // Without the capability the flag is cleared.
    label->GetSVisor().SetLimits(TLimitsRecord());
    Command(CM_TEXTBAR_LEFT);
    EXPECT_FALSE(bound->GetJustification());
    bound->Var = nullptr;
}

TEST_F(TextBar, SizeCommandTakesOnlyValidSizes)
{
    Poll();
    TText* t = AddText("Liberation Sans", 100);
    struct {
        const char* typed;
        int32_t expected;
    } cases[] = {
        {"12", 120}, {"abc", 120}, {"-5", 120}, {"100000", 120}, {"0", 120}, {"9.5", 95},
    };
    for (const auto& c : cases) {
        BarsLibrary.TextBarSetSizeText(c.typed);
        Command(CM_TEXTBAR_SIZE);
        EXPECT_EQ(t->FontHeight, c.expected) << c.typed;
    }
    BarsLibrary.TextBarSetSizeText("0");
    Command(CM_TEXTBAR_SIZE);
    EXPECT_EQ(BarsLibrary.TextBarGetSizeSelIndex(), -1);
}

TEST_F(TextBar, FontRefusedForAnRfidTextStillFinishesTheOnesChanged)
{
    Poll();
    TText* first = AddText("Liberation Sans", 100);
    TText* rfid = AddText("Liberation Sans", 100);
    TText* last = AddText("Liberation Sans", 100);
    rfid->DataSource = DataSourceRfid;
    // Choose a TrueType face: not a printer font, so the RFID text refuses it.
    LOGFONT lf = MakeLogFont("DejaVu Sans", 0);
    const int index = FindFontEntryIndex(lf);
    ASSERT_GE(index, 0);
    BarsLibrary.TextBarSetFontSelIndex(index);
    doc->SetDirty(false);
    Command(CM_TEXTBAR_FONT);
    EXPECT_EQ(messages->Numbers(), std::vector<int>{1366});
    std::vector<TText*> order;
    for (TObject* o : label->GetSelection())
        order.push_back(static_cast<TText*>(o));
    // The texts before the refused one changed; it and the rest did not.
    bool refused = false;
    for (TText* t : order) {
        if (t == rfid)
            refused = true;
        EXPECT_EQ(std::string(t->Font.lfFaceName) == "DejaVu Sans", !refused) << t->Id;
    }
    (void)first;
    (void)last;
    EXPECT_TRUE(doc->IsDirty());
}

TEST_F(TextBar, AlignmentBarAlignsTheSelectionWithCtrlToTheLabel)
{
    auto poll = [&] { frame_->UpdateButtonStates(); };
    poll();
    TText* a = AddText("Liberation Sans", 100);
    a->Rect = RECT{1000, 1000, 2000, 1500};
    poll();
    const RECT before = a->Rect;
    // One object: aligning to the selection changes nothing.
    frame_->HandleMessage(WM_COMMAND, CM_ALIGNBAR_DISTRIBUTEHORZ, 0);
    EXPECT_EQ(a->Rect, before);
    TText* b = AddText("Liberation Sans", 100);
    b->Rect = RECT{3000, 2000, 3500, 2500};
    frame_->HandleMessage(WM_COMMAND, CM_ALIGNBAR_LEFTS, 0);
    EXPECT_EQ(b->Rect.left, 1000);
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    frame_->HandleMessage(WM_COMMAND, CM_ALIGNBAR_TOPS, 0);
    EXPECT_EQ(a->Rect.top, 0);
    EXPECT_EQ(b->Rect.top, 0);
}

} // namespace

namespace {

TEST_F(TextBar, PickedColourGoesToTheSelectionAndAPickedBarcodeTakesTheTool)
{
    Poll();
    TText* a = AddText("Liberation Sans", 100);
    TText* b = AddText("Liberation Sans", 100);
    a->Color = TColor(RGB(0, 0, 0));
    b->Color = TColor(RGB(255, 0, 0));
    label->ShowSelectionStatus(true);
    EXPECT_TRUE(LBarsColorMixed());  // the picker shows the selection as mixed
    const int undo = label->GetUndoCount();
    // An index outside the palette changes nothing.
    view->EvColorSelected(WPARAM(99), 0);
    EXPECT_EQ(b->Color.GetValue(), RGB(255, 0, 0));
    EXPECT_EQ(label->GetUndoCount(), undo);
    view->EvColorSelected(WPARAM(LBarsPaletteFirst + 13), 0);  // blue
    EXPECT_EQ(a->Color.GetValue(), RGB(0, 0, 255));
    EXPECT_EQ(b->Color.GetValue(), RGB(0, 0, 255));
    EXPECT_EQ(label->GetUndoCount(), undo + 1);
    EXPECT_FALSE(LBarsColorMixed());

    view->EvBarcodeSelected(WPARAM(18), LPARAM(18));
    EXPECT_EQ(BarsLibrary.GetLastToolboxId(), int(CM_TOOL_BARCODE));
    // The barcode engine is shared: the next tests draw the standard kind.
    if (TLabelBarServer* server = label->GetBarServer())
        server->SetDefaultBarcode(24, 0);
}

} // namespace

namespace {

TEST_F(TextBar, ButtonStatesArePolledEverySecondIdlePeriodAndSentOnlyOnChange)
{
    // The view is tracked by the bold button's enabler, after the two
    // filters are polled: two polls settle every state.
    Poll();
    Poll();
    const int start = LBarsButtonStatesCalls();
    text->IdleAction(0);  // first period: polled, nothing changed, nothing sent
    EXPECT_EQ(LBarsButtonStatesCalls(), start);
    text->GetButtonStates()[0].Changed = 1;
    text->IdleAction(0);  // second period: skipped
    EXPECT_EQ(LBarsButtonStatesCalls(), start);
    text->IdleAction(0);  // polled again: the changed records go out once
    EXPECT_EQ(LBarsButtonStatesCalls(), start + 1);
    text->IdleAction(1);  // later calls of the same period do nothing
    text->IdleAction(0);
    text->IdleAction(0);  // polled, nothing changed: nothing sent
    EXPECT_EQ(LBarsButtonStatesCalls(), start + 1);
    TText* t = AddText("Liberation Sans", 100);
    t->Font.lfItalic = 255;
    label->ShowSelectionStatus(true);
    text->IdleAction(0);
    text->IdleAction(0);
    EXPECT_EQ(LBarsButtonStatesCalls(), start + 2);
    EXPECT_TRUE(LBarsCommandView(CM_TEXTBAR_ITALIC).checked);
}

} // namespace

}  // namespace t_text_control_bar_test
