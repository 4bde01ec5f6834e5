/*
 * Reads, selects and adds paper layouts through Epson's layout library, so that one custom layout
 * can carry the designer's own page size. TEpsonLibrary holds the entry points shared by the whole
 * process; each TEpsonWrapper holds one open printer handle and calls through them. The paper and
 * size queries first check that the printer list marks the printer, then open it, then ask the
 * library, so an unmarked printer gets a neutral answer. Records are byte blocks read by offset,
 * and the custom layout is found again by the name kept in the desktop settings.
 * TEpsonLibrary::Load must succeed before a wrapper can open a printer.
 */
#include "designer/model/devices/TEpson.h"
#include "designer/model/services/MessageIds.h"

#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/services/TRegProfile.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/printing/Spooler.h"

#include <algorithm>
#include <cstring>

namespace {

// The static inside the function is built on first use, so a loader can be installed whatever the
// order in which global objects are initialised.
TEpsonModuleLoader& Loader()
{
    static TEpsonModuleLoader loader;
    return loader;
}

constexpr const char* kNameKey = "EpsonCustomLayoutName";

// The paper length a layout or range record gives: its length field when it
// is set (less `less`), else the first of the two other fields that is set;
// nothing when none is.
std::optional<int> PaperLength(int length, int less, int other, int last)
{
    // Only the first field has `less` taken off. With less = 40, a length of 540 gives 500, while
    // a length of 0 and an `other` of 500 also give 500, unreduced.
    if (length >= 1)
        return length - less;
    if (other != 0)
        return other;
    if (last != 0)
        return last;
    return std::nullopt;
}

} // namespace

// The two leading fields, 1 and the record's size in bytes, are set before the library sees the
// record. The 24, 52 and 300 byte records here start the same way.
TEpsonLayout TEpsonLayout::Preset()
{
    TEpsonLayout l;
    WriteLE32(l.Bytes.data(), 1);
    WriteLE32(l.Bytes.data() + 4, 32);
    return l;
}

// From byte 268 on, the add record has the shape of a 32-byte layout: layout offset n lies at 268
// + n, so width field 8 goes to 276 and kind 28 to 296. Layout fields 20, 22 and the id at 30 are
// not copied and stay zero.
std::array<BYTE, 300> MakeEpsonAddRecord(const std::string& name, const TEpsonLayout& l, bool landscape)
{
    std::array<BYTE, 300> r{};
    WriteLE32(r.data(), 1);
    WriteLE32(r.data() + 4, 300);
    // At most 255 bytes are copied into the 256 before offset 264, so the zeroed record always
    // leaves the name terminated.
    std::memcpy(r.data() + 8, name.data(), std::min<size_t>(name.size(), 255));
    WriteLE32(r.data() + 264, 1);
    WriteLE32(r.data() + 268, 1);
    WriteLE32(r.data() + 272, 32);
    auto put = [&](int offset, int value) { WriteLE16(r.data() + offset, uint16_t(int16_t(value))); };
    // Landscape exchanges the members of each pair. A layout with 1040 at 8 and 540 at 10 is
    // stored as 540 at 276 and 1040 at 278.
    put(276, landscape ? l.Get(10) : l.Get(8));
    put(278, landscape ? l.Get(8) : l.Get(10));
    put(280, landscape ? l.Get(14) : l.Get(12));
    put(282, landscape ? l.Get(12) : l.Get(14));
    put(284, l.Get(16));
    put(286, l.Get(18));
    put(292, landscape ? l.Get(26) : l.Get(24));
    put(294, landscape ? l.Get(24) : l.Get(26));
    put(296, l.Kind());
    return r;
}

std::string EpsonDevModeName(const TDevModeBuffer& devMode)
{
    // 162 bytes is the least that holds one whole character at offset 160.
    if (devMode.Size() < 162)
        return "";
    std::u16string wide;
    for (size_t at = 160; at + 1 < devMode.Size() && wide.size() < 254; at += 2) {
        const char16_t c = char16_t(ReadLE16(devMode.Bytes() + at));
        if (c == 0)
            break;
        wide.push_back(c);
    }
    // The cut comes after the conversion because one wide character can become more than one byte
    // in a multi-byte code page.
    std::string text = WideToAnsi(wide);
    if (text.size() > 255)
        text.resize(255);
    return text;
}

