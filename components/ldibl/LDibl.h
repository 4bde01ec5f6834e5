// The picture library: reads picture files, converts bitmaps to PNG and back
// and to 24-bit PCX, turns, mirrors and brightens bitmaps, saves them in
// several formats, and shows the picture and clip-art open dialogs.
//
// Two memory forms cross the library's boundary, both in movable global
// blocks (platform/win/types/GlobalMemory.h):
//   - a packed BMP file image (input of most entries): the 14-byte
//     BITMAPFILEHEADER followed by a packed DIB. The library never keeps or
//     frees the caller's block.
//   - a packed DIB (output of the reading and converting entries): header,
//     colour table and bottom-up BI_RGB bits in a new block that the caller
//     owns and frees.
//
// Every entry answers LDIBL_OK (0) on success and one of the other codes
// below on failure; then the out handle is left null (except for
// ldibl4BmpTo24BitPCX, see there) and the reason can be read with
// ldibl::LastErrorText(). Damaged pictures give an error, never a crash.
//
// Paths are narrow C strings: bytes that are valid UTF-8 are taken as they
// are, others as text of the ANSI code page; Windows forms ("C:\\x\\y.bmp")
// are mapped onto this system's paths.
//
// Formats read: BMP (all DIB forms, our own reader), PCX (our own reader),
// PNG, JPEG, GIF (first frame), ICO and CUR, PBM/PGM/PPM, XBM and XPM, and
// TIFF when Qt's TIFF plugin is installed. The format is decided by the
// file's content, not by its extension.
#pragma once

#include "platform/win/shell/MessageBox.h"
#include "platform/win/types/GlobalMemory.h"

#include <functional>
#include <memory>
#include <string>

class QFileDialog;
class QWidget;

constexpr int LDIBL_OK = 0;
constexpr int LDIBL_ERR_ARGUMENT = 1;    // a null handle, path or buffer
constexpr int LDIBL_ERR_FILE = 2;        // the file cannot be found, opened or read, or is empty
constexpr int LDIBL_ERR_FORMAT = 3;      // not a picture we read, or a damaged one
constexpr int LDIBL_ERR_MEMORY = 4;      // the picture is too large, or a block cannot be allocated
constexpr int LDIBL_ERR_WRITE = 5;       // the file cannot be written
constexpr int LDIBL_ERR_UNSUPPORTED = 6; // a format number or file extension we do not write

// Format numbers of ldibl4SaveEx.
constexpr int LDIBL_FORMAT_BY_EXTENSION = 0;
constexpr int LDIBL_FORMAT_BMP = 1;
constexpr int LDIBL_FORMAT_PNG = 2;
constexpr int LDIBL_FORMAT_JPEG = 3;  // option: quality 1 to 100 (others: 90)
constexpr int LDIBL_FORMAT_PCX = 4;   // always 24 bits
constexpr int LDIBL_FORMAT_TIFF = 5;  // only when Qt's TIFF plugin is installed

// The interface level of the callers this library serves.
constexpr int LDIBL_INTERFACE_LEVEL = 6;

// Reads the picture file at path into a new packed DIB. A BMP file whose DIB
// already has the plain form (40-byte header, BI_RGB, bottom-up, 1, 4, 8, 24
// or 32 bits) is returned byte for byte; others are converted: indexed
// pictures (GIF pictures among them) keep their colour table at the smallest
// of 1, 4 or 8 bits that holds it (never fewer bits than the file had), grey
// pictures become 8 bits, colour pictures 24 bits (32 when the file had 32),
// transparent parts laid over white. The resolution is kept.
int ldibl4Read(const char* path, HGLOBAL* dib);

// Decodes the PNG file bytes of a block (its GlobalSize) into a new packed
// DIB, as ldibl4Read does; a PNG made by ldibl4Dib2PNG comes back with the
// bit count it was made from.
int ldibl4PNG2Dib(HGLOBAL png, HGLOBAL* dib);

// Encodes a packed BMP file image as PNG file bytes in a new block whose
// GlobalSize is exactly the PNG length. Indexed DIBs give palette PNGs;
// the bit count of the DIB and its resolution fields travel in the PNG, so
// that ldibl4PNG2Dib gives back the very DIB of a plain BMP file image.
int ldibl4Dib2PNG(HGLOBAL bmp, HGLOBAL* png);

