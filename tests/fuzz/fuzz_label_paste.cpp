// What other programs put on the clipboard, pasted into a label (first
// byte chooses the format): plain text (CF_TEXT) and Unicode text
// (CF_UNICODETEXT, the rest as UTF-16) as a text object through the
// label's paste; rich text as a rich-text object; and pictures through the
// picture road of object creation: a packed DIB (CF_DIB), an image another
// program offered (PNG, JPEG, BMP in their file form, or decoded as the
// windowing system hands it over), a
// Windows metafile with its mapping mode and extent (CF_METAFILEPICT), an
// enhanced metafile (CF_ENHMETAFILE), and a DIB with a palette before it
// (CF_PALETTE, its byte count in the second byte). Bit 3 pastes at a point.
// What was pasted is drawn, copied with the label's own format and removed.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelEditor.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/variables/TOperator.h"
#include "platform/framework/TDC.h"
#include "platform/win/shell/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <memory>
#include <string_view>

namespace {

// The clipboard's private types of the Windows formats (platform/win/shell).
constexpr const char* MimeDib = "application/x-kavex-cf-dib";
constexpr const char* MimeMetaFilePict = "application/x-kavex-cf-metafilepict";
constexpr const char* MimeEnhMetaFile = "application/x-kavex-cf-enhmetafile";
constexpr const char* MimePalette = "application/x-kavex-cf-palette";

QByteArray Bytes(std::string_view bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

void Draw(TLabel& label)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(64, 64, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    label.ViewMargin = POINT{0, 0};
    {
        TDC target(dc);
        for (TObject* object : label.GetObjects())
            object->Draw(target, object->Rect, TDrawPass{});
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    static std::unique_ptr<TLabel> label = fuzz::MakeLabel();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    const POINT point{1500, 700};
    const POINT* at = (mode & 8) ? &point : nullptr;
    const POINT device{40, 30};

    auto* mime = new QMimeData;
    int pictureFormat = -1;
    switch (mode & 7) {
    case 0:
        mime->setData("text/plain", Bytes(input.Rest()));
        break;
    case 1:
        mime->setText(QString::fromUtf16(reinterpret_cast<const char16_t*>(input.data()), qsizetype(input.size() / 2)));
        break;
    case 2:
        mime->setData("text/rtf", Bytes(input.Rest()));
        break;
    case 3:
        mime->setData(MimeDib, Bytes(input.Rest()));
        pictureFormat = 2;
        break;
    case 4: {
        // An image of another program in its file form, which the
        // clipboard decodes (second byte below 0x80: PNG, BMP or JPEG)...
        const uint8_t which = input.Byte();
        if (which < 0x80) {
            static const char* const types[] = {"image/png", "image/bmp", "image/x-bmp", "image/jpeg"};
            mime->setData(types[which % 4], Bytes(input.Rest()));
            pictureFormat = 2;
            break;
        }
        // ... or handed over decoded; huge ones are left out (the image
        // library's limits are its own).
        QImage image;
        image.loadFromData(reinterpret_cast<const uchar*>(input.data()), int(input.size()));
        if (image.isNull() || qint64(image.width()) * image.height() > 4000000) {
            delete mime;
            return 0;
        }
        mime->setImageData(image);
        pictureFormat = 2;
        break;
    }
    case 5:
        mime->setData(MimeMetaFilePict, Bytes(input.Rest()));
        pictureFormat = 1;
        break;
    case 6:
        mime->setData(MimeEnhMetaFile, Bytes(input.Rest()));
        pictureFormat = 1;
        break;
    default: {
        const size_t paletteSize = input.Byte() * 4u;
        const std::string_view rest = input.Rest();
        mime->setData(MimePalette, Bytes(rest.substr(0, paletteSize)));
        if (rest.size() > paletteSize)
            mime->setData(MimeDib, Bytes(rest.substr(paletteSize)));
        pictureFormat = 0;
        break;
    }
    }
    QGuiApplication::clipboard()->setMimeData(mime);

    switch (mode & 7) {
    case 0:
        label->PasteFromClipboard(int(CF_TEXT), at, false);
        break;
    case 1:
        label->PasteFromClipboard(int(CF_UNICODETEXT), at, false);
        break;
    case 2:
        TLabelEditor(*label).CreateObject(ObjectRichText, device, TLabelEditor::CreateFromClipboard, 0);
        break;
    default:
        TLabelEditor(*label).CreateObject(ObjectPicture, device, TLabelEditor::CreateFromClipboard, pictureFormat);
        break;
    }

    // What was pasted is drawn, copied again and removed for the next input.
    Draw(*label);
    label->SelectAllOfType(300);
    label->CopyToClipboard();
    while (!label->GetObjects().empty())
        label->RemoveObject(label->GetObjects().front(), true);
    for (TOperator* function : label->GetOperators())
        delete function;
    label->GetOperators().clear();
    label->GetVariables().Clear();
    return 0;
}