// ---------------------------------------------------------------- TEpsonLibrary
TEpsonLibrary& TEpsonLibrary::Instance()
{
    static TEpsonLibrary library;
    return library;
}

void TEpsonLibrary::SetModuleLoader(TEpsonModuleLoader loader)
{
    Loader() = std::move(loader);
}

// Wrappers that are still open keep their handles; TEpsonWrapper::Close copes with the entry
// points being gone.
void TEpsonLibrary::Unload()
{
    Loaded = false;
    Points = TEpsonEntryPoints{};
}

// Once a load has succeeded, later calls return at once, whatever printer they name.
void TEpsonLibrary::Load(const char* printerName)
{
    if (Loaded)
        return;
    // The library lies beside the printer's driver.
    TPrinterEntry entry;
    if (!FindSpoolerPrinter(printerName, &entry, nullptr))
        throw TXOwl(std::string("Loading of Epson library failed."));
    const std::string path = ProgramFolder() + "/drivers/E_BEPSET32.DLL";
    std::optional<TEpsonEntryPoints> points = Loader() ? Loader()(path) : std::nullopt;
    if (!points)
        throw TXOwl(std::string("Loading of Epson library failed."));
    // Each entry point is checked before anything is stored, so a throw leaves the library
    // unloaded and callers need no null checks after a successful load.
    const std::pair<const char*, bool> entries[] = {
        {"EPDM_Open", bool(points->EPDM_Open)},         {"EPDM_Close", bool(points->EPDM_Close)},
        {"EPDM_CreateDC", bool(points->EPDM_CreateDC)}, {"EPDM_ResetDC", bool(points->EPDM_ResetDC)},
        {"EPDM_DeleteDC", bool(points->EPDM_DeleteDC)}, {"EPDM_GetRange", bool(points->EPDM_GetRange)},
        {"EPDM_GetData", bool(points->EPDM_GetData)},   {"EPDM_AddData", bool(points->EPDM_AddData)},
        {"EPDM_SetData", bool(points->EPDM_SetData)},   {"EPDM_GetDevMode", bool(points->EPDM_GetDevMode)},
        {"EPDM_UpdateDevMode", bool(points->EPDM_UpdateDevMode)},
    };
    for (const auto& [name, present] : entries)
        if (!present)
            throw TXOwl(std::string(name) + " function not found in Epson library.");
    Points = std::move(*points);
    Loaded = true;
}

// ---------------------------------------------------------------- TEpsonWrapper
TEpsonWrapper::~TEpsonWrapper()
{
    Close();
}

void TEpsonWrapper::Close()
{
    // Calling an empty std::function throws, and this also runs from the destructor, where a throw
    // would end the program. The entry point is empty again after TEpsonLibrary::Unload.
    if (Handle && Lib().EPDM_Close)
        Lib().EPDM_Close(Handle);
    Handle = 0;
    IsOpen = false;
    PrinterName.clear();
    Entry = nullptr;
    EntryName.clear();
}

// The handle is reused as long as the name stays the same, and devMode is then not looked at. A
// caller that needs another device mode to count for the same printer must call Close first.
// Throws TXOwl when the library is not loaded, the spooler does not know the printer or the
// library refuses it.
void TEpsonWrapper::Open(const char* printerName, const DEVMODE* devMode)
{
    const std::string name = printerName ? printerName : "";
    if (IsOpen && name == PrinterName)
        return;
    Close();
    IsOpen = true;
    PrinterName = name;
    TPrinterEntry entry;
    if (!TEpsonLibrary::Instance().IsLoaded() || !FindSpoolerPrinter(name.c_str(), &entry, nullptr))
        throw TXOwl(std::string("Open printer failed."));
    intptr_t handle = 0;
    if (Lib().EPDM_Open(entry.Name.c_str(), entry.Port.c_str(), devMode ? 2 : 0, devMode, &handle) != 0)
        throw TXOwl(std::string("Open printer failed."));
    Handle = handle;
}

