// What the label-printer driver asks for on a page: the list that the
// request command (6094) returns, and the two record senders the printout
// calls for it. The object dialogue per label position is
// TLabel::SendPageToDriver (TLabelDriverPage.cpp).
#pragma once

#include <cstdint>

class TLabel;
class TPrintDC;

#pragma pack(push, 1)
// One entry of the request list (3 bytes on the wire).
struct DriverRequestEntry {
    int16_t kind;   // 303 whole-label picture, 310/316/321 variables kept by the
                    // printer, 317 printer clocks, 314/315 line and inverse
                    // objects, or an object print type
    uint8_t flags;  // bit 0: the whole-label picture is wanted (kind 303);
                    // bit 1: objects of this kind go through the object dialogue
};
#pragma pack(pop)
static_assert(sizeof(DriverRequestEntry) == 3);

constexpr int16_t DriverRequestWholeLabel = 303;
constexpr int16_t DriverRequestVariables = 310;
constexpr int16_t DriverRequestLineObjects = 314;
constexpr int16_t DriverRequestInverseObjects = 315;
constexpr int16_t DriverRequestCounters = 316;
constexpr int16_t DriverRequestClocks = 317;
constexpr int16_t DriverRequestConcatenations = 321;

// The variable record (6121) is 363 bytes; a text extension (6144) is its
// text and 14 bytes more.
constexpr int DriverVariableRecordSize = 363;
constexpr int DriverTextExtensionOverhead = 14;

// True when the list holds an entry of that kind.
bool RequestListHolds(const DriverRequestEntry* list, int count, int16_t kind);

// The variable records (6121 with 6144 extensions) for kinds 310, 316 and
// 321; false when a 6121 send failed.
bool SendDriverVariableRecords(TLabel& label, TPrintDC& dc, const DriverRequestEntry* list, int count);
// The records of the printer clock variables (kind 317); false when a 6121
// send failed.
bool SendDriverClockRecords(TLabel& label, TPrintDC& dc);
