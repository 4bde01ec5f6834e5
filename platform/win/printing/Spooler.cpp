/*
 * Joins printers from two origins, the registry and registered sources, with the drivers that
 * serve them. Locate and AllPrinters do the joining, and the calls that open, describe or
 * configure a printer go through them and hand the work to its TPrinterDriver. Drivers, sources
 * and handlers sit in one SpoolerState behind a lock that is not recursive, so they are copied out
 * under it and called after it is released. The file also holds the snapshot counter that lets
 * printer lists be kept, the standard paper sizes and the note of the last printed file.
 */
#include "platform/win/printing/Spooler.h"

#include "platform/win/printing/PrintedFile.h"

#include "platform/win/registry/Registry.h"

#include <QFileDevice>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Makes the key for the driver maps, so that drivers are found whatever the letter case.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct SpoolerState {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<TPrinterDriver>> drivers;   // by lower-case name
    std::map<std::string, std::string> driverNames;                   // lower-case name -> as registered
    std::vector<std::pair<std::string, TPrinterSource>> sources;
    TDevModePrompt prompt;
    std::function<void()> changeHandler;
    bool factoryInstalled = false;
};

SpoolerState& State()
{
    static SpoolerState state;
    return state;
}

// Returns copies, so that the callers can run List and DefaultPrinter without holding the lock;
// those may themselves call back into the spooler.
std::vector<TPrinterSource> Sources()
{
    std::lock_guard guard(State().lock);
    std::vector<TPrinterSource> list;
    for (auto& [key, source] : State().sources)
        list.push_back(source);
    return list;
}

// The printer and its driver, from the registry first, then the sources.
struct Located {
    TPrinterEntry entry;
    std::shared_ptr<TPrinterDriver> driver;
};

// Registry printers get their driver by name, and it is null when no such driver is registered; a
// source's printers all get the source's own driver. The first printer of a name wins, letter case
// ignored, so registry entries hide those of sources and earlier sources hide later ones.
std::vector<Located> AllPrinters()
{
    std::vector<Located> all;
    for (TPrinterEntry& entry : EnumPrinterEntries()) {
        std::shared_ptr<TPrinterDriver> driver = FindPrinterDriver(entry.Driver);
        all.push_back({std::move(entry), std::move(driver)});
    }
    for (const TPrinterSource& source : Sources()) {
        if (!source.List)
            continue;
        for (TPrinterEntry& entry : source.List()) {
            bool taken = std::any_of(all.begin(), all.end(),
                                     [&](const Located& l) { return SameName(l.entry.Name, entry.Name); });
            if (!taken && !entry.Name.empty())
                all.push_back({std::move(entry), source.Driver});
        }
    }
    return all;
}

bool Locate(const char* name, Located& found)
{
    if (!name || !*name)
        return false;
    // The registry's printers come first and hide a source's of the same
    // name, so one of them is found without asking the sources (asking the
    // system's print queues is a round trip to their server).
    for (TPrinterEntry& entry : EnumPrinterEntries())
        if (SameName(entry.Name, name)) {
            std::shared_ptr<TPrinterDriver> driver = FindPrinterDriver(entry.Driver);
            found = Located{std::move(entry), std::move(driver)};
            return true;
        }
    // Reached only when the registry has no such printer; now the sources are asked.
    for (Located& l : AllPrinters())
        if (SameName(l.entry.Name, name)) {
            found = std::move(l);
            return true;
        }
    return false;
}

// Runs on each registration but sets the factory once. The factory looks the printer up at the
// time a device is created, so drivers and sources registered later are found without setting it
// again.
void InstallGdiFactory()
{
    {
        std::lock_guard guard(State().lock);
        if (State().factoryInstalled)
            return;
        State().factoryInstalled = true;
    }
    SetGdiPrinterFactory([](const char*, const char* device, const char* output,
                            const DEVMODE* devMode) -> std::shared_ptr<TGdiPrinterDevice> {
        Located l;
        if (!Locate(device, l) || !l.driver)
            return nullptr;
        return l.driver->CreateDevice(l.entry, output ? output : "", devMode);
    });
}

} // namespace