// Remembers the last printer list entry found, so repeated queries for one printer search the list
// once. A name that was not found is looked up again each time, and Close drops the entry.
bool TEpsonWrapper::IsEpsonLayoutPrinter(const char* printerName)
{
    const std::string name = printerName ? printerName : "";
    if (!Entry || EntryName != name) {
        Entry = FindPrinterInfo(name.c_str());
        EntryName = name;
    }
    return Entry && Entry->IsEpson;
}

// The context belongs to the handle opened here, so give it back through DeleteDC on this wrapper
// before the wrapper is closed or opens another printer.
HDC TEpsonWrapper::CreateDC(const char* printerName, const DEVMODE* devMode)
{
    Open(printerName, devMode);
    return Lib().EPDM_CreateDC(Handle);
}

int TEpsonWrapper::DeleteDC(HDC dc)
{
    if (!dc)
        return 1;
    return Lib().EPDM_DeleteDC(Handle, dc);
}

TEpsonLayout TEpsonWrapper::GetCurrentLayout()
{
    TEpsonLayout l = TEpsonLayout::Preset();
    Lib().EPDM_GetData(Handle, EpsonLayoutData, l.Bytes.data(), nullptr);
    return l;
}

// The same header serves both calls, and the list sizes stay those of the first call.
std::vector<uint16_t> TEpsonWrapper::ReadLayoutTable(std::vector<TEpsonRange>* rangesOut)
{
    // The first call tells how many ids and range records there are, the
    // second fills them.
    BYTE header[24] = {};
    WriteLE32(header, 1);
    WriteLE32(header + 4, 24);
    Lib().EPDM_GetRange(Handle, EpsonLayoutData, header, nullptr, nullptr);
    // The counts are read as signed 16-bit values and size the buffers below, so a negative count
    // becomes 0 and a large one stops at 4096.
    const int ids = std::clamp<int>(int16_t(ReadLE16(header + 8)), 0, 4096);
    const int ranges = std::clamp<int>(int16_t(ReadLE16(header + 10)), 0, 4096);
    std::vector<uint16_t> idList(size_t(ids), 0);
    std::vector<BYTE> rangeList(size_t(ranges) * 52, 0);
    // Each range record needs its leading 1 and size of 52 before the library fills it; record i
    // starts at byte 52 * i.
    for (int i = 0; i < ranges; ++i) {
        WriteLE32(rangeList.data() + 52 * i, 1);
        WriteLE32(rangeList.data() + 52 * i + 4, 52);
    }
    Lib().EPDM_GetRange(Handle, EpsonLayoutData, header, idList.data(), rangeList.data());
    if (rangesOut) {
        rangesOut->assign(size_t(ranges), TEpsonRange{});
        for (int i = 0; i < ranges; ++i)
            std::memcpy((*rangesOut)[size_t(i)].Bytes.data(), rangeList.data() + 52 * i, 52);
    }
    return idList;
}

std::vector<uint16_t> TEpsonWrapper::GetLayoutIds()
{
    return ReadLayoutTable(nullptr);
}

// Compares the stored name with the library's name for each layout id, exactly and with case. The
// result 0 means that no layout has the name, and GetCustomLayoutRecord relies on that.
int TEpsonWrapper::FindCustomLayoutId()
{
    const std::string wanted = GetCustomLayoutName();
    for (uint16_t id : GetLayoutIds()) {
        BYTE query[24] = {};
        WriteLE32(query, 1);
        WriteLE32(query + 4, 24);
        WriteLE32(query + 12, 16);
        WriteLE32(query + 16, id);
        Lib().EPDM_GetData(Handle, EpsonNameData, query, nullptr);
        // The first query gives the name's length and the second fills the buffer. The extra byte
        // keeps the text terminated even if the library fills the whole length.
        const int length = std::clamp(int(ReadLE32(query + 8)), 0, 4096);
        std::string name(size_t(length) + 1, '\0');
        Lib().EPDM_GetData(Handle, EpsonNameData, query, name.data());
        name.resize(strnlen(name.c_str(), size_t(length)));
        if (name == wanted)
            return id;
    }
    return 0;
}

