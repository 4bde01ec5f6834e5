/*
 * Builds the application's list of usable printers and answers look-ups on it. VerifyPrinters
 * walks the spooler's printers, passes over known bad ones, tests the others and adds the good
 * ones to LumoPrinters, then picks a default. During a checked pass the printer under test stands
 * in chkprint.inf; if the process dies there, the next pass finds that file and puts the printer
 * on the bad-printer list, which xprint.inf keeps between runs. The look-ups read LumoPrinters, so
 * a pass must have run before they can find a printer, and GetPrinterDevMode caches each device
 * mode in its entry.
 */
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/services/MessageIds.h"

#include "components/lprint/LPrint.h"
#include "designer/model/devices/TEpson.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/services/TNTSecurity.h"
#include "drivers/Drivers.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/printing/Spooler.h"
#include "platform/win/shell/MessageBox.h"


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>

TLumoPrinters LumoPrinters;
// Goes up with each entry added and back to 0 when the list is flushed. It also supplies the Index
// of the next entry.
int LumoPrinterCount = 0;
TBadPrinterList BadPrinterList;

namespace {

// Built on first use, so hooks can be set whatever the order in which other globals are
// constructed.
TPrinterCheckHooks& Hooks()
{
    static TPrinterCheckHooks hooks;
    return hooks;
}

// Ignores case, unlike TBadPrinterList::Find, which compares names exactly.
bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Adds a separator only where the folder lacks one. An empty folder gives the bare name, which is
// then relative to the current directory.
std::string SystemFile(const char* name)
{
    std::string folder = DeskTop.SystemDirectory;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder + name;
}

// Text that does not start with a number gives 0, so a missing size equals a stored "0".
long SizeNumber(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

// The next line of text from pos (without its line break), cut to 254
// characters; false at the end of the text.
bool NextLine(const std::string& text, size_t& pos, std::string& line)
{
    if (pos >= text.size())
        return false;
    size_t end = text.find('\n', pos);
    if (end == std::string::npos)
        end = text.size();
    // Only the copy is cut; pos still moves past the whole line, so the rest of a long line is not
    // taken for the next one. From "ab\r\ncd" the first call gives "ab" and leaves pos at 4.
    line = text.substr(pos, std::min<size_t>(end - pos, 254));
    // In a line that was cut, a carriage return at the end of the copy is part of the text and not
    // of the line break, so it stays.
    if (!line.empty() && line.back() == '\r' && end - pos <= 254)
        line.pop_back();
    pos = end + 1;
    return true;
}

std::string ReadText(const std::string& path)
{
    std::string text;
    // A file that cannot be read counts as absent; a very large one is no
    // list of ours.
    if (!ReadWholeFile(path, &text, nullptr, 16 * 1024 * 1024))
        text.clear();
    return text;
}

// The string resource wins; the fallback serves where the resource is missing or empty.
std::string LoadText(UINT id, const char* fallback)
{
    std::string text;
    if (LoadStringById(nullptr, id, text) > 0)
        return text;
    return fallback ? fallback : "";
}

std::string Format1(const std::string& pattern, const std::string& arg)
{
    // Only the first %s is replaced; other % signs stay as they are.
    std::string out = pattern;
    // Plain replacement instead of printf, so a % in a translated text or in a printer's name is
    // never read as a format.
    const size_t at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, arg);
    return out;
}

void ShowBox(const std::string& text, const std::string& caption)
{
    MessageBox(MainWindowHandle(), text.c_str(), caption.c_str(), MB_OK);
}

// Added as seen, because the end of the pass drops every entry that is not.
void AddBad(const std::string& name, const std::string& driver, const std::string& size)
{
    BadPrinterList.Add(name, driver, size, true);
}

// The three lines stand in the order in which ParseCrashMarkerText reads them back.
void WriteCrashMarker(const std::string& name, const std::string& driver, const std::string& size)
{
    AtomicWriteFile(SystemFile("chkprint.inf"), name + "\n" + driver + "\n" + size + "\n");
}

// The error_code form does not throw, and a file that is already gone is no error.
void DeleteCrashMarker()
{
    std::error_code ec;
    std::filesystem::remove(SystemFile("chkprint.inf"), ec);
}

// The saved list is read only when the pass checks printers, but a marker left by an earlier run
// is dealt with either way. Entries are appended to what BadPrinterList already holds.
void LoadBadPrinterList(bool check)
{
    if (check)
        ParseBadPrinterText(ReadText(SystemFile("xprint.inf")), BadPrinterList);
    std::error_code ec;
    if (!std::filesystem::exists(SystemFile("chkprint.inf"), ec))
        return;
    std::string name, driver, size;
    const bool found = ParseCrashMarkerText(ReadText(SystemFile("chkprint.inf")), name, driver, size);
    if (!found) {
        DeleteCrashMarker();
        return;
    }
    BadPrinterList.Add(name, driver, size);
    // Saved before the marker is deleted, so the printer is on disk in one file or the other at
    // any moment. Without check the list was not read from xprint.inf, and saving it would wipe
    // the entries there.
    if (check)
        SaveBadPrinterList();
    DeleteCrashMarker();
    std::string text = "In process of verifying the installed printer drivers, it is determined that the printer "
                       "driver " +
                       name +
                       " is not Windows compliant driver or is unaccessible. It can cause the system to become "
                       "unstable and will not be used in the application.";
    if (check)
        text += "\r\n\r\nNote for administrators: If you will update the printer driver and it will still not be "
                "accessible, you can safely delete the file " +
                DeskTop.SystemDirectory +
                "\\xprint.inf. This will cause all printer drivers on the system will be verified again at next "
                "program startup.";
    ShowBox(text, "Printer Driver Problem");
}

// The result tells only whether the security descriptor could be read. If the effective rights
// cannot be worked out from it, the answer is still ERROR_SUCCESS with rights 0, which
// SecurityStatus turns into status 2.
DWORD DefaultPrinterRights(const std::string& printer, uint32_t& rights)
{
    rights = 0;
    TNTSecurity security;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD result = security.GetNamedSecurityInfo(printer.c_str(), SE_PRINTER, DACL_SECURITY_INFORMATION, nullptr,
                                                 nullptr, &dacl, nullptr, &descriptor);
    if (result != DWORD(ERROR_SUCCESS)) {
        LocalFree(descriptor);
        return result;
    }
    // A writable array, because the trustee takes a pointer to non-const characters.
    char currentUser[] = "CURRENT_USER";
    TRUSTEE trustee;
    trustee.TrusteeForm = TRUSTEE_IS_NAME;
    trustee.TrusteeType = TRUSTEE_IS_USER;
    trustee.ptstrName = currentUser;
    ACCESS_MASK mask = 0;
    if (security.GetEffectiveRightsFromAcl(dacl, &trustee, &mask) == DWORD(ERROR_SUCCESS))
        rights = mask;
    // The access list points into the descriptor, so the descriptor may be freed only after the
    // rights have been worked out.
    LocalFree(descriptor);
    return ERROR_SUCCESS;
}

// The security test of one printer: the status it earns.
int SecurityStatus(int n, const std::string& name)
{
    RunLog(".......Printer %d Security test started (%s)\r\n", n, name.c_str());
    // Starts at the worst status and improves: 3 while the rights cannot be read, 2 once they are
    // read, 1 with full or administer access. Rights 0x8 end at 2, rights 0x4 at 1. An exception
    // leaves the status reached so far. Printers with status 3 are still listed but are never
    // chosen as default by the pass.
    int status = 3;
    try {
        uint32_t rights = 0;
        // A hook, where set, takes the place of the system query.
        const DWORD read = Hooks().PrinterRights ? Hooks().PrinterRights(name, rights)
                                                 : DefaultPrinterRights(name, rights);
        RunLog(".......Printer %d Security stage 1 completed (%s)\r\n", n, name.c_str());
        if (read == DWORD(ERROR_SUCCESS)) {
            status = 2;
            RunLog(".......Printer %d Security stage 2 completed (%s)\r\n", n, name.c_str());
            if (rights != 0) {
                if ((rights & 0x000F000C) == 0x000F000C || (rights & 0x10000000)) {
                    status = 1;
                    RunLog(".......Printer %s has ALL ACCESS\r\n", name.c_str());
                }
                if (rights & 0x4) {
                    status = 1;
                    RunLog(".......Printer %s has ADMINISTER ACCESS\r\n", name.c_str());
                }
            }
        }
        RunLog(".......Printer %d Security test completed (%s)\r\n", n, name.c_str());
    } catch (const std::exception&) {
        RunLog(".......Printer %d: Exception during security test (%s)\r\n", n, name.c_str());
    }
    return status;
}

// The caller owns the returned block. Null means that allocation or locking failed, and nothing is
// leaked then.
HGLOBAL CopyToGlobal(const TDevModeBuffer& dm)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, dm.Size());
    if (!block)
        return nullptr;
    if (void* p = GlobalLock(block)) {
        std::memcpy(p, dm.Bytes(), dm.Size());
        GlobalUnlock(block);
        return block;
    }
    GlobalFree(block);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- entries
