/*
 * Turns an old card file into a memory-card file in one pass over its sections. ConvertCrdToMmf
 * asks the current printer for its vertical resolution and passes it to ConvertCrdToMmfAt, which
 * prepares a work file, lets Convert fill it and then puts it in the target's place. Convert reads
 * and writes through TIni objects. A failed write or an unfit width is thrown as EConvertFailure
 * and ends as a false result with its text in *error, so Convert has no result to check.
 */
#include "downloader/CardFileConverter.h"

#include "LSuite/Common/SysProc.h"
#include "downloader/PrinterState.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/profile/PrivateProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// Passed as the default when a section's Name is read, so the first number without a Name answers
// this text and ends the loop. Sections after a gap in the numbering are not reached.
constexpr const char* EndOfList = "*****";

// Thrown by TIni::Write and by the width checks, and caught in ConvertCrdToMmfAt. Exceptions of
// other types pass through that handler.
class EConvertFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Holds just the path. Each read and write goes to the profile functions by file name, so nothing
// stays open between calls and objects cost little to make.
class TIni {
public:
    explicit TIni(const QString& path) : path_(QFile::encodeName(path).toStdString()) {}

    // Values longer than the 4096 character buffer are cut. The profile function answers the
    // number of characters copied without the terminator, and the resize drops the rest of the
    // buffer.
    std::string ReadString(const std::string& section, const std::string& key, const char* def) const
    {
        std::string value(4096, '\0');
        const DWORD n = GetPrivateProfileString(section.c_str(), key.c_str(), def, value.data(),
                                                DWORD(value.size()), path_.c_str());
        value.resize(n);
        return value;
    }
    // A text of an old card file: in the ANSI code page the old format was
    // written in, or in UTF-8 (a file made by hand on this system).
    QString ReadText(const std::string& section, const std::string& key, const char* def) const
    {
        return TextFromNarrow(ReadString(section, key, def));
    }
    // A decimal integer; the default for a missing, empty or broken value.
    long ReadInteger(const std::string& section, const std::string& key, long def) const
    {
        return ToInteger(ReadString(section, key, ""), def);
    }
    // The other two overloads end here, so every failed write throws and Convert can list its keys
    // without testing each one.
    void Write(const std::string& section, const std::string& key, const std::string& value) const
    {
        if (!WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), path_.c_str()))
            throw EConvertFailure("Can not write " + path_ + ": " + ProfileLastErrorText());
    }
    void Write(const std::string& section, const std::string& key, long value) const
    {
        Write(section, key, std::to_string(value));
    }
    // Texts of the memory-card file are UTF-8, as its readers take them.
    void Write(const std::string& section, const std::string& key, const QString& value) const
    {
        Write(section, key, value.toUtf8().toStdString());
    }

    // Eleven characters are enough for "-2147483648". The explicit 32-bit bounds matter where long
    // has 64 bits. The whole text must be a number: "12" gives 12, while "12x" gives the default.
    static long ToInteger(const std::string& text, long def)
    {
        if (text.empty() || text.size() > 11)
            return def;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(text.c_str(), &end, 10);
        if (errno || !end || *end || end == text.c_str() || v < INT32_MIN || v > INT32_MAX)
            return def;
        return v;
    }

private:
    std::string path_;
};

// The digit count is a minimum, not a limit: Hex(12, 2) gives "0C", but Hex(300, 2) gives "12C"
// and would shift the columns of a width row. Callers therefore check the range first.
std::string Hex(long value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*lX", digits, value);
    return text;
}

// The width of code c from a descriptor: the text after the value's first
// comma (at most 999 characters) as a decimal integer; 0 when the key is
// empty, has no comma, or its width is not an integer.
long DescriptorWidth(const TIni& descriptor, int c)
{
    // For code 65 the key is "Char 41". A value "5,12" gives 12, while "5,12,3" gives 0 because
    // "12,3" is not an integer.
    const std::string value = descriptor.ReadString("FONT DESCRIPTOR", "Char " + Hex(c, 2), "");
    const size_t comma = value.find(',');
    if (comma == std::string::npos)
        return 0;
    return TIni::ToInteger(value.substr(comma + 1, 999), 0);
}

