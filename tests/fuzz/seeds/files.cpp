// Seeds of the harnesses of files read as they are: the definition files,
// INI files, language modules, the message catalogue and command files the
// installation ships, and a few small texts.
#include "tests/fuzz/FuzzSeeds.h"

namespace {

void WithSelector(const std::string& folder, const std::string& name, uint8_t selector, const std::string& bytes)
{
    fuzz::WriteSeed(folder, name, std::string(1, char(selector)) + bytes);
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
}

KAVEX_FUZZ_SEEDS(command_line)
{
    fuzz::WriteSeed(folder, "options", std::string("-log\0/LANG=DEU\0-p\0a.lbl\0-x\0b.job\0/dde", 35));
}

KAVEX_FUZZ_SEEDS(code_page)
{
    const char text[] = "Stra\xdf" "e \x82\xa0\x82\xa2 \xc3\xa9t\xc3\xa9 \xa4\xa4 abc";
    for (uint8_t page = 0; page < 16; ++page)
        fuzz::WriteSeed(folder, "page" + std::to_string(page), std::string{char(page), char(7)} + text);
}
