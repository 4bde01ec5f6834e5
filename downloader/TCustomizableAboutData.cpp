/*
 * Fills the description of a window (texts, places, fonts, colours) from one section of an INI
 * file laid over built-in defaults. Loading first resets the fields and then lets the section
 * replace a field only where a key is present and, for numbers, within its range, so a partial
 * section still leaves every field set. A small helper bound to one file and section fetches the
 * raw bytes through the Windows profile call, decodes them and checks the numbers. Colours stay as
 * text in the fields; ParseAboutColor converts such a text separately.
 */
#include "downloader/TCustomizableAboutData.h"

#include "platform/win/profile/PrivateProfile.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <cctype>

#include <string>
#include <vector>

COLORREF ParseAboutColor(const QString& text)
{
    QString t = text;
    // Only one leading "$" goes; a second one would fail the digit check below and give black.
    if (t.startsWith(u'$'))
        t.remove(0, 1);
    // The three parts of two characters each; characters after the sixth
    // are ignored.
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        const QString part = t.mid(i * 2, 2);
        // Past the end of the text mid gives an empty part, so "$FF80" has no third part and the
        // whole colour is black. A last part of one digit does count: "$FF801" gives 255, 128 and
        // 1.
        bool ok = !part.isEmpty();
        // The comparison with 128 must come before std::isxdigit, which is defined only for values
        // that fit an unsigned char (and EOF).
        for (QChar c : part)
            ok = ok && c.unicode() < 128 && std::isxdigit(c.unicode());
        if (!ok)
            return 0;
        // No success flag is needed here, because the digits were checked above and two of them
        // give at most 255.
        parts[i] = part.toInt(nullptr, 16);
    }
    // "$FF8000" has the parts 255, 128 and 0, which give 255 + 256 x 128 + 0 = 33023.
    return COLORREF(parts[0]) + 256u * COLORREF(parts[1]) + 65536u * COLORREF(parts[2]);
}

// The numbers and flags have no initialisers in the class, so this call gives them their first
// values. Nothing is read from disk until one of the load methods runs.
TCustomizableAboutData::TCustomizableAboutData(const QString& folderPath) : FolderPath(folderPath)
{
    SetDefaults();
}

// IniFileName is reset along with the rest, but FolderPath is kept. Code that needs another file
// name across this call has to save it, as Load does.
void TCustomizableAboutData::SetDefaults()
{
    IniFileName = QStringLiteral("setup.ini");
    WindowTitle.clear();
    BitmapFileName = QStringLiteral("About.bmp");
    AdditionalSpaceBottom = 0;
    AdditionalSpaceLeft = 0;
    AdditionalSpaceTop = 0;
    AdditionalSpaceRight = 0;
    AdditionalSpaceColor = QStringLiteral("$EEEEEE");
    WWWLinkTop = 10;
    WWWLinkLeft = 10;
    WWWLinkBold = false;
    WWWLinkItalic = false;
    WWWLinkUnderline = false;
    WWWLinkSize = 10;
    WWWLinkColor = QStringLiteral("$FFFFFF");
    WWWLinkContent = QStringLiteral("Url Link");
    WWWLinkFont = QStringLiteral("Arial");
    WWWLink = QString::fromLatin1(DefaultWWWLink);
    ApplicationNameTop = 40;
    ApplicationNameLeft = 10;
    ApplicationNameBold = false;
    ApplicationNameItalic = false;
    ApplicationNameUnderline = false;
    ApplicationNameSize = 10;
    ApplicationNameColor = QStringLiteral("$FFFFFF");
    ApplicationNameContent = QStringLiteral("Application Name");
    ApplicationNameFont = QStringLiteral("Arial");
    ApplicationNameWidth = 200;
    VersionTop = 80;
    VersionLeft = 10;
    VersionBold = false;
    VersionItalic = false;
    VersionUnderline = false;
    VersionSize = 10;
    VersionColor = QStringLiteral("$FFFFFF");
    VersionContent = QStringLiteral("1.0.0.0");
    VersionFont = QStringLiteral("Arial");
    VersionWidth = 150;
    TextTop = 120;
    TextLeft = 10;
    TextBold = false;
    TextItalic = false;
    TextUnderline = false;
    TextSize = 10;
    TextColor = QStringLiteral("$FFFFFF");
    TextContent = QStringLiteral("Sample text");
    TextFont = QStringLiteral("Arial");
    TextWidth = 200;
}