// Reads source and writes into work; target is used only as text. When it throws, work is left
// half written, so the caller must discard it.
void Convert(const QString& source, const QString& target, const QString& work, int dpiY)
{
    const TIni crd(source);
    const TIni mmf(work);
    // ORGNAME takes the final path, since the work file's name is gone after the rename.
    mmf.Write("CARD", "ORGNAME", target);
    mmf.Write("CARD", "Description", crd.ReadText("MEMCARDS", "Card name", ""));
    mmf.Write("CARD", "CardSize", crd.ReadText("MEMCARDS", "TotalMemSize", "0"));
    long newFormat = 1100;
    int formats = 0, fonts = 0;
    const QString folder = QFileInfo(source).absolutePath();
    // Old sections count from 1 and new ones from 0, so FONT1 becomes FONT0.
    for (int n = 1;; ++n) {
        const std::string in = "FONT" + std::to_string(n);
        const std::string nameBytes = crd.ReadString(in, "Name", EndOfList);
        if (nameBytes == EndOfList)
            break;
        const QString name = TextFromNarrow(nameBytes);
        const std::string out = "FONT" + std::to_string(n - 1);
        const long height = crd.ReadInteger(in, "Height", 10);
        const long width = crd.ReadInteger(in, "Width", 1);
        mmf.Write(out, "Name", name);
        // Converts dots to points: a height of 50 at 300 dpi gives 50 * 72 / 300 = 12, with
        // fractions cut off. The product is taken in 64 bits because a large height times 72 would
        // overflow 32.
        mmf.Write(out, "Size", long(int64_t(height) * 72 / dpiY));
        mmf.Write(out, "Height", height);
        mmf.Write(out, "AveWidth", width);
        mmf.Write(out, "Bold", crd.ReadInteger(in, "TT Weight", 400) >= 700 ? 1 : 0);
        mmf.Write(out, "Italic", crd.ReadInteger(in, "TT Italic", 0));
        mmf.Write(out, "StrikeOut", crd.ReadInteger(in, "TT StrikeOut", 0));
        mmf.Write(out, "Underline", crd.ReadInteger(in, "TT Underline", 0));
        // These zeros are not read from the old file. Writing them replaces values that the work
        // file may have copied from an existing target.
        mmf.Write(out, "ExtLeading", 0);
        mmf.Write(out, "IntLeading", 0);
        mmf.Write(out, "Descent", 0);
        mmf.Write(out, "Downloaded", 1);
        mmf.Write(out, "OrigFaceName", crd.ReadText(in, "TT Emulation", ""));
        mmf.Write(out, "Family", crd.ReadInteger(in, "TT PitchAndFamily", 0));
        const long formatId = crd.ReadInteger(in, "Format ID", 0);
        if (formatId > 0) {
            // Every font gets a format section of its own, even when two
            // fonts name the same old format.
            mmf.Write(out, "FormatID", newFormat);
            const std::string old = "Format" + std::to_string(formatId);
            // Section number and Id advance together: the first font with a format gets FORMAT1
            // with Id 1100, the second FORMAT2 with 1101.
            const std::string section = "FORMAT" + std::to_string(++formats);
            mmf.Write(section, "Id", newFormat);
            mmf.Write(section, "Name", crd.ReadText(old, "Name", ""));
            mmf.Write(section, "Codes", crd.ReadText(old, "Codes", "32..255"));
            ++newFormat;
        }
        // The width table: rows 1 to 7 of 32 codes each, from code 32.
        // The descriptor's name is a text of the old file like any other;
        // the file system is handed its UTF-8 form.
        const QString descriptorName = crd.ReadText(in, "FontDescriptor", "");
        const TIni descriptor(QDir(folder).filePath(descriptorName));
        const std::string quoted = "\"" + name.toUtf8().toStdString() + "\"";
        // Without a descriptor every character has the font's own width, written in two hex
        // digits, hence the limit of 0xFF. One check before the rows is enough.
        if (descriptorName.isEmpty() && (width < 0 || width > 0xFF))
            throw EConvertFailure("The width " + std::to_string(width) + " of the font " + quoted +
                                  " does not fit the width table");
        std::string row;
        // Row 1 starts at code 32 and row 7 ends at 255. A row holds 64 hex digits for a fixed
        // width and 128 when a descriptor is used.
        for (int r = 1; r <= 7; ++r) {
            row.clear();
            for (int c = 32 * r; c < 32 * r + 32; ++c) {
                if (descriptorName.isEmpty()) {
                    row += Hex(width, 2);
                    continue;
                }
                // Descriptor widths take four digits each, so 12 is written as "000C" and the
                // limit is 0xFFFF. Each character is checked because each has its own value.
                const long w = DescriptorWidth(descriptor, c);
                if (w < 0 || w > 0xFFFF)
                    throw EConvertFailure("The width " + std::to_string(w) + " of character " + std::to_string(c) +
                                          " of the font " + quoted + " does not fit the width table");
                row += Hex(w, 4);
            }
            mmf.Write(out, "ProportTable" + std::to_string(r), row);
        }
        // The row is cleared at the start of a pass, not at its end, so it still holds the last
        // one, codes 224 to 255.
        mmf.Write(out, "ProportTable", row);
        ++fonts;
    }
    // Stays 0 when no picture has an ID.
    long largestId = 0;
    for (int n = 1;; ++n) {
        const std::string in = "BITMAP" + std::to_string(n);
        if (crd.ReadString(in, "Name", EndOfList) == EndOfList)
            break;
        const std::string out = "GRAPHIC" + std::to_string(n - 1);
        // A missing or unreadable ID reads as -1. Such a picture is written as not downloaded and
        // gets no DownloadId.
        const long id = crd.ReadInteger(in, "ID", -1);
        mmf.Write(out, "Name", crd.ReadText(in, "Alias", ""));
        mmf.Write(out, "Width", crd.ReadInteger(in, "Width", 1));
        mmf.Write(out, "Height", crd.ReadInteger(in, "Height", 1));
        mmf.Write(out, "Downloaded", id == -1 ? 0 : 1);
        if (id != -1) {
            mmf.Write(out, "DownloadId", id);
            largestId = std::max(largestId, id);
        }
    }
    // FontIndex is a count, BmpIndex the highest ID: three fonts and pictures with IDs 3, 7 and 5
    // give 3 and 7.
    mmf.Write("CARD", "FontIndex", fonts);
    mmf.Write("CARD", "BmpIndex", largestId);
}

} // namespace

