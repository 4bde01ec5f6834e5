// The driver side of the pass-through protocol of the virtual label printer:
// it answers the designer's capability, parameter and font queries from the
// printer's model profile, always writing the packet's result word, and
// checks and logs the records that a job sends (print-file lines,
// docs/print-file.md).
//
// Profile values (in the printer's "PrinterDriverData" key, beside those of
// VirtualLabelPrinter.h; all optional; lists are separated by ";", the
// fields of one entry by "|"; numbers are decimal or 0x hexadecimal):
//
//   "DriverValue"    interface value in the trailer (1..1000; above 500: the
//                    extended escape path, version = value - 500)     6
//   "SecondValue"    second trailer value                               0
//   "LanguageId"     printer language id (201, 203, 231 ...)            203
//   "ModelId"        printer model id                                   0
//   "Counter"        kind|largest step|largest count|slots|longest     2|100|9999|4|10
//   "MaxCopies"      greatest number of copies                          9999
//   "LimitsFlags"    capability word of the limits record               0
//   "KeepsVariables" printer-kept variables (0 or 1)                    1
//   "ObjectMode"     object-mode word (1 normal, 2 compressed, 3 objects) 1
//   "DrawingMode"    drawing-mode word                                  2
//   "Barcodes"       barcode flags (0: no printer barcodes)             0x0F
//   "FontAttributes" font-attribute flags                               0x46
//   "Clock"          flags|entries of list 1|entries of list 2          0x1B|2|2
//   "Fonts"          resident fonts: face|id|scalable|flags|height     Kavex 4|1|1|15|0
//   "Formats"        id|name (ids 1000..1999)                           1000|Letters
//   "Options"        name|kind|parameter id|value|value                 (none)
//   "OptionDefault"  flag|count|value                                   0|0|0
//   "Parameters"     id=value or id=value|list text (304: the device mode's rotation) 304=0
//   "Pictures"       names of the pictures kept in printer memory       (none)
//   "Slots"          memory-card slot names (at most 8)                 (none)
//   "ExportTargets"  name|flags (at most 8)                             (none)
//   "Colors", "Colors1"  colour lists (0xBBGGRR)                        (none)
//   "TagTypes", "DataFields"  number of RFID tag types / data fields    0
//   "RfidTags"       RFID tag types (VirtualDriverRfid.cpp): per entry the
//                    record's fields as Name:value, "|" between them; sets
//                    "TagTypes" to the number of entries                (none)
//   "RfidFields"     RFID data-field types, likewise; sets "DataFields"  (none)
//   "ReadStore"      status word at offset 24                           0
//   "Fail"           commands that fail (the escape answers -1)         (none)
//   "Answer6094"     answer of the object-list query (the count of the
//                    page's request list; 0 once the list was fetched) 12
//   "Requests6094"   the request list, kind|flags entries, ";" between: by
//                    default the variables the printer keeps (310, 316, 321)
//                    and every object kind, with and without a variable
//                    (flags 1 and 2), through the object dialogue
//                    310|0;316|0;321|0;301|3;302|3;303|3;304|3;305|3;306|3;309|3;312|3;313|3
//   "Bands6095"      band requests answered 2 before the last one (1)   0
//
// Memory-card slots (commands 6099, 6100, 6122; VirtualDriverDownloader.cpp):
//   "SlotCount"      slot count of the card record (-1..8); above 0 the
//                    device mode gets the private area with the slot table 0
//   "FirstSlot"      1-based first slot of the driver (0..255)             1
//   "SlotDetails"    1: per-slot plug-in details (6122) are offered        0
//   "CardCaps"       the record's two capability words a|b                 0|0
//   "SlotFiles"      installed card file of each slot (at most 8)          (none)
//   "SlotPlugins"    flag|plug-in name|plug-in text of each slot           (none)
//   "DriverLog"      file that every packet is appended to (print-file lines) (none)
//   "CardStore"      folder of the slots' contents and of the pages of status
//                    and test prints (CardOperations.h)        KAVEX_HOME/virtual-cards
// Faults for tests:
//   "Unhandled"      commands whose status word is left as sent            (none)
//   "Echo"           commands answered with the packet unchanged           (none)
//   "NoTrailer"      1: the device mode carries no driver trailer          0
//   "ShortPrivate"   1: the slot table declares 30 value words, 2 names    0
#pragma once

#include "drivers/RfidRecords.h"
#include "platform/win/types/WinTypes.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct TGdiDeviceFont;

struct TVirtualFont {
    std::string Face;
    int Id = 1;
    bool Scalable = true;
    int Flags = 15;
    int Height = 0;   // cell height in dots of a fixed-size font (0: scalable)
};