QString TCustomizableAboutData::IniFilePath() const
{
    QString folder = FolderPath;
    // Either kind of slash counts as a delimiter, so none is doubled. An empty folder stays empty
    // and gives the bare file name, not a path from the root.
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    return folder + IniFileName;
}

namespace {

// Reads the keys of one section of one file.
class TSectionReader {
public:
    // The profile call takes char pointers, so the names are held as UTF-8 strings for as long as
    // the reader lives.
    TSectionReader(const QString& file, const QString& section)
        : file_(file.toStdString()), section_(section.toStdString())
    {
    }

    // The value of key, whole however long (up to MaxValueLength), as UTF-8
    // or, when it is not, as Windows Latin; false when the key is missing.
    bool Text(const char* key, QString& value) const
    {
        // The call hands back this default for an absent key. Its control characters make it
        // unlikely as a real value, which lets an empty value be told from a missing key.
        static const char* const missing = "\x01missing\x01";
        std::vector<char> buffer(256);
        for (;;) {
            const DWORD n = GetPrivateProfileString(section_.c_str(), key, missing, buffer.data(),
                                                    DWORD(buffer.size()), file_.c_str());
            // The count leaves out the closing null, so a count of size - 1 may mean a cut value
            // and the read is repeated. A value of 300 bytes fills the first buffer with 255 and
            // is read again with 1024. The sizes grow from 256 by fours to exactly 1048576, where
            // the loop ends and a longer value stays cut.
            if (n + 1 < buffer.size() || buffer.size() >= size_t(TCustomizableAboutData::MaxValueLength)) {
                const std::string bytes(buffer.data(), n);
                if (bytes == missing)
                    return false;
                // Stateless makes an incomplete sequence at the end an error instead of something
                // kept for a next call. The decoding happens on the assignment to value, so
                // hasError has to be asked after it.
                QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                value = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
                if (utf8.hasError())
                    value = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
                return true;
            }
            buffer.resize(buffer.size() * 4);
        }
    }

    // Any text present is taken, even an empty one, and colours are not checked here. A missing
    // key leaves the field as it was.
    void String(const char* key, QString& field) const
    {
        QString v;
        if (Text(key, v))
            field = v;
    }

    // A decimal integer within [low, high]; the field keeps its default
    // for anything else.
    void Int(const char* key, int32_t& field, int32_t low, int32_t high) const
    {
        QString v;
        if (!Text(key, v))
            return;
        bool ok = false;
        const QString t = v.trimmed();
        // The number is parsed in 64 bits, so that 3000000000 is compared with the limits instead
        // of wrapping. Beyond 64 bits the flag comes back false.
        const qlonglong n = t.toLongLong(&ok, 10);
        // A number out of range is refused, not clamped: a font size of 501 leaves the default of
        // 10. The conversion itself would accept "+5", so the sign is refused separately.
        if (ok && !t.startsWith(u'+') && n >= low && n <= high)
            field = int32_t(n);
    }

    // An integer, non-zero for true.
    void Bool(const char* key, bool& field) const
    {
        // Starting from the field's present value means that a missing or refused key brings the
        // same value back. "-1" and "2" give true, while "yes" is not a number and changes
        // nothing.
        int32_t n = field ? 1 : 0;
        Int(key, n, INT32_MIN, INT32_MAX);
        field = n != 0;
    }

private:
    std::string file_;
    std::string section_;
};

} // namespace