std::optional<TEpsonLayout> TEpsonWrapper::GetCustomLayoutRecord()
{
    const int id = FindCustomLayoutId();
    if (id == 0)
        return std::nullopt;
    // The library hands out only the selected layout's record here, so the custom layout is
    // selected, read and the earlier selection put back. The current id must be read before the
    // first SetData, or it would be lost.
    const int current = GetCurrentLayout().Id();
    Lib().EPDM_SetData(Handle, EpsonLayoutData, id);
    TEpsonLayout custom = GetCurrentLayout();
    Lib().EPDM_SetData(Handle, EpsonLayoutData, current);
    return custom;
}

// When no range has this kind, the result is a zeroed record, from which PaperLength then gives no
// length.
TEpsonRange TEpsonWrapper::GetRange(int kind)
{
    std::vector<TEpsonRange> ranges;
    ReadLayoutTable(&ranges);
    for (const TEpsonRange& r : ranges)
        if (r.Get(48) == kind)
            return r;
    return TEpsonRange{};
}

bool TEpsonWrapper::IsCustomLayout(int paperId, const char* printerName, const DEVMODE* devMode)
{
    if (!IsEpsonLayoutPrinter(printerName))
        return false;
    Open(printerName, devMode);
    return FindCustomLayoutId() == paperId;
}

bool TEpsonWrapper::IsPaperSupported(const char* printerName, int paperId)
{
    if (!IsEpsonLayoutPrinter(printerName))
        return false;
    Open(printerName, nullptr);
    const std::vector<uint16_t> ids = GetLayoutIds();
    // Ids are unsigned in the library's list but signed in a device mode, so the cast makes them
    // comparable: -1 in dmPaperSize matches 65535.
    return std::find(ids.begin(), ids.end(), uint16_t(paperId)) != ids.end();
}

// When the range gives no length, the answer is false and height is left alone, but width has
// already been written. GetMaxExtent does the same.
bool TEpsonWrapper::GetMinExtent(const char* printerName, const DEVMODE* devMode, int& width, int& height)
{
    if (!IsEpsonLayoutPrinter(printerName))
        return false;
    Open(printerName, devMode);
    const TEpsonRange r = GetRange(GetCurrentLayout().Kind());
    width = r.Get(28);
    const std::optional<int> length = PaperLength(r.Get(30), 0, r.Get(34), r.Get(38));
    if (length)
        height = *length;
    return length.has_value();
}

bool TEpsonWrapper::GetMaxExtent(const char* printerName, const DEVMODE* devMode, int& width, int& height)
{
    if (!IsEpsonLayoutPrinter(printerName))
        return false;
    Open(printerName, devMode);
    const int kind = GetCurrentLayout().Kind();
    const TEpsonRange r = GetRange(kind);
    // The range's width includes the margin. Its length does so only for kinds 3, 5 and 8: a first
    // length of 2040 gives 2000 for kind 3 but stays 2040 for kind 0.
    width = r.Get(8) - EpsonLayoutMargin;
    const std::optional<int> length =
        PaperLength(r.Get(10), (kind == 3 || kind == 5 || kind == 8) ? EpsonLayoutMargin : 0, r.Get(14), r.Get(18));
    if (length)
        height = *length;
    return length.has_value();
}

int TEpsonWrapper::LibraryOrientation()
{
    const int size = Lib().EPDM_GetDevMode(Handle, nullptr, 0);
    // The block is read as a DEVMODE below, so a smaller size cannot be used; the upper bound of 1
    // MB limits the allocation. The answer 0 counts as not landscape for the callers that compare
    // it.
    if (size < int(sizeof(DEVMODE)) || size > (1 << 20))
        return 0;
    std::vector<BYTE> block(size_t(size), 0);
    Lib().EPDM_GetDevMode(Handle, reinterpret_cast<DEVMODE*>(block.data()), size);
    return reinterpret_cast<const DEVMODE*>(block.data())->dmOrientation;
}

// Answers -1 for a printer without custom layouts. A device mode that is passed in decides over
// the library's own.
int TEpsonWrapper::GetOrientation(const char* printerName, const DEVMODE* devMode)
{
    if (!IsEpsonLayoutPrinter(printerName))
        return -1;
    Open(printerName, nullptr);
    return devMode ? devMode->dmOrientation : LibraryOrientation();
}

