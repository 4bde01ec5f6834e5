// Seeds of the harnesses of files read as they are: the definition files,
// INI files, language modules, the message catalogue and command files the
// installation ships, and a few small texts.
#include "tests/fuzz/FuzzSeeds.h"

#include "designer/model/automation/CommandFile.h"

#include <QSettings>

#include <cstdio>
#include <string>

namespace {

void WithSelector(const std::string& folder, const std::string& name, uint8_t selector, const std::string& bytes)
{
    fuzz::WriteSeed(folder, name, std::string(1, char(selector)) + bytes);
}

// Long command-file lines (see the command_file seeds): a SET line whose
// value fills up to the split and goes on past it, and a PRINT after it.
// piece is repeated; first puts the characters before it.
std::u16string LongLines(const std::u16string& first, const std::u16string& piece, size_t characters)
{
    std::u16string text = u"LABEL Shelf\r\n" + first;
    while (text.size() < characters)
        text += piece;
    text += u"\r\nSET Serial=\"" + std::u16string(size_t(CommandFileLineLimit) - 2, u'9') + u"\"\r\nPRINT 1\r\n";
    // A word longer than any field: the parser refuses the line.
    text += u"PORT " + std::u16string(5000, u'p') + u"\n";
    return text;
}

std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf16(const std::u16string& text)
{
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

} // namespace

KAVEX_FUZZ_SEEDS(definition_files)
{
    const char* const files[] = {"PICTURES.DEF", "EURO.DEF", "FORMATS.DEF", "DEFVER.DV",
                                 "APPI.DEF",     "export.def", "codepages.ini", "setup.ini"};
    for (uint8_t i = 0; i < 8; ++i)
        WithSelector(folder, files[i], i, fuzz::ResourceBytes(files[i]));
}

KAVEX_FUZZ_SEEDS(profiles)
{
    for (const char* name : {"LUMO.INI", "setup.ini", "codepages.ini", "EURO.DEF"})
        fuzz::WriteSeed(folder, name, fuzz::ResourceBytes(name));
    fuzz::WriteSeed(folder, "quoted", "[A]\r\n  Key = \"value\" \r\nNumber=-12 mm\r\n;comment\r\n[B]\r\nKey=\r\n");
}

KAVEX_FUZZ_SEEDS(language_module)
{
    WithSelector(folder, "RESENG", 0, fuzz::ResourceBytes("lang/RESENG.lng"));
    WithSelector(folder, "MSGCAT", 1, fuzz::ResourceBytes("lang/MSGCAT.txt"));
}

KAVEX_FUZZ_SEEDS(command_file)
{
    fuzz::WriteSeed(folder, "startup", fuzz::ResourceBytes("samples/startup.job"));
    fuzz::WriteSeed(folder, "mixed", "LABEL \"a.lbl\"\r\nSET V1=\"x, y\",3\nPRINT 2\r\r\n");
    // Lines longer than 4,096 bytes in each encoding (UTF-8 with its mark,
    // UTF-16 little-endian with its mark, 8-bit text of the ANSI code page),
    // so that the fuzzer reaches the reader's line splitting and the parser's
    // longest words and values; their multi-byte characters and surrogate
    // pairs lie across the place where a line is split.
    // A value of letters, umlauts, the euro sign and a character outside the
    // basic plane (a surrogate pair in UTF-16, four bytes in UTF-8).
    const std::u16string mixed = u"Ab\u00E4\u20AC\U0001D11E ";
    const std::u16string text = LongLines(u"SET Article=", mixed, 9000);
    fuzz::WriteSeed(folder, "long-utf8", "\xEF\xBB\xBF" + Utf8(text));
    fuzz::WriteSeed(folder, "long-utf16", Utf16(text));
    // 8-bit: every byte value above 127, and a line of 5,000 bytes.
    std::string ansi = "LABEL Shelf\r\nSET Article=";
    for (int i = 0; ansi.size() < 5000; ++i)
        ansi += char(0x80 + i % 128);
    ansi += "\r\nSET Serial=" + std::string(4500, '7') + "\r\nPRINT 1\r\n";
    fuzz::WriteSeed(folder, "long-ansi", ansi);
}

KAVEX_FUZZ_SEEDS(command_line)
{
    fuzz::WriteSeed(folder, "options", std::string("-log\0/LANG=DEU\0-p\0a.lbl\0-x\0b.job\0/dde", 35));
}

KAVEX_FUZZ_SEEDS(command_line_all)
{
    using namespace std::string_literals;
    fuzz::WriteSeed(folder, "options", "-log\0/LANG=DEU\0-p\0a.lbl\0-x\0b.job\0/dde"s);
    fuzz::WriteSeed(folder, "register", "/regserver"s);
    fuzz::WriteSeed(folder, "unregister", "-UnRegServer\0-log"s);
    fuzz::WriteSeed(folder, "automation", "-Automation\0/LANG=fr\0-silent"s);
    fuzz::WriteSeed(folder, "embedding", "-embedding\0nolumo\0-nolumo"s);
    fuzz::WriteSeed(folder, "command-file", "-i\0C:\\Jobs\\run.job\0-x\0first.lbt\0shelf.stk"s);
    fuzz::WriteSeed(folder, "split-name", "-p\0My\0Labels\\Shelf\0label.lbl\0-restartmanager"s);
    fuzz::WriteSeed(folder, "late-language", std::string(300, 'a') + "\0/LANG=ITA"s);
}

KAVEX_FUZZ_SEEDS(code_page)
{
    const char text[] = "Stra\xdf" "e \x82\xa0\x82\xa2 \xc3\xa9t\xc3\xa9 \xa4\xa4 abc";
    for (uint8_t page = 0; page < 16; ++page)
        fuzz::WriteSeed(folder, "page" + std::to_string(page), std::string{char(page), char(7)} + text);
}

// The downloader's settings files as QSettings writes them (the settings'
// own writer; the group "1.0/Desktop"), alone and as user and machine files
// split at a NUL byte, and the shipped about-box and splash "setup.ini".
KAVEX_FUZZ_SEEDS(downloader_ini)
{
    const std::string path = folder + "/settings.tmp";
    {
        QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
        settings.beginGroup("1.0/Desktop");
        settings.setValue("Graphics path", "C:\\Pictures\\Logos");
        settings.setValue("Cards path", "/srv/cards, old");
        settings.setValue("TestString", "Test \u00E4\u20AC 123");
        settings.setValue("Version", "2.5.0.0");
        settings.setValue("Language", "7");
    }
    const std::string written = fuzz::ReadWholeFile(path);
    std::remove(path.c_str());
    WithSelector(folder, "user", 0, written);
    WithSelector(folder, "machine", 1, written);
    WithSelector(folder, "both", 2, "[1.0]\r\nDesktop\\Language=9\r\n" + std::string(1, '\0') + written);
    WithSelector(folder, "about", 3, fuzz::ResourceBytes("downloader/setup.ini"));
    WithSelector(folder, "splash", 7, fuzz::ResourceBytes("downloader/setup.ini"));
}
