// Names of the language module's message numbers that the designer shows
// with ShowMessageById (Messages.h); the texts are in the module
// (resources/lang/RESENG.lng for English).
#pragma once

#include <cstdint>

namespace msg {

// Objects and their names.
constexpr int32_t ObjectNameTaken = 155101;        // another object is already named so
constexpr int32_t ObjectAnchoredOn = 1596;          // other objects are anchored on it
constexpr int32_t LockedNotGrouped = 9183;          // locked objects cannot be grouped
constexpr int32_t NoForeignObjects = 1149;          // objects of other programs cannot be pasted
constexpr int32_t EmbedPicturesQuestion = 6506;     // embed the pictures into the label?

// Barcodes and their contents.
constexpr int32_t BarcodeSizeOffStandard = 5503;    // the size lies outside the symbology's standard
constexpr int32_t PictureBreaksFormat = 15011;      // the picture gives contents the format refuses
constexpr int32_t CharactersRemoved = 1151;         // characters the format refuses were removed
constexpr int32_t EnterPrompt = 1200;               // enter the prompt text
constexpr int32_t DeleteEntryQuestion = 6505;       // delete the selected entry?
constexpr int32_t EnterEveryPart = 1223;            // enter every part of the group first
constexpr int32_t SsccNeedsAi00 = 1222;             // an SSCC needs the application identifier 00
constexpr int32_t SsccPartsShort = 1328;            // the parts are shorter than the SSCC
constexpr int32_t PartsLengthMismatch = 1327;       // the parts do not add up to the group's length

// Printers.
constexpr int32_t PrinterUnusable = 1587;           // installed but cannot be used
constexpr int32_t NoPrinterOfName = 1612;           // no installed printer has the name
constexpr int32_t PrinterSettingsNotCopied = 1588;  // the printer's settings cannot be copied
constexpr int32_t PrinterNotFound = 1012;           // not among the installed printers
constexpr int32_t DefaultPrinterMissing = 1011;     // there is no default printer
constexpr int32_t NoUsablePrinter = 1282;           // no installed printer can be used
constexpr int32_t LabelPrinterUnusable = 1203;      // the label's printer cannot be used: not opened
constexpr int32_t LabelPrinterError = 1003;         // the label's printer reports an error: not opened
constexpr int32_t LabelSuitedToPrinter = 5510;      // the label was changed to suit its printer
constexpr int32_t PaperOfLabelNotOffered = 5514;    // no paper of the label's size: fitted to the printer's
constexpr int32_t LabelNameShortened = 5508;        // the printer takes shorter label names
constexpr int32_t PrinterCannotKeepCounter = 1335;  // the printer cannot keep this counter itself
constexpr int32_t NoRoomForLayout = 1666;           // no room for another custom layout
constexpr int32_t LayoutsLocked = 1665;             // the custom layouts cannot be changed now
constexpr int32_t LayoutNotAdded = 1664;            // the custom layout cannot be added

// RFID tags.
constexpr int32_t RfidObjectsChanged = 5509;        // objects showing RFID data were changed
constexpr int32_t RfidDataUnsuited = 1051;          // the data do not suit the tag's fields
constexpr int32_t UseStoredRfidSettings = 6527;     // use the tag settings stored with the label?

} // namespace msg
