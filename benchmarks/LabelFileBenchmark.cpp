// Saving, opening and painting a large label: 1,000 objects of every list kind
// of the label stream (shapes, texts, paragraphs, rich texts, pictures,
// barcodes, groups) with variables and functions, in a compound file on
// disk, as the label document writes and reads it.
#include "components/lgood/TIO.h"
#include "designer/model/document/LabelStream.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TParagraph.h"
#include "designer/model/objects/TRTFText.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/ReadPictureFile.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Gdi.h"
#include "designer/model/variables/TConcOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "platform/win/storage/CompoundFile.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lies in the folder that main creates before the run and removes after it. The benchmarks share
// this one path, each writing over the file that is there.
std::string FilePath()
{
    return (std::filesystem::temp_directory_path() / "kavex-benchmark" / "large.lbl").string();
}

// 1,000 objects: 7 kinds in turn, every seventh pair of shapes grouped.
std::unique_ptr<TLabel> LargeLabel()
{
    // Kinds, names and positions follow from the loop counters alone, so each benchmark works on a
    // label built the same way.
    auto label = std::make_unique<TLabel>();
    for (int i = 0; i < 20; ++i) {
        auto* var = new TPromptVar(label.get());
        var->ID = 10001 + i;
        var->LongName = "Field" + std::to_string(i);
        label->GetVariables().Add(var);
        auto* conc = new TConcOperator(*label, i + 1, label->GetVariables(), true);
        conc->InVars.Add(var);
        // The link is entered at both ends: the operator lists the variable as input, and the
        // variable lists the operator as consumer.
        var->GetConsumers().push_back(conc);
        OperatorListAdd(label->GetOperators(), conc);
    }
    std::vector<TObject*> shapes;
    int made = 0;
    // Each pass makes one object, so i runs from 0 to 999. The last round is cut short: the first
    // six kinds come 143 times, the default case 142 times.
    for (int i = 0; made < 1000; ++i) {
        TObject* object = nullptr;
        const int32_t id = label->NextObjectId();
        switch (i % 7) {
        case 0: object = new TRectangle(label.get(), id); break;
        case 1: object = new TText(label.get(), id); break;
        case 2: object = new TParagraph(label.get(), id); break;
        case 3: object = new TRTFText(label.get(), id); break;
        case 4: object = new TGraphics(label.get(), id); break;
        case 5: object = new TBarcode(label.get(), id); break;
        default: {
            // Shapes wait here until there are two. At i = 6 only the one from i = 0 is waiting,
            // so a plain rectangle is made; at i = 13 those from 0 and 7 form a group. This
            // repeats every 14 objects and gives 71 groups.
            if (shapes.size() < 2) {
                object = new TRectangle(label.get(), id);
                break;
            }
            auto* group = new TGroup(label.get(), id);
            for (TObject* member : shapes) {
                group->Members.push_back(member);
                // Membership is recorded on both sides, in the group's list and in the member.
                member->Group = group;
            }
            shapes.clear();
            // Called once Members is filled; the members were named in earlier passes.
            group->TakeMemberNames();
            object = group;
            break;
        }
        }
        object->Name = "Object" + std::to_string(i);
        // A grid of 40 columns with a pitch of 100 and cells of 90: object 41 has its left and top
        // at 100 and its right and bottom at 190. A group gets a cell of its own too, not the
        // bounds of its members.
        object->Rect = RECT{(i % 40) * 100, (i / 40) * 100, (i % 40) * 100 + 90, (i / 40) * 100 + 90};
        if (i % 7 == 0)
            shapes.push_back(object);
        label->AddObject(object, false);
        ++made;
    }
    return label;
}

bool SaveFile(TLabel& label, const std::string& path)
{
    std::string error;
    auto file = TCompoundFile::Create(path, &error);
    if (!file)
        return false;
    // Owns the streams, while the label's TIO is handed plain pointers to them. DetachAll
    // therefore has to come before the streams are destroyed.
    std::vector<std::unique_ptr<std::ostream>> streams;
    for (int slot = 0; slot < TIO::MaxStreams; ++slot) {
        if (!LabelStreamWritten(slot))
            continue;
        streams.push_back(file->Root().CreateStream(LabelStreamName(slot)));
        label.File().GetIO().AttachOutStream(slot, streams.back().get());
    }
    const bool saved = label.File().Write();
    label.File().GetIO().DetachAll();
    // The streams are gone before the commit, so none is still open on the file at that point.
    streams.clear();
    // A failed write skips the commit.
    return saved && file->Commit(&error);
}

bool OpenFile(TLabel& label, const std::string& path)
{
    std::string error;
    auto file = TCompoundFile::Open(path, false, &error);
    if (!file)
        return false;
    // Declared after file, so on return the streams are destroyed before the file they read from.
    std::vector<std::unique_ptr<std::istream>> streams;
    for (int slot = 0; slot < TIO::MaxStreams; ++slot) {
        const char* name = LabelStreamName(slot);
        // A slot without a name, or whose stream the file does not hold, is left unattached and is
        // no error here.
        if (!name || !file->Root().HasStream(name))
            continue;
        streams.push_back(file->Root().OpenStreamForRead(name));
        label.File().GetIO().AttachInStream(slot, streams.back().get());
    }
    const bool read = label.File().Read();
    label.File().GetIO().DetachAll();
    return read;
}

