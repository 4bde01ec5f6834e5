// The paper list of a label's printer as the printer binding reads it: the
// paper ids, sizes (0.1 mm) and names, as many entries as both the id and
// the name lists hold; and the look-ups of a device mode's paper in it.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "platform/win/types/WinTypes.h"

#include <string>
#include <vector>

class TLumoPrinter;
class TLumoPrintDC;

struct TPaperList {
    std::vector<int> Ids;
    std::vector<POINT> Sizes;
    std::vector<std::string> Names;
};

TPaperList ReadPaperList(const TLumoPrinter& printer, const DEVMODE* dm);
// The name of the device mode's paper id in the list, empty when absent.
TLumoContents GetPaperName(const TLumoPrinter& printer, const DEVMODE* dm);
// The id of the paper of the device mode's size (and form name), 0 when none.
int FindPaperId(const TLumoPrinter& printer, const DEVMODE* dm);
// Whether a printer context made with the device mode dm (size bytes)
// prints pages of another paper than dm's (a system print queue that has
// neither that paper nor custom sizes prints its own): true with that page
// (0.1 mm, lying as dm's paper). The maker's drivers, whose page is the
// label's layout, and papers without a size answer false.
bool PrintsOtherPaper(TLumoPrintDC& dc, const DEVMODE& dm, size_t size, POINT& page);