TCXPrinterInfo::~TCXPrinterInfo()
{
    // The entry owns its cached device mode, so a handle got from GetPrinterDevMode ends with the
    // entry.
    if (DevMode)
        GlobalFree(DevMode);
}

// The four vectors run in parallel: index i in each belongs to the same printer, so they must grow
// and shrink together.
void TBadPrinterList::Add(const std::string& name, const std::string& driver, const std::string& size, bool seen)
{
    Names.push_back(name);
    Drivers.push_back(driver);
    Sizes.push_back(size);
    Seen.push_back(seen);
}

// An index out of range is ignored; a valid one moves all later entries down by one.
void TBadPrinterList::Remove(int i)
{
    if (i < 0 || i >= Count())
        return;
    Names.erase(Names.begin() + i);
    Drivers.erase(Drivers.begin() + i);
    Sizes.erase(Sizes.begin() + i);
    Seen.erase(Seen.begin() + i);
}

void TBadPrinterList::Clear()
{
    Names.clear();
    Drivers.clear();
    Sizes.clear();
    Seen.clear();
}

// Name and driver must match exactly, sizes as numbers, so "0220" equals "220". A driver update
// that changes the size of the device mode therefore no longer matches, and the printer is tested
// again.
int TBadPrinterList::Find(const std::string& name, const std::string& driver, const std::string& size) const
{
    for (int i = 0; i < Count(); ++i)
        if (Names[size_t(i)] == name && Drivers[size_t(i)] == driver && SizeNumber(Sizes[size_t(i)]) == SizeNumber(size))
            return i;
    return -1;
}