// What an HPRINTER points to. The entry is a copy, so later registry changes do not reach an open
// handle, and the shared driver stays alive even if it is unregistered meanwhile.
struct TPrinterHandle {
    TPrinterEntry entry;
    std::shared_ptr<TPrinterDriver> driver;
};

// A null driver removes the registration. An unlisted driver is still found by FindPrinterDriver
// but is left out of EnumPrinterDriverNames; registering a listed name again as unlisted takes it
// out of that list.
void RegisterPrinterDriver(const std::string& driverName, std::shared_ptr<TPrinterDriver> driver, bool listed)
{
    {
        std::lock_guard guard(State().lock);
        if (driver) {
            State().drivers[Lower(driverName)] = std::move(driver);
            if (listed)
                State().driverNames[Lower(driverName)] = driverName;
            else
                State().driverNames.erase(Lower(driverName));
        } else {
            State().drivers.erase(Lower(driverName));
            State().driverNames.erase(Lower(driverName));
        }
    }
    InstallGdiFactory();
}

std::shared_ptr<TPrinterDriver> FindPrinterDriver(const std::string& driverName)
{
    std::lock_guard guard(State().lock);
    auto it = State().drivers.find(Lower(driverName));
    return it == State().drivers.end() ? nullptr : it->second;
}

std::vector<std::string> EnumPrinterDriverNames()
{
    std::lock_guard guard(State().lock);
    std::vector<std::string> names;
    for (const auto& [key, name] : State().driverNames)
        names.push_back(name);
    return names;
}

// A key holds one source. Registering it again moves it to the end, behind the other sources when
// names clash, and a source without a List function just removes the old one.
void RegisterPrinterSource(const std::string& key, TPrinterSource source)
{
    {
        std::lock_guard guard(State().lock);
        auto& sources = State().sources;
        auto it = std::find_if(sources.begin(), sources.end(), [&](const auto& s) { return s.first == key; });
        if (it != sources.end())
            sources.erase(it);
        if (source.List)
            sources.emplace_back(key, std::move(source));
    }
    InstallGdiFactory();
}

std::vector<TSpoolerPrinter> EnumPrinters()
{
    std::vector<TSpoolerPrinter> printers;
    for (Located& l : AllPrinters()) {
        TSpoolerPrinter p;
        p.Name = l.entry.Name;
        p.Port = l.entry.Port;
        p.DriverName = l.entry.Driver;
        // A driver that fails may have filled part of the buffer, so it is replaced by an empty
        // one, which callers read as no device mode.
        if (!l.driver || !l.driver->GetDevMode(l.entry, p.DevMode))
            p.DevMode = TDevModeBuffer();
        printers.push_back(std::move(p));
    }
    return printers;
}

// True does not promise a driver: for a registry printer whose driver is not registered, *driver
// is set to null.
bool FindSpoolerPrinter(const char* name, TPrinterEntry* entry, std::shared_ptr<TPrinterDriver>* driver)
{
    Located l;
    if (!Locate(name, l))
        return false;
    if (entry)
        *entry = l.entry;
    if (driver)
        *driver = l.driver;
    return true;
}

namespace {

std::mutex gSnapshotLock;
int gSnapshotDepth = 0;
uint64_t gSnapshotCount = 0;
uint64_t gSnapshotNumber = 0;

} // namespace

// Snapshots nest, and only the outermost one takes a new number. If A opens as number 1 and B
// opens inside it, both see 1; after both end the number is 0, and the next snapshot is 2. The
// count is kept apart from the number so that an ended snapshot's number does not come back and
// revive an old list.
TSpoolerSnapshot::TSpoolerSnapshot()
{
    std::lock_guard guard(gSnapshotLock);
    if (gSnapshotDepth++ == 0)
        gSnapshotNumber = ++gSnapshotCount;
}

TSpoolerSnapshot::~TSpoolerSnapshot()
{
    std::lock_guard guard(gSnapshotLock);
    if (--gSnapshotDepth == 0)
        gSnapshotNumber = 0;
}

uint64_t SpoolerSnapshotNumber()
{
    std::lock_guard guard(gSnapshotLock);
    return gSnapshotNumber;
}