std::optional<TEpsonLayout> TEpsonWrapper::GetCustomLayout(const char* printerName)
{
    if (!IsEpsonLayoutPrinter(printerName))
        return std::nullopt;
    Open(printerName, nullptr);
    return GetCustomLayoutRecord();
}

void TEpsonWrapper::ApplyCustomLayoutToDevMode(const char* printerName, DEVMODE* devMode)
{
    if (!devMode || !IsEpsonLayoutPrinter(printerName))
        return;
    Open(printerName, nullptr);
    devMode->dmPaperSize = short(FindCustomLayoutId());
    const std::optional<TEpsonLayout> l = GetCustomLayoutRecord();
    if (!l)
        return;
    // Landscape swaps the layout's width and length fields.
    const bool landscape = LibraryOrientation() == DMORIENT_LANDSCAPE;
    // Undoes the exchange that MakeEpsonAddRecord makes. With 1040 at 8 and 540 at 10, landscape
    // gives a width of 540 - 40 = 500 and a length of 1040 - 40 = 1000.
    const int across = landscape ? 10 : 8, along = landscape ? 8 : 10;
    devMode->dmPaperWidth = short(l->Get(across) - EpsonLayoutMargin);
    if (const std::optional<int> length =
            PaperLength(l->Get(along), EpsonLayoutMargin, l->Get(landscape ? 12 : 14), l->Get(18)))
        devMode->dmPaperLength = short(*length);
}

void TEpsonWrapper::AdjustDevModeMargins(const char* printerName, DEVMODE* devMode)
{
    if (!devMode || !IsEpsonLayoutPrinter(printerName))
        return;
    Open(printerName, nullptr);
    const std::optional<TEpsonLayout> l = GetCustomLayoutRecord();
    // Without a custom layout the kind is -1 and nothing changes. Otherwise a size of 1040 by 540
    // becomes 1000 by 500 for kind 5, 1000 by 540 for kind 6 and 1040 by 500 for kinds 3 and 8.
    const int kind = l ? l->Kind() : -1;
    if (kind == 5 || kind == 6)
        devMode->dmPaperWidth = short(devMode->dmPaperWidth - EpsonLayoutMargin);
    if (kind == 5 || kind == 3 || kind == 8)
        devMode->dmPaperLength = short(devMode->dmPaperLength - EpsonLayoutMargin);
}

void TEpsonWrapper::SetCustomLayoutSize(const char* printerName, int width, int height)
{
    if (!IsEpsonLayoutPrinter(printerName))
        return;
    Open(printerName, nullptr);
    std::optional<TEpsonLayout> base = GetCustomLayoutRecord();
    // Starting from an existing record keeps its kind and the fields not set below; the first
    // time, the printer's current layout serves as the pattern.
    TEpsonLayout l = base ? *base : GetCurrentLayout();
    WriteLE32(l.Bytes.data(), 1);
    WriteLE32(l.Bytes.data() + 4, 32);
    l.Set(8, width + EpsonLayoutMargin);
    // The old lengths must go first, because PaperLength takes the first field that is set and a
    // leftover at 10 would hide the new height at 14 or 18.
    for (int offset : {10, 12, 14, 20, 22})
        l.Set(offset, 0);
    // The kind decides which field holds the height. For 1000 by 500, kind 0 gets 500 at 14, kind
    // 3 gets 540 at 10 and kind 6 gets 500 at 18; all have 1040 at 8.
    switch (l.Kind()) {
    case 0: case 1: case 2: case 7:
        l.Set(12, width);
        l.Set(14, height);
        break;
    case 3: case 8:
        l.Set(12, width);
        l.Set(10, height + EpsonLayoutMargin);
        break;
    case 6:
        l.Set(18, height);
        break;
    default:
        l.Set(10, height + EpsonLayoutMargin);
        break;
    }
    AddCustomLayout(printerName, l, false);
}

void TEpsonWrapper::StoreCurrentLayout(const char* printerName, const DEVMODE* devMode)
{
    if (!IsEpsonLayoutPrinter(printerName))
        return;
    Open(printerName, devMode);
    AddCustomLayout(printerName, GetCurrentLayout(), LibraryOrientation() == DMORIENT_LANDSCAPE);
}