// Reads groups of three lines and appends each to the list. An incomplete last group is dropped:
// five lines add one entry and return 1.
int ParseBadPrinterText(const std::string& text, TBadPrinterList& list)
{
    size_t pos = 0;
    int added = 0;
    std::string name, driver, size;
    while (NextLine(text, pos, name)) {
        if (!NextLine(text, pos, driver) || !NextLine(text, pos, size))
            break;
        list.Add(name, driver, size);
        ++added;
    }
    return added;
}

bool ParseCrashMarkerText(const std::string& text, std::string& name, std::string& driver, std::string& size)
{
    size_t pos = 0;
    // NextLine leaves its output untouched at the end of the text, so the strings are cleared here
    // to keep a caller's old values from passing as read ones.
    name.clear();
    driver.clear();
    size.clear();
    if (!NextLine(text, pos, name) || name.empty())
        return false;
    // Only the name is required. A marker that breaks off after it gives an empty driver and size.
    NextLine(text, pos, driver);
    NextLine(text, pos, size);
    return true;
}

// Writes the whole list in place of the old file, three lines per entry as ParseBadPrinterText
// expects.
void SaveBadPrinterList()
{
    std::string text;
    for (int i = 0; i < BadPrinterList.Count(); ++i)
        text += BadPrinterList.Names[size_t(i)] + "\n" + BadPrinterList.Drivers[size_t(i)] + "\n" +
                BadPrinterList.Sizes[size_t(i)] + "\n";
    AtomicWriteFile(SystemFile("xprint.inf"), text);
}

std::vector<std::string> ReadEpsonPrinterList(const std::string& iniFile)
{
    std::vector<std::string> names;
    TLumoProfile profile("SupportedPrinters", iniFile.c_str());
    const int count = profile.GetInt("NumPrinters", 0);
    // The keys the section holds bound the count: a huge number in a
    // damaged file costs nothing.
    const int keys = int(ReadProfileKeyNames("SupportedPrinters", iniFile.c_str()).size());
    // With NumPrinters 5 and the keys NumPrinters, Printer1 and Printer2, the loop runs to min(5,
    // 3) = 3; Printer3 comes back empty and is skipped. Gaps in the numbering are passed over in
    // the same way.
    for (int i = 1; i <= std::min(count, keys); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "Printer%d", i);
        std::string value = profile.GetStringValue(key, "");
        if (!value.empty())
            names.push_back(value);
    }
    return names;
}