// Mirrors (mirror1: left to right, mirror2: top to bottom) and then turns a
// packed BMP file image by angle degrees counter-clockwise as seen on the
// screen, into a new packed DIB. Multiples of 90 degrees move the pixels
// exactly; other angles give the bounding box of the turned picture, filled
// white outside it, each pixel taken from its nearest source pixel. The bit
// count and the colour table are kept (an indexed picture without white gets
// it added for the corners, which may need more bits); the resolution
// fields are kept (exchanged by quarter turns). Angle 0 without mirroring
// gives an equal copy.
int ldibl4Transform(HGLOBAL bmp, HGLOBAL* dib, int angle, int mirror1, int mirror2);

// Brightens (level > 0) or darkens (level < 0) a packed BMP file image into a
// new packed DIB: level, clamped to -255..255, is added to the red, green and
// blue of every colour and the result clamped to 0..255. Indexed pictures
// keep their indexes; only the colour table changes. The designer passes
// 100, which fades black to a dark grey.
int ldibl4AdjustBrightness(HGLOBAL bmp, HGLOBAL* dib, int level);

// Writes a packed BMP file image to path in the format its extension names:
// ".bmp", ".dib", ".rle" BMP (the DIB unchanged); ".png"; ".jpg", ".jpeg",
// ".jpe", ".jfif" JPEG of quality 90; ".pcx" 24-bit PCX; ".tif", ".tiff"
// TIFF when available. The file is written to a temporary name and renamed
// over the old one, so a failure leaves the old file as it was.
int ldibl4Save(HGLOBAL bmp, const char* path);

// As ldibl4Save with an explicit format number (LDIBL_FORMAT_...; 0 decides
// by the extension) and option (the JPEG quality).
int ldibl4SaveEx(HGLOBAL bmp, int format, const char* path, int option);

// Converts a packed BMP file image to a 24-bit PCX file (see
// ldibl::EncodePcx24) in a new block whose GlobalSize is the PCX length. The
// callers use the block without looking at the result: on failure *pcx is a
// new empty block (GlobalSize 0) that they free as usual, and the result
// tells the failure.
int ldibl4BmpTo24BitPCX(HGLOBAL bmp, HGLOBAL* pcx);

// The picture open dialog. path (UTF-8, as the file system has it): empty
// for a new picture, or the current picture's path, whose folder the dialog
// then starts in; startFolder is the folder to start in otherwise (may be
// null or empty). level is LDIBL_INTERFACE_LEVEL, languageId the user
// interface's language; flags are reserved (0). Answers non-zero and the
// chosen full path in path, whole (a name in any script), or 0 when
// cancelled (path unchanged). No dialog and 0 when dialogs cannot be shown
// (no display, silent runs).
int ldibl4Open(HWND owner, std::string& path, const char* startFolder, int level, int languageId, int flags);

// The clip-art open dialog: as ldibl4Open, starting in the clip-art folder
// (ldibl::ClipartFolder()).
int ldibl4OpenClipart(HWND owner, std::string& path, int level, int languageId);

namespace ldibl {

// The reason of the last failure of an entry on this thread ("" after a
// success).
std::string LastErrorText();

// The folder of the clip-art pictures: "Clipart" in the shared folder.
std::string ClipartFolder();

// What the open dialogs are asked: whether for clip art, the folder to start
// in and the file to preselect (native paths, may be empty), and the
// language.
struct OpenRequest {
    HWND owner = nullptr;
    bool clipart = false;
    std::string startFolder;
    std::string currentFile;
    int languageId = 0;
};
// The picture open dialog for a request, ready to run: Qt's own file dialog
// with the picture beside the file list and, unless for clip art, the
// clip-art button when the program installed one.
std::unique_ptr<QFileDialog> MakeOpenDialog(const OpenRequest& request, QWidget* parent = nullptr);
// Stands in for the user: answers true and the chosen native path, or false
// when cancelled.
using PictureChooser = std::function<bool(const OpenRequest&, std::string* chosen)>;
// Replaces the dialogs by a chooser (tests); an empty function brings the
// dialogs back.
void SetPictureChooser(PictureChooser chooser);

// The clip-art button of the picture open dialog runs what the program
// installs here: it answers true and the chosen picture's path (Windows or
// native form), or false when nothing was chosen. An empty function takes
// the button away.
using ClipArtButton = std::function<bool(HWND owner, std::string* chosen)>;
void SetClipArtButton(ClipArtButton button);
bool HasClipArtButton();
// What a press of the button does: runs the installed function; an
// exception it raises is shown in an error box with its text (the dialog
// stays open) and counts as nothing chosen. True and the chosen native path
// when a picture was chosen: the dialog then takes it as its file name and
// closes with OK.
bool PressClipArtButton(HWND owner, std::string* chosen);

} // namespace ldibl