// Unlike StoreCurrentLayout, this does not ask the printer list first, so the caller must know
// that the printer has custom layouts.
void TEpsonWrapper::AddCurrentLayout(const char* printerName)
{
    Open(printerName, nullptr);
    AddCustomLayout(printerName, GetCurrentLayout(), LibraryOrientation() == DMORIENT_LANDSCAPE);
}

int TEpsonWrapper::AddCustomLayout(const char* printerName, const TEpsonLayout& layout, bool landscape)
{
    std::string name = GetCustomLayoutName();
    std::array<BYTE, 300> record = MakeEpsonAddRecord(name, layout, landscape);
    int r = Lib().EPDM_AddData(Handle, EpsonLayoutData, record.data());
    // On -9 the same name is tried once more with 2050 selected, then up to 101 new names. At the
    // end the id of the layout passed in is selected again.
    if (r == -9) {
        Lib().EPDM_SetData(Handle, EpsonLayoutData, 2050);
        r = Lib().EPDM_AddData(Handle, EpsonLayoutData, record.data());
        for (int attempt = 0; r == -9 && attempt < 101; ++attempt) {
            name = NextCustomLayoutName();
            record = MakeEpsonAddRecord(name, layout, landscape);
            r = Lib().EPDM_AddData(Handle, EpsonLayoutData, record.data());
            // Storing the name after each try is what moves NextCustomLayoutName on to the next
            // number; without it the loop would repeat one name.
            SetCustomLayoutName(name);
        }
        Lib().EPDM_SetData(Handle, EpsonLayoutData, layout.Id());
    }
    const std::string printer = printerName ? printerName : "";
    if (r == 0) {
        Lib().EPDM_UpdateDevMode(Handle);
        // Runs only after a successful add, once the library has updated its device mode.
        ReleasePrinterDevMode(printer.c_str());
    } else if (r == -16) {
        ShowMessageById(MainWindowHandle(), msg::NoRoomForLayout);
    } else if (r == -2) {
        ShowMessageById(MainWindowHandle(), msg::LayoutsLocked);
    } else {
        ExtLumoError().AddMessage(TLumoContents(("CustomLayoutName=" + name + "\r\nPrinterName=" + printer).c_str()),
                                  TLumoContents(""));
        ShowMessageById(MainWindowHandle(), msg::LayoutNotAdded);
    }
    return r;
}

std::string TEpsonWrapper::GetDefaultCustomLayoutName()
{
    return "KavexDesigner custom layout";
}

std::string TEpsonWrapper::GetCustomLayoutName()
{
    TRegProfile desktop(SectionDesktop, true, true);
    std::string name = desktop.GetStringValue(kNameKey, GetDefaultCustomLayoutName().c_str(), 260);
    // An empty setting counts as none, so the layout always has a name to be found by.
    return name.empty() ? GetDefaultCustomLayoutName() : name;
}

void TEpsonWrapper::SetCustomLayoutName(const std::string& name)
{
    TRegProfile desktop(SectionDesktop, true, false);
    desktop.WriteString(kNameKey, name.substr(0, 259).c_str());
}

std::string TEpsonWrapper::NextCustomLayoutName()
{
    const std::string base = GetDefaultCustomLayoutName();
    const std::string stored = GetCustomLayoutName();
    // Only the length of the default name is cut off; the stored text is not checked to begin with
    // it.
    std::string rest = stored.size() > base.size() ? stored.substr(base.size()) : "";
    const size_t first = rest.find_first_not_of(' ');
    rest = first == std::string::npos ? "" : rest.substr(first, rest.find_last_not_of(' ') - first + 1);
    long n = 0;
    if (!rest.empty())
        n = std::strtol(rest.c_str(), nullptr, 10);
    // Text that is no number reads as 0 and so gives 1, as does a number out of range. A tail of "
    // 7" gives 8, and no tail gives 1.
    if (n < 0 || n > 1000000)
        n = 0;
    return base + " " + std::to_string(rest.empty() ? 1 : n + 1);
}
