// A label file holding an embedded object: the object finds its part in the
// file, shows the part's stored picture, and a save writes the part's
// storage back byte for byte; an object whose part is missing goes.
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/objects/TOleObject.h"
#include "platform/framework/TOcPart.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/storage/CompoundFile.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/designer/model/LabelWindowsDouble.h"
#include "tests/designer/model/PlainDocTemplates.h"

#include <QImage>

#include <map>

namespace ole_embedded_part_test {

namespace {

using neighbourtest::InstallPrinter;

using TStreams = std::map<std::string, std::vector<uint8_t>>;

std::vector<uint8_t> Filler(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed + i * 31 + (i >> 7));
    return v;
}

// The streams of the part storage as another program's server writes
// them: its class stream, a red picture of 35 x 20 mm as presentation, and
// its own data.
TStreams PartStreams()
{
    QImage image(35, 20, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    TOcPresentation p;
    p.Format = TOcPresentation::Dib;
    p.Aspect = 1;
    p.Width = 3500;
    p.Height = 2000;
    p.Data = QImageToPackedDib(image, 24);
    return TStreams{{"\001CompObj", Filler(98, 7)}, {"\002OlePres000", p.Bytes()}, {"CONTENTS", Filler(9000, 3)}};
}

TStreams ReadPart(const std::string& path, const std::string& name)
{
    TStreams out;
    std::string error;
    auto file = TCompoundFile::Open(path, false, &error);
    EXPECT_NE(file, nullptr) << error;
    if (!file)
        return out;
    TStorage* storage = file->Root().OpenStorage(name);
    EXPECT_NE(storage, nullptr);
    if (!storage)
        return out;
    for (const TStorageElement& e : storage->Elements())
        out[e.name] = storage->ReadStream(e.name).value_or(std::vector<uint8_t>{});
    return out;
}

class EmbeddedPart : public neighbourtest::MessageRouteTest {
protected:
    void SetUp() override
    {
        MessageRouteTest::SetUp();
        InstallPrinter("Kavex Virtual Printer", true);
        windows.DocTemplates = modeltest::MakePlainDocTemplates;
        manager = std::make_unique<TLabelDocManager>(dmMDI | dmMenu, nullptr, &windows);
        RegisterDocTemplates(*manager);
    }
    void TearDown() override
    {
        manager.reset();
        MessageRouteTest::TearDown();
    }
    lumoDocument* Open(const std::string& path)
    {
        return dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), path.c_str(), nullptr, dtNoAutoView));
    }
    // A label with OLE objects named as given, saved at path; the parts in
    // parts are added to the file as another program's container would.
    void Write(const std::string& path, const std::vector<std::string>& objects, const std::vector<std::string>& parts)
    {
        auto* doc = dynamic_cast<lumoDocument*>(
            manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
        ASSERT_NE(doc, nullptr);
        TLabel* label = doc->GetLabel();
        int32_t left = 1000;
        for (const std::string& name : objects) {
            auto* ole = new TOleObject(label, label->NextObjectId());
            ole->PartName = name;
            ole->Rect = RECT{left, 1000, left + 3500, 3000};
            label->AddObject(ole, false);
            left += 4000;
        }
        doc->SetDocPath(path.c_str());
        doc->SetDirty(true);
        ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
        manager->CloseDoc(*doc);

        std::string error;
        auto file = TCompoundFile::Open(path, true, &error);
        ASSERT_NE(file, nullptr) << error;
        for (const std::string& name : parts) {
            TStorage* storage = file->Root().CreateStorage(name);
            ASSERT_NE(storage, nullptr);
            for (const auto& [stream, bytes] : PartStreams())
                ASSERT_TRUE(storage->WriteStream(stream, bytes));
            ASSERT_NE(storage->CreateStorage("ObjInfo"), nullptr);
        }
        ASSERT_TRUE(file->Commit(&error)) << error;
    }

    TLabelWindowsDouble windows;
    std::unique_ptr<TLabelDocManager> manager;
};