void BM_SaveLabelFile(benchmark::State& state)
{
    // Built outside the loop, so only the saving is timed. Each pass creates the file anew.
    auto label = LargeLabel();
    for (auto _ : state)
        if (!SaveFile(*label, FilePath()))
            state.SkipWithError("not saved");
}

void BM_OpenLabelFile(benchmark::State& state)
{
    {
        // The block frees the large label before the timing starts.
        auto label = LargeLabel();
        if (!SaveFile(*label, FilePath())) {
            state.SkipWithError("not saved");
            return;
        }
    }
    for (auto _ : state) {
        // Making and destroying the label is part of the time measured.
        TLabel label;
        // The count shows that the label was read in full: LargeLabel adds 1000 objects, with
        // groups and their members counted singly.
        if (!OpenFile(label, FilePath()) || label.GetObjects().size() != 1000)
            state.SkipWithError("not opened");
    }
}

// The same label saved and opened through the label document ("Save
// preview" off): streams, previews, summary sets and the commit.
void BM_CommitLabelDocument(benchmark::State& state)
{
    // DeskTop is shared by the whole process, so the setting also holds for benchmarks that run
    // after this one.
    DeskTop.SavePreview = false;
    // Ownership is given up here, and the document is handed no other reference to the label than
    // this global.
    PendingLabel = LargeLabel().release();
    lumoDocument document;
    const std::string path = FilePath();
    document.SetDocPath(path.c_str());
    for (auto _ : state) {
        // Set again in each pass, so that every commit has a changed document to write and not one
        // already saved by the pass before.
        document.SetDirty(true);
        if (!document.Commit(true))
            state.SkipWithError("not committed");
    }
}

void BM_OpenLabelDocument(benchmark::State& state)
{
    {
        // The file is written directly, not through a document, so this benchmark does not depend
        // on BM_CommitLabelDocument having run.
        auto label = LargeLabel();
        if (!SaveFile(*label, FilePath())) {
            state.SkipWithError("not saved");
            return;
        }
    }
    const std::string path = FilePath();
    for (auto _ : state) {
        lumoDocument document;
        document.SetDocPath(path.c_str());
        // The order matters: the label is looked at only when InitDoc and Open have both
        // succeeded.
        if (!document.InitDoc() || !document.Open(0) || document.GetLabel()->GetObjects().size() != 1000)
            state.SkipWithError("not opened");
    }
}

// The same label painted into a view-sized bitmap (1,024 x 768 pixels) at
// 100 % on a 96-dpi screen, as the view repaints it when scrolled: paper,
// labels, objects and handles.
void BM_PaintLabelView(benchmark::State& state)
{
    auto label = LargeLabel();
    label->ScreenScale.SetFromResolution(96, 96);
    label->ScreenScale.zoom = 100;
    // Points into the label itself, and is set before the draw origin is asked for.
    label->CurrentScale = &label->ScreenScale;
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made to match the screen and not the memory context, which starts out with a monochrome
    // bitmap of one pixel and would give another monochrome one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1024, 768);
    HGDIOBJ old = SelectObject(memory, bitmap);
    TDC dc(memory);
    const POINT origin = label->GetDrawOrigin();
    for (auto _ : state) {
        RECT view{origin.x, origin.y, origin.x + 1024, origin.y + 768};
        label->Paint(dc, view, TDrawPass{});
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    DeleteDC(screen);
}

// Both preview pictures of the label, as every save renders them.
void BM_RenderPreviews(benchmark::State& state)
{
    auto label = LargeLabel();
    // Each pass renders both sizes, so the time reported is for the pair.
    for (auto _ : state) {
        auto small = label->RenderPreviewDib(100, 100, false);
        auto large = label->RenderPreviewDib(300, 300, false);
        if (!small || !large)
            state.SkipWithError("no preview");
    }
}

// They run in the order registered here. Those that open a file save it themselves first, so a
// filter that picks out a single one still works.
BENCHMARK(BM_PaintLabelView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPreviews)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLabelFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLabelFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommitLabelDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLabelDocument)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Settings and files of the run stay in a folder of their own.
    const std::string home = (std::filesystem::temp_directory_path() / "kavex-benchmark").string();
    // Has to exist before the first save, since FilePath lies inside it.
    std::filesystem::create_directories(home);
    setenv("KAVEX_HOME", home.c_str(), 1);
    // The 0 keeps a platform the caller has already chosen, whereas KAVEX_HOME is always replaced.
    // It has to be set before the application object, which picks its platform when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Takes the label file away along with the settings.
    std::filesystem::remove_all(home);
    return 0;
}