// The user's registry default goes first, then the sources in order of registration. A source's
// default counts only if a printer of that name can be found. The result has the form
// "name,driver,port", or is empty when there is no default.
std::string GetDefaultPrinterText()
{
    std::string name;
    TPrinterEntry entry;
    if (GetDefaultPrinter(name) && FindPrinterEntry(name.c_str(), &entry))
        return entry.Name + "," + entry.Driver + "," + entry.Port;
    for (const TPrinterSource& source : Sources()) {
        if (!source.DefaultPrinter)
            continue;
        name = source.DefaultPrinter();
        if (!name.empty() && FindSpoolerPrinter(name.c_str(), &entry, nullptr))
            return entry.Name + "," + entry.Driver + "," + entry.Port;
    }
    return "";
}

bool OpenPrinter(const char* name, HPRINTER* handle, const PRINTER_DEFAULTS*)
{
    if (!handle)
        return false;
    *handle = nullptr;
    Located l;
    if (!Locate(name, l) || !l.driver)
        return false;
    *handle = new TPrinterHandle{std::move(l.entry), std::move(l.driver)};
    return true;
}

bool ClosePrinter(HPRINTER handle)
{
    if (!handle)
        return false;
    delete handle;
    return true;
}

// Starts from the driver's current device mode, merges the caller's into it, lets the user edit
// it, then copies it out, each step only when its mode bit is set. Mode 0 only returns the size to
// allocate. A null printer is looked up by device instead, using a handle on the stack. Returns -1
// when the printer, its driver or a merge fails, otherwise the prompt's answer or DOCPROP_OK.
LONG DocumentProperties(HWND owner, HPRINTER printer, const char* device, DEVMODE* out, const DEVMODE* in,
                        DWORD mode, size_t inSize)
{
    TPrinterHandle local;
    if (!printer) {
        Located l;
        if (!Locate(device, l) || !l.driver)
            return -1;
        local = TPrinterHandle{std::move(l.entry), std::move(l.driver)};
        printer = &local;
    }
    TDevModeBuffer current;
    if (!printer->driver->GetDevMode(printer->entry, current))
        return -1;
    if (mode == 0)
        return LONG(current.Size());
    TDevModeBuffer result = current;
    if ((mode & DM_IN_BUFFER) && in) {
        TDevModeBuffer given;
        size_t total = DevModeTotalSize(in);
        // inSize caps what is read from the caller's buffer: if the device mode claims 500 bytes
        // and inSize is 300, 300 are taken. With inSize 0 the claimed size is used. If Assign
        // refuses the bytes, the current device mode stands and the call goes on.
        if (inSize)
            total = std::min(total, inSize);
        if (given.Assign(in, total) && !printer->driver->MergeDevMode(printer->entry, given, result))
            return -1;
    }
    LONG answer = DOCPROP_OK;
    if (mode & DM_IN_PROMPT) {
        TDevModePrompt prompt;
        {
            std::lock_guard guard(State().lock);
            prompt = State().prompt;
        }
        // The prompt edits a copy, so changes the user cancels do not get into result. Without a
        // prompt handler the answer is cancel.
        TDevModeBuffer shown = result;
        answer = prompt ? prompt(owner, printer->entry.Name, shown) : DOCPROP_CANCEL;
        // What the user set passes through the driver again, so that it
        // stays a device mode the driver accepts.
        if (answer == DOCPROP_OK && !printer->driver->MergeDevMode(printer->entry, shown, result))
            return -1;
    }
    if ((mode & DM_OUT_BUFFER) && out) {
        // The driver's size is what the caller was told to allocate.
        std::memcpy(out, result.Bytes(), std::min(result.Size(), current.Size()));
    }
    return answer;
}

void SetDevModePromptHandler(TDevModePrompt prompt)
{
    std::lock_guard guard(State().lock);
    State().prompt = std::move(prompt);
}

int DeviceCapabilities(const char* device, const char*, WORD capability, char* output, const DEVMODE* devMode)
{
    Located l;
    if (!Locate(device, l) || !l.driver)
        return -1;
    return l.driver->DeviceCapabilities(l.entry, capability, output, devMode);
}

