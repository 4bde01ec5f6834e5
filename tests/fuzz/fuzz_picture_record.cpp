// The picture record in the label stream (TIO over one stream): the base
// record and the picture's part with its file name, stored-picture entry
// and embedded bitmap, PNG or metafile bits, at every version, in the full
// and the defaults form, with and without automation. A picture that reads
// is then measured (its transformed picture made), drawn into a bitmap,
// written again and handed to the reader's failure answers when it failed.
#include "components/lgood/TIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/GdiQt.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <QImage>

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    const uint8_t turn = input.Byte();
    auto label = fuzz::MakeLabel();
    label->SetFileVersion(int32_t(mode & 0x1F) + 1);
    label->PrinterScale.SetFromResolution(203, 203);
    label->MemoryScale = label->PrinterScale;
    label->CurrentScale = &label->PrinterScale;
    label->OutputRendering = true;
    DeskTop.SystemDirectory = fuzz::ScratchFolder();
    DeskTop.GraphicsDirectory = fuzz::ScratchFolder();
    const bool defaults = (mode & 0x20) != 0;
    AutomationMode = (mode & 0x40) != 0;
    DeskTop.EmbedGraphics = DeskTop.CompressGraphics = (mode & 0x80) != 0;

    auto object = std::make_unique<TGraphics>(label.get(), label->NextObjectId());
    std::istringstream stream{std::string(input.Rest())};
    TIO io;
    io.AttachSingleInStream(&stream);
    io.Open();
    try {
        object->Load(io, defaults, false);
    } catch (const TXIO&) {
        return 0;
    } catch (const TXGraphLoad& error) {
        HandleGraphLoadFailure(*label, object.release(), error);
        return 0;
    } catch (const TXOwl&) {
        return 0;
    }
    object->Rotation = turn % 4 == 3 ? int(turn) : turn % 4;
    object->Mirror1 = turn & 0x10 ? 1 : 0;
    object->Mirror2 = turn & 0x20 ? 1 : 0;
    object->Rect = RECT{0, 0, 1 + (turn & 0x3F) * 40, 1 + (turn >> 2) * 30};
    object->RecalcSize();
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(0xFFFFFFFF);
    HDC dc = CreatePaintDeviceDC(&image, 203);
    {
        TDC target(dc);
        object->Draw(target, object->Rect, TDrawPass{});
    }
    DeleteDC(dc);
    std::ostringstream out;
    TIO writer;
    writer.AttachSingleOutStream(&out);
    writer.Open();
    object->Save(writer, defaults);
    writer.Close();
    return 0;
}