bool TCustomizableAboutData::Load(const QString& section)
{
    // The path is built before SetDefaults, which would otherwise put the standard file name in
    // place of the caller's.
    const QString path = IniFilePath();
    // Keys the section lacks give their defaults; the file's name stays.
    const QString iniFileName = IniFileName;
    SetDefaults();
    IniFileName = iniFileName;
    // Only a missing file answers true. A file without the wanted section answers false and still
    // leaves the defaults.
    if (!QFileInfo(path).isFile())
        return true;
    const TSectionReader r(path, section);
    // Positions run from -32767 to 32767, while margins and widths start at 0.
    const int32_t place = MaxPlace;
    r.String("WindowTitle", WindowTitle);
    r.String("BitmapFileName", BitmapFileName);
    r.Int("AdditionalSpaceBottom", AdditionalSpaceBottom, 0, place);
    r.Int("AdditionalSpaceLeft", AdditionalSpaceLeft, 0, place);
    r.Int("AdditionalSpaceTop", AdditionalSpaceTop, 0, place);
    r.Int("AdditionalSpaceRight", AdditionalSpaceRight, 0, place);
    r.String("AdditionalSpaceColor", AdditionalSpaceColor);

    r.Int("WWWLinkTop", WWWLinkTop, -place, place);
    r.Int("WWWLinkLeft", WWWLinkLeft, -place, place);
    r.Bool("WWWLinkBold", WWWLinkBold);
    r.Bool("WWWLinkItalic", WWWLinkItalic);
    r.Bool("WWWLinkUnderline", WWWLinkUnderline);
    r.Int("WWWLinkSize", WWWLinkSize, 1, MaxFontSize);
    r.String("WWWLinkColor", WWWLinkColor);
    r.String("WWWLinkContent", WWWLinkContent);
    r.String("WWWLinkFont", WWWLinkFont);
    r.String("WWWLink", WWWLink);

    r.Int("ApplicationNameTop", ApplicationNameTop, -place, place);
    r.Int("ApplicationNameLeft", ApplicationNameLeft, -place, place);
    r.Bool("ApplicationNameBold", ApplicationNameBold);
    r.Bool("ApplicationNameItalic", ApplicationNameItalic);
    r.Bool("ApplicationNameUnderline", ApplicationNameUnderline);
    r.Int("ApplicationNameSize", ApplicationNameSize, 1, MaxFontSize);
    r.String("ApplicationNameColor", ApplicationNameColor);
    r.String("ApplicationNameContent", ApplicationNameContent);
    r.String("ApplicationNameFont", ApplicationNameFont);
    r.Int("ApplicationNameWidth", ApplicationNameWidth, 0, place);

    r.Int("VersionTop", VersionTop, -place, place);
    r.Int("VersionLeft", VersionLeft, -place, place);
    r.Bool("VersionBold", VersionBold);
    r.Bool("VersionItalic", VersionItalic);
    r.Bool("VersionUnderline", VersionUnderline);
    r.Int("VersionSize", VersionSize, 1, MaxFontSize);
    r.String("VersionColor", VersionColor);
    r.String("VersionContent", VersionContent);
    r.String("VersionFont", VersionFont);
    r.Int("VersionWidth", VersionWidth, 0, place);

    r.Int("TextTop", TextTop, -place, place);
    r.Int("TextLeft", TextLeft, -place, place);
    r.Bool("TextBold", TextBold);
    r.Bool("TextItalic", TextItalic);
    r.Bool("TextUnderline", TextUnderline);
    r.Int("TextSize", TextSize, 1, MaxFontSize);
    r.String("TextColor", TextColor);
    r.String("TextContent", TextContent);
    r.String("TextFont", TextFont);
    r.Int("TextWidth", TextWidth, 0, place);
    return false;
}

void TCustomizableAboutData::LoadAbout()
{
    // This puts IniFileName back to "setup.ini" before Load saves it, so a name set by the caller
    // counts only for a direct call of Load.
    SetDefaults();
    Load(QStringLiteral("About"));
}

void TCustomizableAboutData::LoadSplash()
{
    SetDefaults();
    Load(QStringLiteral("Splash"));
}