// Until the rename succeeds, each return leaves the work file to QTemporaryFile, which deletes it.
bool ConvertCrdToMmfAt(const QString& source, const QString& target, int dpiY, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Convert divides by this value.
    if (dpiY <= 0)
        return fail(QStringLiteral("The printer's resolution is not known: the card file cannot be converted."));
    if (target.isEmpty())
        return fail(QStringLiteral("No memory card file is given to convert into."));
    // The work copy lies beside the target, so that it can be renamed over it.
    const QFileInfo info(target);
    QTemporaryFile work(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
    if (!work.open())
        return fail(QStringLiteral("Can not write %1: %2").arg(target, work.errorString()));
    if (info.exists()) {
        QFile old(target);
        // The flush is tested here so that a write error is noticed before the conversion starts
        // on an incomplete copy.
        if (!old.open(QIODevice::ReadOnly) || work.write(old.readAll()) != old.size() || !work.flush())
            return fail(QStringLiteral("Can not copy %1 to convert into it").arg(target));
    }
    // QTemporaryFile creates its file for the owner alone, and a rename keeps the file's own
    // permissions, so they are set beforehand.
    work.setPermissions(info.exists() ? QFile(target).permissions()
                                      : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther);
    // An empty file is no profile: the first key written creates it anew.
    const bool empty = work.size() == 0;
    work.close();
    if (empty)
        QFile::remove(work.fileName());
    try {
        Convert(source, target, work.fileName(), dpiY);
    } catch (const EConvertFailure& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    // rename(2) replaces the target as a whole.
    if (std::rename(QFile::encodeName(work.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(QStringLiteral("Can not write %1").arg(target));
    // The work name no longer exists, so the destructor must not try to delete it.
    work.setAutoRemove(false);
    return true;
}

bool ConvertCrdToMmf(const QString& source, const QString& target, QString* error)
{
    const PrinterState& state = GetPrinterState();
    HDC dc = CreateDC(state.Driver.c_str(), state.Device.c_str(), state.Port.c_str(), nullptr);
    if (!dc) {
        if (error)
            *error = QStringLiteral("The printer \"%1\" can not be reached: the card file cannot be converted.")
                         .arg(QString::fromStdString(state.Device));
        return false;
    }
    // The resolution is all that is needed, so the context is released before the conversion and
    // no later failure can leak it.
    const int dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    DeleteDC(dc);
    return ConvertCrdToMmfAt(source, target, dpiY, error);
}

// The lower-case form is looked for first, and mixed case such as ".Crd" is not matched. Text
// after the extension is dropped: "card.crd.bak" gives "card.mmf".
QString ProposedMmfPath(const QString& crdPath)
{
    qsizetype at = crdPath.indexOf(QStringLiteral(".crd"));
    if (at < 0)
        at = crdPath.indexOf(QStringLiteral(".CRD"));
    return at < 0 ? QString() : crdPath.left(at) + QStringLiteral(".mmf");
}
