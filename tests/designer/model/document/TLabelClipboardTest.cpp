// Objects travelling between labels through the clipboard and the drag
// buffer, with the variables and functions they use.
#include "tests/designer/model/EditingTestSupport.h"
#include "tests/support/WidgetApplication.h"

#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TText.h"
#include "designer/model/variables/TConcOperator.h"
#include "designer/model/variables/TLinFuncOperator.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/shell/Clipboard.h"
#include "platform/win/shell/ClipboardFormats.h"

#include "platform/win/codepage/CodePage.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <QGuiApplication>
#include <QMimeData>

namespace t_label_clipboard_test {

using namespace edittest;

namespace {

class Clipboard : public EditFixture {
protected:
    void SetUp() override
    {
        testsupport::WidgetApplication();
        EditFixture::SetUp();
        QGuiApplication::clipboard()->clear();
    }
    TObject* Box(int32_t left, int32_t top, const char* name)
    {
        auto* box = new TRectangle(label.get(), label->NextObjectId(), left, top, 500, 300, false, false, false);
        box->Name = name;
        label->AddObject(box, false);
        return box;
    }
    TText* Text(int32_t left, int32_t top, const char* name, TVar* var)
    {
        auto* text = new TText(label.get(), label->NextObjectId(), left, top);
        text->Name = name;
        label->AddObject(text, false);
        if (var)
            Bind(text, var);
        return text;
    }
    TVar* Prompted(int32_t id, const char* name)
    {
        auto* var = new TPromptVar(label.get(), id);
        var->InputType = VarPrompted;
        var->LongName = name;
        var->Length = 10;
        label->GetVariables().Add(var);
        return var;
    }
    std::vector<TObject*> Selected() const { return label->GetSelection(); }
    size_t Count() const { return label->GetObjects().size(); }
};

struct PlaceCase {
    const char* name;
    bool point;
    bool original;
    POINT expected;  // top-left corner of the first box after the paste
};

class PastePlace : public Clipboard, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PastePlace, PutsTheSelectionWhereAsked)
{
    TObject* a = Box(1000, 2000, "A");
    Box(3000, 2500, "B");
    label->SelectAllOfType(300);
    ASSERT_TRUE(label->CopyToClipboard());
    // The copied objects stay where they were.
    EXPECT_EQ(a->Rect.left, 1000);
    EXPECT_EQ(a->Rect.top, 2000);

