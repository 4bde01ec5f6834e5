/*
 * Resolves a plug-in name to a class identifier and the identifier to a library, then loads that
 * library and has its factory make the plug-in. LookupPluginClass does the first step and
 * CreateCardPluginObject the rest, so a caller runs them in that order and passes the identifier
 * along. RegisterCardPluginName and RegisterCardPluginClass write the entries these lookups depend
 * on, and ClassKeyPath gives the reader and the writer of a library path the same key.
 */
#include "downloader/CardPlugins.h"

#include "LSuite/Common/SysProc.h"
#include "downloader/TSettings.h"
#include "drivers/VirtualCardPrinter.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/Modules.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

std::string ClassKeyPath(const TClassId& id)
{
    return "CLSID\\" + ClassIdText(id) + "\\InprocServer32";
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool PluginNameHasNoDefault(const std::string& name)
{
    return name == "SIPLTTF" || name == "SIPLBF" || name == "SEPLBF" || name == "SDPTTF";
}

bool ParseClassId(const std::string& text, TClassId& id)
{
    // {8-4-4-4-12}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return false;
    uint8_t bytes[16];
    // Position 0 is the brace. Four bytes move at from 1 to 9, the first dash; the others stand at
    // 14, 19 and 24, and after the last byte at is 37, the closing brace. With the length fixed at
    // 38, text[at + 1] stays inside the string.
    size_t at = 1;
    for (int b = 0; b < 16; ++b) {
        if (at == 9 || at == 14 || at == 19 || at == 24) {
            if (text[at] != '-')
                return false;
            ++at;
        }
        const int hi = HexDigit(text[at]), lo = HexDigit(text[at + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[b] = uint8_t(hi << 4 | lo);
        at += 2;
    }
    if (at != 37)
        return false;
    // id is written only once the whole text has passed, so a failed parse leaves it unchanged.
    // The first digit pair is the high byte: "{44591F62-..." gives Data1 0x44591F62.
    id.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    id.Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    id.Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        id.Data4[i] = bytes[8 + i];
    return true;
}

std::string ClassIdText(const TClassId& id)
{
    // The text takes 38 characters and its closing zero, 39 bytes in all.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(id.Data1),
                  unsigned(id.Data2), unsigned(id.Data3), id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                  id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
}

bool LookupPluginClass(const std::string& pluginName, TClassId& id)
{
    const std::string text = ReadPluginValue(pluginName, DownloaderRegistryKey);
    // An entry that is present but malformed fails here; it does not fall back to the default
    // class.
    if (!text.empty())
        return ParseClassId(text, id);
    if (PluginNameHasNoDefault(pluginName))
        return false;
    return ParseClassId(DefaultCardPluginClass, id);
}

QString CardPluginLibrary(const TClassId& id)
{
    TRegistryKey key(HKEY_CLASSES_ROOT, ClassKeyPath(id).c_str(), KEY_READ);
    std::string path;
    if (!key.IsOpen() || !key.GetString("", path))
        return {};
    return QString::fromUtf8(path.data(), qsizetype(path.size()));
}

std::shared_ptr<ICardPlugin> CreateCardPluginObject(const TClassId& id)
{
    const QString library = CardPluginLibrary(id);
    // Only an absolute path is taken: a bare name would be searched for in
    // the program's and the system's folders.
    if (library.isEmpty() || !QFileInfo(library).isAbsolute())
        return nullptr;
    HMODULE module = LoadLibrary(QDir::toNativeSeparators(library).toUtf8().constData());
    if (!module)
        return nullptr;
    const auto factory = ProcAs<CardPluginFactory>(GetProcAddress(module, CardPluginFactoryName));
    if (!factory)
        return nullptr;
    ICardPlugin* plugin = nullptr;
    // An exception from the library's factory must not reach the caller; it counts as a refusal.
    try {
        plugin = factory(CardPluginApiVersion, ClassIdText(id).c_str());
    } catch (...) {
        plugin = nullptr;
    }
    // The last owner deletes the plug-in. Its module is still loaded then, so the destructor's
    // code is still there.
    return std::shared_ptr<ICardPlugin>(plugin);
}

bool RegisterCardPluginClass(const TClassId& id, const QString& libraryPath)
{
    TRegistryKey key(HKEY_CLASSES_ROOT, ClassKeyPath(id).c_str(), KEY_READ | KEY_WRITE, true);
    return key.IsOpen() && key.SetString("", libraryPath.toStdString()) == ERROR_SUCCESS;
}

bool RegisterCardPluginName(const std::string& pluginName, const TClassId& id)
{
    TRegistryKey key(HKEY_LOCAL_MACHINE, (std::string(DownloaderRegistryKey) + "\\PLUGINS").c_str(),
                     KEY_READ | KEY_WRITE, true);
    return key.IsOpen() && key.SetString(pluginName.c_str(), ClassIdText(id)) == ERROR_SUCCESS;
}

bool RegisterReferenceCardPlugin(const QString& programFolder)
{
    return RegisterReferenceCardPluginLibrary(FindReferenceCardPlugin(programFolder.toStdString()));
}