// Replaces the whole set, so a hook left empty in the new set falls back to the system's
// behaviour.
void SetPrinterCheckHooks(TPrinterCheckHooks hooks)
{
    Hooks() = std::move(hooks);
}

// Only the part before the first comma is the printer's name: "Office,winspool,LPT1" is compared
// as "Office", and text without a comma as a whole. An empty name never matches, not even an empty
// default.
bool IsSystemDefaultPrinter(const std::string& defaultText, const std::string& name)
{
    return !name.empty() && SameName(defaultText.substr(0, defaultText.find(',')), name);
}

namespace {

// Epson printers whose custom layouts the designer manages: the printer's
// current layout becomes the designer's custom one. A printer whose
// library does not load is not taken for one.
void CheckEpsonPrinter(const TSpoolerPrinter& printer, const std::vector<std::string>& epsonDrivers,
                       TCXPrinterInfo& entry)
{
    // The driver must be listed in epson.ini, begin with "EPSON" and agree with the name in the
    // device mode itself. An empty device mode is ruled out first, since the last test reads it.
    if (printer.DevMode.Empty() || printer.DriverName.rfind("EPSON", 0) != 0 ||
        std::find(epsonDrivers.begin(), epsonDrivers.end(), printer.DriverName) == epsonDrivers.end() ||
        EpsonDevModeName(printer.DevMode) != printer.DriverName)
        return;
    entry.IsEpson = 1;
    // Loading the library and making a context is the proof that it works; an exception at either
    // step takes the mark away again.
    try {
        TEpsonLibrary::Instance().Load(printer.Name.c_str());
        TEpsonWrapper wrapper;
        HDC dc = wrapper.CreateDC(printer.Name.c_str(), printer.DevMode.Get());
        wrapper.DeleteDC(dc);
    } catch (const std::exception&) {
        entry.IsEpson = 0;
    }
    if (entry.IsEpson) {
        // A layout that cannot be added is ignored, and the printer stays marked as Epson.
        try {
            TEpsonWrapper session;
            session.AddCurrentLayout(printer.Name.c_str());
        } catch (const std::exception&) {
        }
    }
}

// A printer known to fail: marked as still installed, and the user told
// where it is the system's default.
bool IsKnownBadPrinter(const TSpoolerPrinter& printer, const std::string& size, bool isDefault)
{
    const int bad = BadPrinterList.Find(printer.Name, printer.DriverName, size);
    if (bad < 0)
        return false;
    // Keeps the entry when VerifyPrinters later drops those whose printer was not met.
    BadPrinterList.Seen[size_t(bad)] = true;
    if (isDefault)
        ShowBox(Format1(LoadText(1303, "The default printer set on your operating system (%s) can not "
                                       "be used by the application, because it is not a proper Windows "
                                       "driver. Please set another printer as default and restart the "
                                       "application. If you continue using this driver as default, the "
                                       "results may be unpredictable!"),
                        printer.Name),
                LoadText(7827, "Printer"));
    return true;
}

// The device context test: the printer makes a context with a page size.
// A failing printer goes into the bad-printer list; false where the pass
// ends there (a run started to check the printers).
bool TestPrinterContext(const TSpoolerPrinter& printer, int n, const std::string& size, bool helperStarted,
                        bool& accepted)
{
    // accepted is only ever cleared here, so the caller passes it in as true. The return value is
    // a separate answer: a failed printer in an ordinary run gives true with accepted false, and
    // the pass goes on with the next one.
    RunLog("........ Going to create DC\r\n");
    RunLog("........   [%s] [%s] [%s] - DevMode: %s\r\n", printer.DriverName.c_str(), printer.Name.c_str(),
           printer.Port.c_str(),
           printer.DevMode.Empty() ? "NULL" : reinterpret_cast<const char*>(printer.DevMode.Get()->dmDeviceName));
    std::string why;
    // Without a device mode, null is passed and the driver uses its own defaults.
    HDC dc = CreateDC(printer.DriverName.c_str(), printer.Name.c_str(), printer.Port.c_str(),
                      printer.DevMode.Empty() ? nullptr : printer.DevMode.Get());
    if (!dc) {
        why = "the device context cannot be made";
        accepted = false;
    } else {
        RunLog("........ DC Created\r\n");
        // A context alone is not enough: a width or height of 0 fails the printer too.
        if (GetDeviceCaps(dc, PHYSICALWIDTH) == 0 || GetDeviceCaps(dc, PHYSICALHEIGHT) == 0) {
            RunLog(".......Printer %d PhysPageSize is 0! (%s)\r\n", n, printer.Name.c_str());
            why = "no page size";
            accepted = false;
        }
        DeleteDC(dc);
    }
    if (!accepted) {
        RunLog(".......Printer %d DC test failed (%s); %s\r\n", n, printer.Name.c_str(), why.c_str());
        // Saved at once and not at the end of the pass, because a helper run ends the process a
        // few lines below.
        AddBad(printer.Name, printer.DriverName, size);
        SaveBadPrinterList();
        if (helperStarted) {
            // The bad-printer file is written; the start-up ends with a
            // failure code so that it is not taken for a clean end.
            if (Hooks().ExitProcess)
                Hooks().ExitProcess(PrinterCheckFailureExitCode);
            else
                std::exit(PrinterCheckFailureExitCode);
            // Reached only where the ExitProcess hook returns, since std::exit does not.
            DeleteCrashMarker();
            return false;
        }
        RunLog(".......WARNING: printer has failed, it is possible that subsequent printers of the same "
               "driver might fail because of this!\n");
    }
    RunLog(".......DC test result: %s\r\n", accepted ? "PASS" : "FAILED");
    return true;
}

// The device mode check of the system's default printer; a printer that
// fails it goes into the bad-printer list.
bool PassesDevModeCheck(const TSpoolerPrinter& printer, int n, const std::string& size, bool check, bool isDefault)
{
    RunLog(".......DevMode checking for printer %d:\r\n", n);
    try {
        // The probe runs only for the system's default printer in a checked pass; every other
        // printer passes here untested.
        if (check && isDefault) {
            TLumoPrinter probe;
            if (!probe.IsPrinterGood(printer.DriverName.c_str(), printer.Name.c_str(), printer.Port.c_str())) {
                RunLog(".......Printer %d IsPrinterGood = FALSE (%s)\r\n", n, printer.Name.c_str());
                RunLog(".......Printer %d IsPrinterGood failed (%s)\r\n", n, printer.Name.c_str());
                // Only added in memory here; VerifyPrinters writes the file at the end of the
                // pass.
                AddBad(printer.Name, printer.DriverName, size);
                return false;
            }
        }
    } catch (const std::exception&) {
        // An exception from the probe counts as a failed check.
        RunLog(".......Printer %d IsPrinterGood failed (%s)\r\n", n, printer.Name.c_str());
        AddBad(printer.Name, printer.DriverName, size);
        return false;
    }
    return true;
}

// A good printer's entry in the designer's list.
void AddPrinterEntry(const TSpoolerPrinter& printer, std::unique_ptr<TCXPrinterInfo> entry)
{
    entry->Name = printer.Name;
    entry->Driver = "winspool";
    entry->Port = printer.Port;
    entry->DriverName = printer.DriverName;
    entry->ShareName = printer.ShareName;
    std::string server = printer.ServerName;
    // Strips the leading backslashes, so "\\SRV" becomes "SRV"; a name of backslashes alone
    // becomes empty. FindInstalledPrinter puts two back when it builds the network name.
    server.erase(0, server.find_first_not_of('\\') == std::string::npos ? server.size()
                                                                         : server.find_first_not_of('\\'));
    entry->ServerName = server;
    // The list takes over the entry here, so its fields must be filled before. The count goes up
    // afterwards, which makes an entry's Index its position among the accepted printers.
    LumoPrinters.Add(std::move(entry));
    ++LumoPrinterCount;
}

// The default printer: the one entry that is the system's default, else
// the first usable one (the user is told); null where none is usable.
TCXPrinterInfo* ChooseDefaultPrinter(const std::string& systemDefault)
{
    TCXPrinterInfo* chosen = nullptr;
    // Runs on after a match, because the default mark of every entry has to be cleared.
    for (TCXPrinterInfo* e : LumoPrinters) {
        e->IsDefault = 0;
        // The device mode is asked for last, since the first request opens the printer. One
        // without a device mode cannot become the default.
        if (!chosen && e->Status != 3 && IsSystemDefaultPrinter(systemDefault, e->Name) &&
            GetPrinterDevMode(e->Name.c_str())) {
            e->IsDefault = 1;
            chosen = e;
            RunLog(".......Printer %s is now default!\r\n", systemDefault.c_str());
        }
    }
    if (chosen)
        return chosen;
    // Reached when the system's default is not in the list or not usable; the first entry that
    // passes the same tests steps in.
    for (TCXPrinterInfo* e : LumoPrinters)
        if (e->Status != 3 && GetPrinterDevMode(e->Name.c_str())) {
            e->IsDefault = 1;
            chosen = e;
            break;
        }
    // Silent mode holds back the notice, not the choice.
    if (chosen && !SilentMode)
        ShowBox(Format1(LoadText(1283, "The printer %s is used as the default printer."), chosen->Name),
                LoadText(7827, "Printer"));
    return chosen;
}

} // namespace