    label->DeselectAll();
    const POINT at{4000, 100};
    label->PasteFromClipboard(0, GetParam().point ? &at : nullptr, GetParam().original);
    ASSERT_EQ(Count(), 4u);
    ASSERT_EQ(Selected().size(), 2u);
    RECT frame = label->GetSelectionRect(false);
    EXPECT_EQ(frame.left, GetParam().expected.x);
    EXPECT_EQ(frame.top, GetParam().expected.y);
    EXPECT_EQ(frame.right - frame.left, 2500);
    for (TObject* pasted : Selected()) {
        EXPECT_NE(pasted->Name, "A");
        EXPECT_NE(pasted->Name, "B");
        EXPECT_FALSE(pasted->Locked);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, PastePlace,
                         ::testing::Values(PlaceCase{"Offset", false, false, POINT{1200, 2200}},
                                           PlaceCase{"Original", false, true, POINT{1000, 2000}},
                                           PlaceCase{"AtPoint", true, false, POINT{4000, 100}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Clipboard, PastedVariablesGetFreeIdsAndTheNamesOfTheirObjects)
{
    TVar* article = Prompted(10001, "Article");
    Text(100, 100, "Caption", article);
    label->SelectAllOfType(300);
    ASSERT_TRUE(label->CopyToClipboard());

    std::vector<int32_t> ids;
    for (int round = 0; round < 2; ++round) {
        label->DeselectAll();
        label->PasteFromClipboard(0, nullptr, false);
        ASSERT_EQ(Selected().size(), 1u);
        TObject* pasted = Selected()[0];
        ASSERT_NE(pasted->Var, nullptr);
        EXPECT_NE(pasted->Var, article);
        EXPECT_EQ(pasted->Var->LongName, pasted->Name);
        EXPECT_EQ(FindVarById(label->GetVariables(), pasted->Var->ID), pasted->Var);
        ids.push_back(pasted->Var->ID);
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[0], 10001);
    EXPECT_EQ(article->LongName, "Article");
    EXPECT_EQ(label->GetVariables().size(), 3u);
}

TEST_F(Clipboard, AFunctionTravelsWithItsInputsAndIsRenamed)
{
    TVar* first = Prompted(10001, "First");
    auto* conc = new TConcOperator(*label, 1, label->GetVariables(), true);
    std::snprintf(conc->Name, sizeof conc->Name, "Joined");
    conc->InVars.Add(first);
    first->GetConsumers().push_back(conc);
    OperatorListAdd(label->GetOperators(), conc);
    ASSERT_EQ(conc->OutVars.size(), 1u);
    TVar* output = conc->OutVars[0];
    Text(100, 100, "Caption", output);
    label->SelectAllOfType(300);
    ASSERT_TRUE(label->CopyToClipboard());
    label->DeselectAll();
    label->PasteFromClipboard(0, nullptr, false);

    ASSERT_EQ(label->GetOperators().size(), 2u);
    TOperator* pasted = nullptr;
    for (TOperator* op : label->GetOperators())
        if (op != conc)
            pasted = op;
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(std::string(pasted->Name), "Conc " + std::to_string(pasted->ID));
    EXPECT_NE(pasted->ID, conc->ID);
    // Its input is the pasted copy of "First", not the label's own.
    ASSERT_EQ(pasted->InVars.size(), 1u);
    EXPECT_NE(pasted->InVars[0], first);
    EXPECT_EQ(pasted->InVars[0]->LongName, "First");
    EXPECT_TRUE(pasted->InVars[0]->GetConsumers().Contains(pasted));
    // Its output serves the pasted text and is named after it.
    ASSERT_EQ(Selected().size(), 1u);
    ASSERT_EQ(pasted->OutVars.size(), 1u);
    EXPECT_EQ(Selected()[0]->Var, pasted->OutVars[0]);
    EXPECT_EQ(pasted->OutVars[0]->LongName, Selected()[0]->Name);
    // The original chain is untouched.
    EXPECT_EQ(std::string(conc->Name), "Joined");
    EXPECT_EQ(conc->InVars[0], first);
}

// A pasted function finds its inputs again by their whole names: two names
// alike in 8-bit form ('???????') are two inputs.
TEST_F(Clipboard, APastedFunctionKeepsInputsNamedInAnotherScriptApart)
{
    TVar* a = Prompted(10001, "A");
    a->SetWholeLongName(TLumoContents(u"Счётчик"));
    TVar* b = Prompted(10002, "B");
    b->SetWholeLongName(TLumoContents(u"Артикул"));
    TVar* x = Prompted(10003, "Menge");
    auto* linear = new TLinFuncOperator(*label, 1, label->GetVariables(), true);
    for (TVar* in : {x, a, b}) {
        linear->InVars.Add(in);
        in->GetConsumers().push_back(linear);
    }
    linear->InVar = x;
    linear->bVarA = linear->bVarB = true;
    linear->AVar = a;
    linear->BVar = b;
    OperatorListAdd(label->GetOperators(), linear);
    ASSERT_EQ(linear->OutVars.size(), 1u);
    Text(100, 100, "Caption", linear->OutVars[0]);
    label->SelectAllOfType(300);
    ASSERT_TRUE(label->CopyToClipboard());
    label->DeselectAll();
    label->PasteFromClipboard(0, nullptr, false);

    ASSERT_EQ(label->GetOperators().size(), 2u);
    auto* pasted = dynamic_cast<TLinFuncOperator*>(label->GetOperators()[1]);
    ASSERT_NE(pasted, nullptr);
    ASSERT_NE(pasted->AVar, nullptr);
    ASSERT_NE(pasted->BVar, nullptr);
    ASSERT_NE(pasted->InVar, nullptr);
    EXPECT_EQ(pasted->AVar->WholeLongName().utf8(), "Счётчик");
    EXPECT_EQ(pasted->BVar->WholeLongName().utf8(), "Артикул");
    EXPECT_EQ(pasted->InVar->LongName, "Menge");
    EXPECT_TRUE(pasted->InVars.Contains(pasted->AVar));
    EXPECT_TRUE(pasted->InVars.Contains(pasted->BVar));
}

TEST_F(Clipboard, CutDeletesWhatTheCopyCarriedAndPasteBringsItBack)
{
    Box(100, 100, "A");
    Box(900, 100, "B");
    label->SelectAllOfType(300);
    label->CutToClipboard();
    EXPECT_EQ(Count(), 0u);
    label->PasteFromClipboard(0, nullptr, true);
    ASSERT_EQ(Count(), 2u);
    EXPECT_EQ(label->GetSelectionRect(false).left, 100);
}

TEST_F(Clipboard, DamagedOrMissingDataAddsNothing)
{
    Box(100, 100, "A");
    const UINT format = RegisterClipboardFormat("KavexDesigner6");
    const std::vector<std::vector<uint8_t>> damaged = {
        {}, {1, 2, 3}, {0x05, 0x10, 0, 0, 0, 0x05, 0x10, 0, 0, 0, 0x05, 0xFF, 0xFF, 0xFF, 0x7F}};
    for (const auto& bytes : damaged) {
        QGuiApplication::clipboard()->clear();
        TClipboard().SetData(format, bytes);
        label->PasteFromClipboard(0, nullptr, false);
        EXPECT_EQ(Count(), 1u);
        EXPECT_FALSE(label->PasteInProgress);
    }
    // Nothing in the drag buffer.
    label->DropAt(POINT{10, 10});
    EXPECT_EQ(Count(), 1u);
    EXPECT_FALSE(label->DragCopy);
}

TEST_F(Clipboard, DragCopiesThroughTheDragBufferOnly)
{
    Box(1000, 1000, "A");
    label->SelectAllOfType(300);
    QGuiApplication::clipboard()->setText("keep");
    label->CopyForDrag();
    EXPECT_FALSE(label->DragCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "keep");

    auto target = std::make_unique<TLabel>();
    target->ScreenScale = label->ScreenScale;
    target->ViewMargin = POINT{0, 0};
    target->ViewScroll = POINT{0, 0};
    const POINT device{200, 300};
    const POINT at = target->DeviceToLabelPoint(device);
    target->DropAt(device);
    ASSERT_EQ(target->GetObjects().size(), 1u);
    EXPECT_EQ(target->GetObjects()[0]->Rect.left, at.x);
    EXPECT_EQ(target->GetObjects()[0]->Rect.top, at.y);
    // The buffer was used up.
    target->DropAt(device);
    EXPECT_EQ(target->GetObjects().size(), 1u);
}

TEST_F(Clipboard, TextOnTheClipboardBecomesATextObject)
{
    QGuiApplication::clipboard()->setText("Hello");
    label->PasteFromClipboard(int(CF_UNICODETEXT), nullptr, false);
    ASSERT_EQ(Count(), 1u);
    auto* text = dynamic_cast<TText*>(label->GetObjects()[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Contents.wide(), u"Hello");
}

TEST_F(Clipboard, CopyIsPossibleForOneObjectOrSeveralWithoutEmbeddedOnes)
{
    EXPECT_FALSE(label->CanCopySelection());
    TObject* a = Box(100, 100, "A");
    label->SetObjectSelected(a, true);
    EXPECT_TRUE(label->CanCopySelection());
    TObject* b = Box(900, 100, "B");
    label->SetObjectSelected(b, true);
    EXPECT_TRUE(label->CanCopySelection());
    b->Type = ObjectOle;
    EXPECT_FALSE(label->CanCopySelection());
    b->Type = ObjectBox;
}

TEST_F(Clipboard, AnAnchoredObjectKeepsItsAnchorAndItsCopyHasNone)
{
    TObject* a = Box(1000, 1000, "A");
    a->Anchor.HorizontalKind = akLabel;
    ASSERT_TRUE(a->Anchor.IsAnchored());
    label->SetObjectSelected(a, true);
    ASSERT_TRUE(label->CopyToClipboard());
    EXPECT_TRUE(a->Anchor.IsAnchored());
    EXPECT_EQ(a->SavedAnchor, nullptr);
    label->DeselectAll();
    label->PasteFromClipboard(0, nullptr, false);
    ASSERT_EQ(Selected().size(), 1u);
    EXPECT_FALSE(Selected()[0]->Anchor.IsAnchored());
}

TEST_F(Clipboard, AFunctionChainLeadingBackToItselfIsCollectedOnce)
{
    auto* conc = new TConcOperator(*label, 1, label->GetVariables(), true);
    OperatorListAdd(label->GetOperators(), conc);
    ASSERT_EQ(conc->OutVars.size(), 1u);
    TVar* output = conc->OutVars[0];
    conc->InVars.Add(output);  // reads its own output
    TVars vars(nullptr, false);
    TOperators functions;
    label->CollectVariableChain(output, vars, functions);
    EXPECT_EQ(vars.size(), 1u);
    EXPECT_EQ(functions.size(), 1u);
    conc->InVars.Detach(output);
}

TEST_F(Clipboard, APastedVariableNamedAfterItsObjectTakesAFreeName)
{
    Prompted(10001, "Text1");  // a variable of the name the pasted text will get
    TVar* article = Prompted(10002, "Article");
    Text(100, 100, "Caption", article);
    label->SelectAllOfType(300);
    ASSERT_TRUE(label->CopyToClipboard());
    label->DeselectAll();
    label->PasteFromClipboard(0, nullptr, false);
    ASSERT_EQ(Selected().size(), 1u);
    TVar* pasted = Selected()[0]->Var;
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(Selected()[0]->Name, "Text1");
    EXPECT_EQ(pasted->LongName, "Text1_1");
    std::set<std::string> names;
    for (TVar* var : label->GetVariables())
        EXPECT_TRUE(names.insert(AnsiToUpper(var->LongName)).second) << var->LongName;
}

// Under an X display (for example xvfb-run with QT_QPA_PLATFORM=xcb) the
// objects one process copies paste into another: the test runs itself a
// second time as the copying process. Skipped on the offscreen platform.
TEST_F(Clipboard, CopiedObjectsPasteIntoAnotherProcess)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display";
    const char* done = std::getenv("KAVEX_CLIPBOARD_DONE");
    if (done) {
        // The copying process: copies, then keeps the clipboard until the
        // other process has pasted.
        Box(1000, 1000, "A");
        Box(3000, 1000, "B");
        label->SelectAllOfType(300);
        ASSERT_TRUE(label->CopyToClipboard());
        QElapsedTimer waited;
        waited.start();
        while (!std::filesystem::exists(done) && waited.elapsed() < 20000) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        return;
    }
    const std::string flag = testsupport::HomePath("pasted");
    QProcess copier;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KAVEX_CLIPBOARD_DONE", QString::fromStdString(flag));
    copier.setProcessEnvironment(env);
    copier.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                 {"--gtest_filter=Clipboard.CopiedObjectsPasteIntoAnotherProcess"});
    ASSERT_TRUE(copier.waitForStarted());
    const UINT format = RegisterClipboardFormat("KavexDesigner6");
    QElapsedTimer waited;
    waited.start();
    while (!TClipboard().IsClipboardFormatAvailable(format) && waited.elapsed() < 15000) {
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    label->PasteFromClipboard(0, nullptr, true);
    testsupport::WriteFile(flag, "done");
    copier.waitForFinished(20000);
    EXPECT_EQ(copier.exitCode(), 0);
    ASSERT_EQ(Count(), 2u);
    EXPECT_EQ(label->GetSelectionRect(false).left, 1000);
}

} // namespace

}  // namespace t_label_clipboard_test