int SetPrintSetting(const char* device, TPrintSetting setting, const std::string& value, TDevModeBuffer& devMode,
                    std::string* about)
{
    Located l;
    if (!Locate(device, l) || !l.driver)
        return PRINTSETTING_NOT_BY_NAME;
    return l.driver->SetPrintSetting(l.entry, setting, value, devMode, about);
}

void SetPrinterChangeHandler(std::function<void()> handler)
{
    std::lock_guard guard(State().lock);
    State().changeHandler = std::move(handler);
}

void NotifyPrinterChange()
{
    // The handler is called outside the lock, because it may list the printers again, which takes
    // the same lock.
    std::function<void()> handler;
    {
        std::lock_guard guard(State().lock);
        handler = State().changeHandler;
    }
    if (handler)
        handler();
}

// ---------------------------------------------------------------- paper table
namespace {

struct PaperSize {
    short width, length;
};

// Ids 1 to 41, portrait, in tenths of a millimetre.
constexpr PaperSize kPapers[41] = {
    {2159, 2794}, {2159, 2794}, {2794, 4318}, {4318, 2794}, {2159, 3556}, {1397, 2159}, {1841, 2667},
    {2970, 4200}, {2100, 2970}, {2100, 2970}, {1485, 2100}, {2500, 3540}, {1820, 2570}, {2159, 3302},
    {2150, 2750}, {2540, 3556}, {2794, 4318}, {2159, 2794}, {984, 2254},  {1047, 2413}, {1143, 2635},
    {1206, 2794}, {1270, 2921}, {1016, 1270}, {1270, 1524}, {1524, 1778}, {1100, 2200}, {1620, 2290},
    {3240, 4580}, {2290, 3240}, {1140, 1620}, {1140, 2290}, {2500, 3530}, {1760, 2500}, {1760, 1250},
    {1100, 2300}, {984, 1905},  {920, 1651},  {3778, 2794}, {2159, 3048}, {2159, 3302},
};

} // namespace

bool StandardPaperSize(int paperId, int& width, int& length)
{
    // For an unknown id width and length are left untouched.
    if (paperId < 1 || paperId > 41)
        return false;
    width = kPapers[paperId - 1].width;
    length = kPapers[paperId - 1].length;
    return true;
}

// Each side may differ by up to 10 tenths, that is 1 mm: 2105 by 2965 gives 9, the A4 entry of
// 2100 by 2970. The lowest matching id wins, so 2159 by 2794 gives 1 although ids 2 and 18 have
// the same size. The sides are not swapped, so A4 given as 2970 by 2100 gives DMPAPER_USER.
int StandardPaperId(int width, int length)
{
    for (int id = 1; id <= 41; ++id)
        if (std::abs(kPapers[id - 1].width - width) <= 10 && std::abs(kPapers[id - 1].length - length) <= 10)
            return id;
    return DMPAPER_USER;
}

// Describes a plain DEVMODE with no private driver data after it. -1 is the answer for a
// capability not handled here.
int CommonDeviceCapability(WORD capability)
{
    switch (capability) {
    case DC_ORIENTATION:
        return 90;
    case DC_COPIES:
        return 999;
    case DC_SIZE:
        return int(sizeof(DEVMODE));
    case DC_EXTRA:
        return 0;
    case DC_VERSION:
        return DM_SPECVERSION;
    default:
        return -1;
    }
}

// ---------------------------------------------------------------- printed file

namespace {

std::mutex printedFileLock;
std::string printedFile;

} // namespace

void NotePrintedFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(printedFileLock);
    printedFile = path;
}

std::string TakePrintedFile()
{
    std::lock_guard<std::mutex> guard(printedFileLock);
    std::string path;
    // Swapping with an empty string reads and clears the note under one lock, so a path is handed
    // out once.
    path.swap(printedFile);
    return path;
}

std::string OutputFileFailure(const std::string& path, const QFileDevice& file)
{
    // errno is saved first because the calls below may change it; callers should come here before
    // other calls overwrite it.
    const int saved = errno;
    std::string words = file.errorString().toStdString();
    if (words.empty() || words == "Unknown error")
        words = std::strerror(saved ? saved : EIO);
    return "The file " + path + " cannot be written: " + words + ".";
}