TEST_F(EmbeddedPart, ShowsItsPictureAndSurvivesSavingByteForByte)
{
    const std::string path = testsupport::HomePath("embedded.lbl");
    Write(path, {"Chart 1"}, {"Chart 1"});
    const TStreams before = ReadPart(path, "Chart 1");
    ASSERT_EQ(before.size(), 4u);

    lumoDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    TLabel* label = doc->GetLabel();
    ASSERT_EQ(label->GetObjects().size(), 1u);
    auto* ole = dynamic_cast<TOleObject*>(label->GetObjects().front());
    ASSERT_NE(ole, nullptr);
    ASSERT_NE(ole->GetPart(), nullptr);
    EXPECT_EQ(ole->PartBound, 1);
    EXPECT_TRUE(ole->GetPart()->GetPresentation().has_value());
    EXPECT_FALSE(ole->GetPart()->CanEdit());

    // The label's picture shows the part's: 300 pixels for 100 mm, the
    // object at 10 to 45 mm across and 10 to 30 mm down, the label centred
    // from pixel 60 down.
    std::unique_ptr<TDib> preview = label->RenderPreviewDib(300, 300, true);
    ASSERT_NE(preview, nullptr);
    const std::vector<uint8_t> bytes = preview->Bytes();
    const QImage image = PackedDibToQImage(bytes.data(), bytes.size(), nullptr);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QString::fromStdString(testsupport::HomePath("embedded.png")), "PNG"));
    EXPECT_EQ(image.pixel(80, 120) & 0xFFFFFF, 0xFF0000u);
    EXPECT_NE(image.pixel(200, 120) & 0xFFFFFF, 0xFF0000u);

    // Saved and read again, the part's streams are those the server wrote.
    label->SetLabelSize(12000, 6000);
    doc->SetDirty(true);
    ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
    manager->CloseDoc(*doc);
    EXPECT_EQ(ReadPart(path, "Chart 1"), before);
    doc = Open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetLabel()->GetLabelWidth(), 12000);
    ASSERT_EQ(doc->GetLabel()->GetObjects().size(), 1u);
    EXPECT_NE(dynamic_cast<TOleObject*>(doc->GetLabel()->GetObjects().front())->GetPart(), nullptr);
    manager->CloseDoc(*doc);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EmbeddedPart, AnObjectWhosePartIsMissingGoesAndDamagedPicturesDrawNothing)
{
    const std::string path = testsupport::HomePath("missing.lbl");
    Write(path, {"Here", "Gone"}, {"Here"});
    {
        // The part's picture is damaged: a count beyond its stream.
        std::string error;
        auto file = TCompoundFile::Open(path, true, &error);
        ASSERT_NE(file, nullptr);
        std::vector<uint8_t> pres = PartStreams()["\002OlePres000"];
        pres.resize(pres.size() / 2);
        ASSERT_TRUE(file->Root().OpenStorage("Here")->WriteStream("\002OlePres000", pres));
        ASSERT_TRUE(file->Commit(&error));
    }
    const TStreams before = ReadPart(path, "Here");
    lumoDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetLabel()->GetObjects().size(), 1u);
    auto* ole = dynamic_cast<TOleObject*>(doc->GetLabel()->GetObjects().front());
    ASSERT_NE(ole, nullptr);
    EXPECT_EQ(ole->PartName, "Here");
    ASSERT_NE(ole->GetPart(), nullptr);
    EXPECT_FALSE(ole->GetPart()->GetPresentation().has_value());
    EXPECT_NE(doc->GetLabel()->RenderPreviewDib(100, 100, true), nullptr);
    doc->SetDirty(true);
    ASSERT_TRUE(doc->Commit(true));
    manager->CloseDoc(*doc);
    EXPECT_EQ(ReadPart(path, "Here"), before);
}

} // namespace

}  // namespace ole_embedded_part_test
