/*
 * Converts texts between QString, narrow bytes and fixed-width fields, and reads a plug-in's
 * registry value. The functions share no state and do not call one another.
 */
#include "LSuite/Common/SysProc.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/registry/Registry.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>

bool ReplaceAllOccurrences(const QString& newText, const QString& oldText, QString& text)
{
    if (oldText.isEmpty() || newText.contains(oldText))
        return false;
    bool replaced = false;
    // Starting over also catches occurrences that a replacement has just formed: with two blanks
    // replaced by one, four blanks shrink to three, two and then one.
    for (qsizetype at = text.indexOf(oldText); at >= 0; at = text.indexOf(oldText)) {
        text.replace(at, oldText.size(), newText);
        replaced = true;
    }
    return replaced;
}

void WriteFixedText(std::string_view text, char* field, size_t width)
{
    if (!field)
        return;
    // Clearing first pads a short text: "AB" in a field of 4 gives A, B, 0, 0.
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

QString TextFromNarrow(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    // Plain ASCII passes this test as well; a lone byte 0xE9 does not and goes to the ANSI branch.
    if (view.isValidUtf8())
        return QString::fromUtf8(view);
    return AnsiToQString(bytes);
}

std::string Utf8Fitting(const QString& text, size_t width)
{
    std::string bytes = text.toUtf8().toStdString();
    if (bytes.size() <= width)
        return bytes;
    // bytes[cut] is the first byte to be dropped. For "aé" (61 C3 A9) and width 2 it is A9, so cut
    // goes back to 1 and "a" remains.
    size_t cut = width;
    // Continuation bytes (10xxxxxx) belong to the character before them.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    bytes.resize(cut);
    return bytes;
}

QString FormatByteSize(int64_t n)
{
    // The division drops the remainder: 123999 gives "123 KB".
    if (n >= 100000)
        return QString::number(n / 1000) + QStringLiteral(" KB");
    return QString::number(n) + QStringLiteral(" B");
}

vcl::TFontStyles FontStylesFromText(const QString& text)
{
    vcl::TFontStyles styles = 0;
    if (text.contains(QLatin1String("fsBold")))
        styles |= vcl::fsBold;
    if (text.contains(QLatin1String("fsItalic")))
        styles |= vcl::fsItalic;
    if (text.contains(QLatin1String("fsUnderline")))
        styles |= vcl::fsUnderline;
    if (text.contains(QLatin1String("fsStrikeout")))
        styles |= vcl::fsStrikeOut;
    return styles;
}

std::string ReadPluginValue(const std::string& name, const std::string& baseKey)
{
    // The separator is added here, so baseKey comes without a trailing backslash.
    TRegistryKey key(HKEY_LOCAL_MACHINE, (baseKey + "\\PLUGINS").c_str(), KEY_READ);
    std::string value;
    if (!key.IsOpen() || !key.GetString(name.c_str(), value))
        return {};
    return value;
}
