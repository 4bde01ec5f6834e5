// The downloader's way to the label-printer driver of the current printer:
// choosing the current printer and reading its names and device mode, the
// driver trailer and the pass-through command channel (commands 6099, 6100,
// 6122 and 6123), the slot table the downloader writes into the device
// mode's private area, device-mode files, and the lists of printers offered
// to the user. Everything works on the process-wide PrinterState and on the
// platform's current printer (platform/win/printing/CurrentPrinter.h).
//
// The downloader's packet (escape 19): u16 size = payload + 6, i16 command
// (negated in the second send of the extended path), i16 status preset to
// -123 (left in place by a driver that did not handle the command), then
// the payload, which starts with its own u16 length. Driver versions of 500
// and more take the extended path (ExtEscape, then the negated re-send).
#pragma once

#include "downloader/PrinterState.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>

constexpr int DriverStatusUnhandled = -123;
constexpr int ExtEscapeDriverVersion = 500;
// The request word the downloader writes into the trailer before it uses
// the channel, and the slot state it writes for each slot.
constexpr int DownloaderRequestWord = 3;
constexpr int SlotStateInstalled = 2;
// The slot table's value words: slot states from 25, sizes (in 1000 bytes)
// from 29, each plus the driver's first-slot offset.
constexpr int SlotStateWord = 25, SlotSizeWord = 29;

// A device-mode file that cannot be opened, read or written, or that holds
// no device mode.
class EDevModeFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- current printer
void GetPrinterDevice(std::string& device, std::string& driver, std::string& port, HGLOBAL& devMode);
// Makes printer index of the installed-printer list current with a device
// mode fresh from its driver, and copies its names and device mode out.
// Fails silently (false); the printer that was current stays current then,
// with its index and device mode.
bool SelectPrinterDevMode(int index, std::string& device, std::string& driver, std::string& port,
                          HGLOBAL& devMode);
// The same with messages ("Can not open printer!", "Can not get device
// mode size!", "Can not get device mode!"; none when the driver gives no
// size); copies nothing out.
bool SelectPrinterChecked(int index);
// The installed printer named deviceName (exact letter case), or deviceName.
QString PrinterNameForDevice(const QString& deviceName);
// The device name of list entry index; empty for -1 or an index out of the list.
QString DeviceNameByIndex(int index);
// The driver name of an installed printer; empty when it cannot be read.
QString GetPrinterDriverName(const QString& printerName);
// The installed printers whose driver name matches the filter (items
// separated by ";", "," or, outside double quotes, blanks): equal to an
// item (letter case ignored) when exact, else containing one; every printer
// for an empty filter. Sorted.
void ListPrintersByDriver(QStringList& list, const QString& filterText, bool exact);
// Removes from list the printers whose driver answers command 6123 with a
// status above 0, model modelId and, with languageId above 0, another
// printer language. The current printer is left on the last one examined.
void FilterPrinterList(QStringList& list, int modelId, int languageId);

// ---------------------------------------------------------------- trailer and channel
// dmDriverExtra is 15 or more and the trailer's signature is one of the
// family's; size: the bytes of the block (the header is not trusted beyond).
bool HasLumoDriverTrailer(const DEVMODE* devMode, size_t size);
// Takes the current printer into PrinterState; with a trailer writes the
// request word, takes the driver version and the escape path and hands the
// device mode back to the current printer. False without a printer or a
// trailer (the version and path are kept then).
bool QueryLumoDriver();
bool OpenDriverDC();
void CloseDriverDC();
// One packet on the open context: the status (sign-extended) with the reply
// copied over payload, or the escape's negative result with payload untouched.
int DriverPassthrough(int command, int length, uint8_t* payload);
// OpenDriverDC, DriverPassthrough, CloseDriverDC; -1 without a context.
int SendDriverCommand(int command, int length, uint8_t* payload);
// Command 6099 with info as the request; true for a status of 0 or more.
bool ReadCardInfo(DriverInfo& info);
// Commands 6100 and (when info offers details) 6122 into slots; true only
// when every command sent succeeded. Fields a failed command would fill
// keep their values.
bool ReadCardSlots(const DriverInfo& info, TSlots& slots);
// The slot fields of a 6100 reply (2322 bytes) and of a 6122 reply (818
// bytes); a text field without a terminating zero ends with the field.
void ParseSlotFilesReply(const uint8_t* reply, TSlots& slots);
void ParseSlotDetailsReply(const uint8_t* reply, TSlots& slots);
// The card file of a slot file: its [CARD] ORGNAME, else the slot file.
QString CardFileOfSlotFile(const QString& slotFile);
// Writes the slot table of slots into the current device mode (states, sizes
// and card file names), only where the driver's tables and the private area
// have room: a slot whose entries fall outside is skipped and logged.
void WriteSlotsToDevMode(const TSlots& slots);
// The current device mode's dmSize + dmDriverExtra bytes to path (replacing
// the file as a whole). EDevModeFileError when it cannot be written; false
// when there is no device mode.
bool SaveDevModeToFile(const QString& path);
// Merges the device mode of a file into the current printer's through its
// driver. EDevModeFileError when the file cannot be read or holds no device
// mode; false (with "Can not get device mode!") when the driver refuses
// the merge; the current device mode is unchanged then.
bool LoadDevModeFromFile(const QString& path);
// The largest device-mode file taken (a device mode's two size words).
constexpr size_t MaxDevModeFileSize = 2 * 65535;
