// Seeds of the picture record harness: a picture named by its file, an
// embedded bitmap raw and as PNG, embedded metafile and enhanced-metafile
// bits, a picture stored in the printer, at the current version and at an
// old one.
#include "components/lgood/TIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/win/gdi/Dib.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <QImage>

#include <cstring>
#include <sstream>

namespace {

// Writes TGraphics pictures of several kinds as records at two file versions, behind two prefix
// bytes: the version less one, then a byte chosen for the seed. Record saves an object into a
// string, and Bitmap makes the small picture embedded in the raw and PNG seeds. Those two seeds
// come from one object and differ in the global DeskTop.CompressGraphics, so the order of the
// saves matters.
std::string Record(TGraphics& object, bool defaults)
{
    std::ostringstream stream;
    TIO io;
    io.AttachSingleOutStream(&stream);
    io.Open();
    object.Save(io, defaults);
    io.Close();
    return stream.str();
}

// The caller owns the new TDib. One blue pixel at the top left of a red field makes a flipped
// picture visible. A row of 6 pixels at 24 bits is 18 bytes, padded to 20 because DIB rows end on
// a multiple of 4. The size has to match the natural width and height set beside it.
TDib* Bitmap()
{
    QImage image(6, 3, QImage::Format_RGB32);
    image.fill(0xFFFF0000);
    image.setPixel(0, 0, 0xFF0000FF);
    return new TDib(QImageToGlobalDib(image, 24), true);
}

} // namespace

KAVEX_FUZZ_SEEDS(picture_record)
{
    for (const int version : {29, 12}) {
        auto label = fuzz::MakeLabel();
        label->SetFileVersion(version);
        const char mode = char(version - 1);
        const std::string v = std::to_string(version);

        TGraphics file(label.get(), 1);
        file.FileName = "C:\\pictures\\logo.bmp";
        file.FoundPath = file.FileName;
        file.Kind = PictureDib;
        file.NaturalWidth = 6;
        file.NaturalHeight = 3;
        file.Mirror1 = 1;
        fuzz::WriteSeed(folder, "file" + v, std::string(1, mode) + std::string(1, '\x05') + Record(file, false));
        // Built from two chars because the second is zero: added as a string literal it would
        // count as empty and the byte would be lost.
        const std::string defaultsMode{char(mode | 0x20), char(0)};
        fuzz::WriteSeed(folder, "defaults" + v, defaultsMode + Record(file, true));

        TGraphics raw(label.get(), 2);
        raw.Kind = PictureDib;
        raw.Dib.reset(Bitmap());
        raw.NaturalWidth = 6;
        raw.NaturalHeight = 3;
        fuzz::WriteSeed(folder, "raw" + v, std::string(1, mode) + "\x01" + Record(raw, false));
        // The switch is global, so it is turned off again right after this one save; left on, it
        // would also apply to the raw seed of the next version.
        DeskTop.CompressGraphics = true;
        fuzz::WriteSeed(folder, "png" + v, std::string(1, mode) + "\x32" + Record(raw, false));
        DeskTop.CompressGraphics = false;

        // Metafile bits: a rectangle in a 100 x 100 window.
        const uint8_t wmf[] = {1, 0, 9, 0, 0, 3, 23, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0,
                               5, 0, 0, 0, 0x0C, 2, 100, 0, 100, 0,
                               7, 0, 0, 0, 0x1B, 4, 100, 0, 50, 0, 0, 0, 0, 0,
                               3, 0, 0, 0, 0, 0};
        TGraphics meta(label.get(), 3);
        meta.Kind = PictureMetafile;
        meta.MetaFile = std::make_unique<TMetaFilePict>(SetMetaFileBitsEx(sizeof wmf, wmf), 8, 100, 100);
        fuzz::WriteSeed(folder, "wmf" + v, std::string(1, mode) + "\x02" + Record(meta, false));

        const RECT frame{0, 0, 500, 500};
        // The frame is in hundredths of a millimetre, so 500 is 5 mm a side. Without a file name
        // the metafile is kept in memory.
        HDC dc = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
        Rectangle(dc, 0, 0, 10, 10);
        TGraphics enh(label.get(), 4);
        enh.Kind = PictureEnhMetafile;
        enh.EnhMetaFile = std::make_unique<TEnhMetaFilePict>(CloseEnhMetaFile(dc));
        fuzz::WriteSeed(folder, "emf" + v, std::string(1, mode) + "\x03" + Record(enh, false));

        TGraphics stored(label.get(), 5);
        stored.FileName = "LOGO";
        stored.StoredInPrinter = 1;
        stored.StoredEntry.Size = 264;
        stored.StoredEntry.Number = 3;
        std::strcpy(stored.StoredEntry.Name, "LOGO");
        stored.StoredEntry.Width = 40;
        stored.StoredEntry.Height = 20;
        fuzz::WriteSeed(folder, "stored" + v, std::string(1, mode) + "\x01" + Record(stored, false));
    }
}