// ---------------------------------------------------------------- the pass
int VerifyPrinters(TSplashDialog*, bool helperStarted)
{
    // The splash dialog is not used; both forms run the same pass.
    return VerifyPrinters(helperStarted);
}

// Returns the number of listed printers. The answer is 0 when no default can be chosen, even if
// the list has entries, and when a failed printer ends a helper run whose ExitProcess hook
// returns.
int VerifyPrinters(bool helperStarted)
{
    // The drivers of this suite are part of the system's drivers.
    RegisterKavexDrivers();
    // Turns on the driver tests, the crash marker and the saving of the bad-printer list together.
    // In automation mode printers are listed without these tests.
    const bool check = DeskTop.PrinterCheckEnabled && !AutomationMode;

    char defaultText[256];
    LumoGetDefaultPrinter(defaultText, sizeof defaultText);
    const std::string systemDefault = defaultText;

    LumoPrinters.Flush();
    LumoPrinterCount = 0;
    LoadBadPrinterList(check);
    // Cleared after loading, so that at the end of the loop the marks tell which bad printers were
    // met in this pass.
    for (int i = 0; i < BadPrinterList.Count(); ++i)
        BadPrinterList.Seen[size_t(i)] = false;
    RunLog(".....GetCXPrinterInfo BEGIN\r\n");

    const std::vector<TSpoolerPrinter> printers = EnumPrinters();
    RunLog("......Need %ld space for printers\r\n", long(printers.size() * sizeof(TSpoolerPrinter)));
    RunLog("......Got info for %d printers\r\n", int(printers.size()));

    const std::string epsonIni = SystemFile("epson.ini");
    const std::vector<std::string> epsonDrivers = ReadEpsonPrinterList(epsonIni);

    int n = 0;
    for (const TSpoolerPrinter& printer : printers) {
        ++n;
        auto entry = std::make_unique<TCXPrinterInfo>();
        // Uses the count before this printer is accepted, so a rejected printer leaves no gap in
        // the numbering.
        entry->Index = LumoPrinterCount;
        // Part of the key of the bad-printer list, next to name and driver; "0" stands for a
        // printer without a device mode.
        const std::string size = std::to_string(printer.DevMode.Empty() ? 0 : DevModeTotalSize(printer.DevMode.Get()));
        const bool isDefault = IsSystemDefaultPrinter(systemDefault, printer.Name);
        CheckEpsonPrinter(printer, epsonDrivers, *entry);

        // Printers known to fail are skipped.
        if ((check || isDefault) && IsKnownBadPrinter(printer, size, isDefault))
            continue;
        // Must be on disk before the device context test calls into the driver, for a crash there
        // leaves nothing else behind. The ways on to the next printer delete it again.
        if (check)
            WriteCrashMarker(printer.Name, printer.DriverName, size);
        RunLog(".......Testing for printer %d (%s):\r\n", n, printer.Name.c_str());

        bool accepted = true;
        if (check && !TestPrinterContext(printer, n, size, helperStarted, accepted))
            return 0;
        if (accepted && !DeskTop.DisablePrinterDevModeCheck)
            accepted = PassesDevModeCheck(printer, n, size, check, isDefault);
        // The printer is already on the bad-printer list here, so only the marker has to go.
        if (!accepted) {
            if (check)
                DeleteCrashMarker();
            continue;
        }

        // With the security test disabled every printer gets status 1. In an unchecked pass the
        // entry keeps the status it was created with.
        if (check)
            entry->Status = DeskTop.PrinterSecurityCheckDisabled ? 1 : SecurityStatus(n, printer.Name);
        RunLog(".......Printer %d good: %s\r\n", n, printer.Name.c_str());
        AddPrinterEntry(printer, std::move(entry));
        if (check)
            DeleteCrashMarker();
    }

    // Entries of printers that are gone or changed are dropped.
    if (check && BadPrinterList.Count() > 0) {
        // Runs backwards, because Remove moves later entries down: after index 2 is removed, the
        // old entry 3 sits at 2 and has already been looked at.
        for (int i = BadPrinterList.Count() - 1; i >= 0; --i)
            if (!BadPrinterList.Seen[size_t(i)])
                BadPrinterList.Remove(i);
        SaveBadPrinterList();
    }

    TCXPrinterInfo* chosen = ChooseDefaultPrinter(systemDefault);
    if (!chosen) {
        ShowMessageById(MainWindowHandle(), msg::NoUsablePrinter);
        RunLog(".....GetCXPrinterInfo END\r\n");
        return 0;
    }
    // The block belongs to the chosen entry, so it is unlocked below but not freed. Where it
    // cannot be locked, SetLPrinterDefault gets null for the device mode.
    HGLOBAL dm = GetPrinterDevMode(chosen->Name.c_str());
    const DEVMODE* locked = dm ? static_cast<const DEVMODE*>(GlobalLock(dm)) : nullptr;
    SetLPrinterDefault(chosen->Name.c_str(), locked);
    if (locked)
        GlobalUnlock(dm);
    RunLog(".....GetCXPrinterInfo END\r\n");
    return LumoPrinterCount;
}

