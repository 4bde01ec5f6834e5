// The stock a label was made from: its definition text from the stock
// manager (with the two temporary files the manager fills), the stock check
// flag, and the placing of the label's background picture.
#include "designer/model/services/TIStockManagerProxy.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TStockDefinitionText.h"
#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/services/Utilities.h"
#include "platform/win/folders/Folders.h"

#include <filesystem>
#include <system_error>

namespace {

// The string that names no stock.
constexpr UINT NoStockString = 9093;

} // namespace

// On success the two temporary file names belong to the label until DeleteTempFiles runs, so a
// caller that needs only the text should call it afterwards. False comes back when the manager
// cannot be acquired, the label names no stock, or the fetch fails.
bool TLabel::GetStockDefinition(std::string& text)
{
    text.clear();
    if (AcquireStockManager() != 0)
        return false;
    // Must come before the fetch, which is handed both name fields; the names of earlier files
    // would otherwise be lost and the files left on disk.
    DeleteTempFiles();
    std::string noStock;
    LoadStringById(nullptr, NoStockString, noStock);
    if (Settings.StockName == noStock)
        return false;
    return FetchStockDefinition(Settings.StockLocation, Settings.StockName, true, text, &TempDevModeFile,
                                &TempBgPicFile);
}

void TLabel::ApplyStockFlags()
{
    std::string text;
    if (GetStockDefinition(text)) {
        const TStockDefinitionText definition(text);
        // Flags of 0x13 give 1 and 0x0F gives 0; a text without the key counts as 0.
        Settings.StockFlag10 = (definition.Flags(0) & StockFlagCounted) ? 1 : 0;
    } else {
        Settings.StockFlag10 = 0;
    }
    DeleteTempFiles();
}

void TLabel::DeleteTempFiles()
{
    // Only the files this label had made for the stock manager go.
    for (std::string* name : {&TempDevModeFile, &TempBgPicFile}) {
        if (!name->empty()) {
            std::error_code error;
            // The error code form does not throw for a file that cannot be removed; the name is
            // cleared either way, so removal is tried once.
            std::filesystem::remove(*name, error);
        }
        name->clear();
    }
}

void TLabel::PlaceBackgroundPicture()
{
    RunLog("...before BgPic\r\n");
    TGraphics* picture = GetBackgroundPicture();
    if (!picture)
        return;
    SIZE s = DeviceToLogicalSize(PrinterScale, picture->NaturalWidth, picture->NaturalHeight);
    const bool quarter = picture->Rotation == 90 || picture->Rotation == 270 ||
                         ((picture->Kind == PictureMetafile || picture->Kind == PictureEnhMetafile) &&
                          (picture->Rotation == 1 || picture->Rotation == 3));
    // A quarter turn exchanges width and height, so the layouts below work with the size as it
    // appears on the label. Metafiles may also give the turn as 1 or 3.
    if (quarter)
        std::swap(s.cx, s.cy);
    const int32_t lw = Settings.LabelSize.X;
    const int32_t lh = Settings.LabelSize.Y;
    switch (BackgroundMode) {
    case 1:
        // The right and bottom edges are built from the rounded left and top, so the picture keeps
        // its exact size. One larger than the label sticks out on both sides.
        picture->Rect = RECT{(lw - s.cx) / 2, (lh - s.cy) / 2, (lw - s.cx) / 2 + s.cx, (lh - s.cy) / 2 + s.cy};
        picture->SizeMode = 2;
        break;
    case 3:
        picture->Rect = RECT{0, 0, lw, lh};
        picture->SizeMode = 0;
        break;
    // Fits the picture inside the label with its proportions kept. A 400 by 200 picture on a 1000
    // by 400 label first gets width 1000 and height 500; that is too high, so it becomes 800 by
    // 400 with left 100 and top 0. The products are taken in 64 bits because two long lengths can
    // exceed 32.
    case 4: {
        int64_t w = 0, h = 0;
        if (s.cx > 0 && s.cy > 0) {
            if (s.cy < s.cx) {
                w = lw;
                h = int64_t(lw) * s.cy / s.cx;
                if (h > lh) {
                    h = lh;
                    w = int64_t(lh) * s.cx / s.cy;
                }
            } else {
                h = lh;
                w = int64_t(lh) * s.cx / s.cy;
                if (w > lw) {
                    w = lw;
                    h = int64_t(lw) * s.cy / s.cx;
                }
            }
        }
        const int32_t left = lw / 2 - int32_t(w / 2);
        const int32_t top = lh / 2 - int32_t(h / 2);
        const TXY& scale = *CurrentScale;
        // One printer dot in hundredths of a millimetre, rounded down: 8 dots per millimetre give
        // 12. The rectangle is drawn in by that much on each side.
        const int32_t px = scale.dotsPerMmX > 0 ? int32_t(100 / scale.dotsPerMmX) : 0;
        const int32_t py = scale.dotsPerMmY > 0 ? int32_t(100 / scale.dotsPerMmY) : 0;
        picture->Rect = RECT{left + px, top + py, left + int32_t(w) - px, top + int32_t(h) - py};
        picture->SizeMode = 1;
        break;
    }
    default:
        picture->SizeMode = 0;
        break;
    }
}