struct TVirtualDriverProfile {
    int DriverValue = 6;
    int SecondValue = 0;
    int LanguageId = 203;
    int ModelId = 0;
    int Counter[5] = {2, 100, 9999, 4, 10};
    int MaxCopies = 9999;
    int LimitsFlags = 0;
    int KeepsVariables = 1;
    int ObjectMode = 1;
    int DrawingMode = 2;
    int BarcodeFlags = 0x0F;
    int FontAttributes = 0x46;
    int Clock[3] = {0x1B, 2, 2};
    std::vector<TVirtualFont> Fonts{TVirtualFont{"Kavex 4", 1, true, 15, 0}};
    std::vector<std::pair<int, std::string>> Formats{{1000, "Letters"}};
    struct Option {
        std::string Name;
        int Kind = 0, ParamId = 0, Value1 = 0, Value2 = 0;
    };
    std::vector<Option> Options;
    int OptionDefault[3] = {0, 0, 0};
    struct Parameter {
        int Value = 0;
        std::string List;
    };
    std::map<int, Parameter> Parameters{{304, {}}};
    std::vector<std::string> Pictures;
    std::vector<std::string> Slots;
    std::vector<std::pair<std::string, int>> ExportTargets;
    std::vector<uint32_t> Colors[2];
    int TagTypes = 0;
    int DataFields = 0;
    std::vector<RFIDTagTypeRecord> RfidTags;
    std::vector<RFIDDataFieldTypeRecord> RfidFields;
    int ReadStore = 0;
    std::set<int> Fail;
    int Answer6094 = 12;
    std::vector<std::pair<int, int>> Requests6094{{310, 0}, {316, 0}, {321, 0}, {301, 3}, {302, 3}, {303, 3},
                                                  {304, 3}, {305, 3}, {306, 3}, {309, 3}, {312, 3}, {313, 3}};
    int Bands6095 = 0;
    // Memory-card slots.
    int SlotCount = 0;
    int FirstSlot = 1;
    int SlotDetails = 0;
    int CardCaps[2] = {0, 0};
    std::vector<std::string> SlotFiles;
    struct SlotPlugin {
        int Flag = 0;
        std::string Name, Text;
    };
    std::vector<SlotPlugin> SlotPlugins;
    std::string DriverLog;
    std::string CardStore;
    std::set<int> Unhandled;
    std::set<int> Echo;
    bool NoTrailer = false;
    bool ShortPrivate = false;

    // The interface version the designer derives from the driver value.
    int InterfaceVersion() const { return DriverValue > 500 ? DriverValue - 500 : DriverValue; }
};

// Takes the values above from values into profile (names not listed are
// left alone). False, with the reason, for a value that does not parse or
// lies out of its range.
// The pieces of a profile value's list ("a;b;c", "x|y"); none for an empty
// text.
std::vector<std::string> SplitProfileList(const std::string& text, char separator);
// A profile value as a decimal (a leading "-" allowed) or 0x hexadecimal
// number within lo..hi; false for anything else.
bool ProfileInt(const std::string& text, long lo, long hi, int& value);

bool ParseVirtualDriverProfile(const std::map<std::string, std::string>& values, TVirtualDriverProfile& profile,
                               std::string* error);

// The memory-card values above: taken from values into profile; false, with
// the name of the bad value in bad, for one that does not parse.
bool ParseVirtualCardProfile(const std::map<std::string, std::string>& values, TVirtualDriverProfile& profile,
                             std::string& bad);
// Answers the memory-card commands (6099, 6100, 6122) into the payload p of
// length bytes; false for another command.
bool AnswerVirtualCardCommand(const TVirtualDriverProfile& profile, int command, BYTE* p, int length);
// Carries out a memory-card operation of our plug-in (CardOperations.h) on
// the card store; result 1 on success. False for another command.
bool AnswerVirtualCardOperation(const TVirtualDriverProfile& profile, int command, BYTE* p, int length,
                                int& result, std::string& log);
// A resident font as the printer's contexts list it: a device font of fixed
// pitch.
TGdiDeviceFont DeviceFontOf(const TVirtualFont& font);
// The outline face the printer draws the resident font face with (the first
// font when it has no such face); the font query names it as the face that
// shows the font on the screen, so the screen shows what the printer prints.
std::string ResidentFontOutline(const std::vector<TVirtualFont>& fonts, const std::string& face);
// Appends lines to the profile's driver log (nothing without one).
void AppendVirtualDriverLog(const TVirtualDriverProfile& profile, const std::string& lines);
// The packet's bytes as one log line: "<tag> <count> <hex>".
std::string VirtualPacketLine(const char* tag, const char* bytes, int size);
// The RFID values of a profile ("RfidTags", "RfidFields"): false with the
// name of the value that does not parse in bad.
bool ParseVirtualRfidTables(const std::map<std::string, std::string>& values, TVirtualDriverProfile& profile,
                            std::string& bad);
// Fills the tag-type (6125) or data-field type (6141) record asked for from
// the profile's tables; only the end word for entries beyond them.
void AnswerVirtualRfidRecord(const TVirtualDriverProfile& profile, int command, BYTE* payload, int length);
// Decodes the encode settings (6136) into a print-file line; false (result
// 0, escape -3) for a record of another size.
bool DecodeVirtualRfidEncode(const BYTE* payload, int length, std::string& log);

class TVirtualDriverProtocol {
public:
    // devMode: the device mode of the context (its parameters are read from
    // its private area); it must outlive the protocol.
    TVirtualDriverProtocol(const TVirtualDriverProfile& profile, const TDevModeBuffer& devMode);

    // Answers one packet of size bytes (escape 19). in holds the packet;
    // answer (answerSize bytes, may be in itself) receives the answered
    // packet. A negative command number is the extended path's confirming
    // send: accepted, nothing answered. Answers the escape's code: the
    // packet size on success, negative on failure (a malformed packet, a
    // failing command). Each decoded record adds one line to log.
    int Handle(const char* in, int size, char* answer, int answerSize, std::string& log);
    // The page the records of a job are drawn into (none: they are logged
    // raw).
    void SetRenderer(class TVirtualPageRenderer* renderer) { renderer_ = renderer; }

private:
    int Answer(int command, BYTE* payload, int length, int& result, std::string& log);

    const TVirtualDriverProfile& profile_;
    const TDevModeBuffer& devMode_;
    int bandsLeft_ = 0;
    // The page's request list was fetched: the next count query answers 0
    // until the next page record.
    bool requestsGiven_ = false;
    class TVirtualPageRenderer* renderer_ = nullptr;
};