// ---------------------------------------------------------------- look-ups
bool FindInstalledPrinter(const char* name, std::string& foundName)
{
    if (!name)
        return false;
    // Matches the local name or the network name, so server "SRV" and share "Laser" are found as
    // "\\SRV\Laser". An entry without a share name is compared by its local name only.
    for (TCXPrinterInfo* e : LumoPrinters) {
        const std::string network = "\\\\" + e->ServerName + "\\" + e->ShareName;
        if (SameName(e->Name, name) || (!e->ShareName.empty() && SameName(network, name))) {
            // Set before the status is looked at: when only an entry with status 3 matches, the
            // answer is false but foundName still names it.
            foundName = e->Name;
            if (e->Status != 3)
                return true;
        }
    }
    return false;
}

void GetDefaultPrinterName(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    const std::string name = GetDefaultPrinterName();
    // Leaves room for the closing null: with size 5, "Office" becomes "Offi".
    const size_t n = std::min(name.size(), size_t(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
}

// An unknown or null name leaves the present default as it is. The comparison is by entry, so
// exactly one ends up marked.
bool SetDefaultListPrinter(const char* name)
{
    TCXPrinterInfo* chosen = name ? FindPrinterInfo(name) : nullptr;
    if (!chosen)
        return false;
    for (TCXPrinterInfo* e : LumoPrinters)
        e->IsDefault = e == chosen ? 1 : 0;
    return true;
}

// The marked entry comes first. If none is marked, the system's default is returned even though it
// may not be in the list; an empty list gives an empty name.
std::string GetDefaultPrinterName()
{
    for (TCXPrinterInfo* e : LumoPrinters)
        if (e->IsDefault)
            return e->Name;
    if (LumoPrinters.Count() == 0)
        return "";
    char text[255];
    LumoGetDefaultPrinter(text, sizeof text);
    std::string name = text;
    return name.substr(0, name.find(','));
}

// Ignores case and returns the list's own entry, which the caller must not delete.
TCXPrinterInfo* FindPrinterInfo(const char* name)
{
    if (!name)
        return nullptr;
    for (TCXPrinterInfo* e : LumoPrinters)
        if (SameName(e->Name, name))
            return e;
    return nullptr;
}

// Fetches the device mode on first use and keeps it in the entry, so the caller must not free the
// block. A failed fetch is not remembered, and the next call tries again.
HGLOBAL GetPrinterDevMode(const char* name)
{
    TCXPrinterInfo* e = FindPrinterInfo(name);
    if (!e)
        return nullptr;
    if (!e->DevMode) {
        HPRINTER handle = nullptr;
        if (!OpenPrinter(e->Name.c_str(), &handle, nullptr))
            return nullptr;
        // Called without an output buffer, this returns the number of bytes the driver needs; the
        // second call fills a buffer of that size.
        const LONG size = DocumentProperties(nullptr, handle, e->Name.c_str(), nullptr, nullptr, 0);
        // The fields that state the device mode's sizes lie before dmFields, so anything shorter
        // could not be measured.
        if (size > 0 && size >= LONG(offsetof(DEVMODE, dmFields))) {
            std::vector<BYTE> bytes(size_t(size), 0);
            TDevModeBuffer dm;
            if (DocumentProperties(nullptr, handle, e->Name.c_str(), reinterpret_cast<DEVMODE*>(bytes.data()),
                                   nullptr, DM_OUT_BUFFER) == DOCPROP_OK &&
                dm.Assign(bytes.data(), bytes.size()))
                e->DevMode = CopyToGlobal(dm);
        }
        ClosePrinter(handle);
    }
    return e->DevMode;
}

// The next GetPrinterDevMode asks the driver afresh. Handles handed out earlier are no longer
// valid.
void ReleasePrinterDevMode(const char* name)
{
    if (TCXPrinterInfo* e = FindPrinterInfo(name); e && e->DevMode) {
        GlobalFree(e->DevMode);
        e->DevMode = nullptr;
    }
}

// Installed means listed and with a device mode to be had, so the first call for a printer may
// have to open it.
bool IsPrinterInstalled(const char* name)
{
    return GetPrinterDevMode(name) != nullptr;
}

std::string GetPrinterPort(const char* name)
{
    TCXPrinterInfo* e = FindPrinterInfo(name);
    return e ? e->Port : std::string();
}

// For an unknown printer driver and port keep their old values.
bool GetPrinterDriverAndPort(const char* name, std::string& driver, std::string& port)
{
    TCXPrinterInfo* e = FindPrinterInfo(name);
    if (!e)
        return false;
    driver = e->Driver;
    port = e->Port;
    return true;
}

bool ShowPrinterProperties(HWND owner, DEVMODE* devMode, size_t devModeSize, const char* printerName)
{
    HPRINTER handle = nullptr;
    PRINTER_DEFAULTS all;
    all.DesiredAccess = PRINTER_ALL_ACCESS;
    // Full access is asked for first; a user who lacks it still gets the dialog with plain use
    // access.
    if (!OpenPrinter(printerName, &handle, &all)) {
        PRINTER_DEFAULTS use;
        use.DesiredAccess = PRINTER_ACCESS_USE;
        if (!OpenPrinter(printerName, &handle, &use))
            return false;
    }
    const LONG size = DocumentProperties(nullptr, handle, printerName, nullptr, nullptr, 0);
    if (size <= 0) {
        ClosePrinter(handle);
        return false;
    }
    std::vector<BYTE> result(size_t(size), 0);
    // The label views ignore commands while the driver's dialog is up.
    CommandRoutingOn = false;
    // The driver writes into a separate buffer, so the caller's device mode does not change if the
    // dialog is cancelled.
    const LONG answer = DocumentProperties(owner, handle, printerName,
                                           reinterpret_cast<DEVMODE*>(result.data()), devMode,
                                           DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER, devModeSize);
    // Switched back on before any of the returns below, or the label views would go on ignoring
    // commands.
    CommandRoutingOn = true;
    ClosePrinter(handle);
    if (answer != DOCPROP_OK || !devMode)
        return false;
    const DEVMODE* got = reinterpret_cast<const DEVMODE*>(result.data());
    // The buffer must reach as far as dmFields before the sizes in it may be read.
    const size_t gotSize = result.size() >= offsetof(DEVMODE, dmFields) ? DevModeTotalSize(got) : 0;
    // The smaller of what the device mode states and what the caller says it holds. If it states
    // 300 bytes and the caller has 200, the result is 200, and an answer of 300 bytes is refused
    // below.
    const size_t callerSize = std::min(DevModeTotalSize(devMode), devModeSize ? devModeSize : DevModeTotalSize(devMode));
    // Settings of another size cannot be taken over: the caller's device
    // mode stays, and the answer says that nothing was taken.
    if (gotSize == 0 || gotSize > result.size() || gotSize != callerSize)
        return false;
    std::memcpy(devMode, got, gotSize);
    return true;
}

// Size 0 stands for not given; the device mode's own stated size is then used for the comparison.
bool ShowPrinterProperties(HWND owner, DEVMODE* devMode, const char* printerName)
{
    return ShowPrinterProperties(owner, devMode, 0, printerName);
}
