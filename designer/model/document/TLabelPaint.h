// What label painting asks of the printing side that the label model does
// not hold itself: the RFID tag type's picture, the tag's locked blocks and
// the running production's label counter. Each is a hook the printing code
// sets; an empty hook answers as a label without that data does (no tag
// type, no locked block, the first label of a run).
#pragma once

#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>

class TLabel;
class TObject;
class TProductionState;

// What painting asks of the label's tag and run; tests put their own
// answers in place.
bool LabelRfidTagPicture(const TLabel& label, std::string& path);
bool LabelRfidHasLockedBlocks(const TLabel& label);
int32_t ProductionLabelCounterOf(const TProductionState& run);

struct TLabelPaintHooks {
    // True when the label's tag has tag-type information; path then names
    // the picture file of the tag type (may be empty).
    static inline std::function<bool(const TLabel& label, std::string& path)> RfidTagPicture = LabelRfidTagPicture;
    // True when the label's tag has a locked data block.
    static inline std::function<bool(const TLabel& label)> RfidHasLockedBlocks = LabelRfidHasLockedBlocks;
    // The run's counter of the label being prepared (1 for the first).
    static inline std::function<int32_t(const TProductionState& run)> ProductionLabelCounter = ProductionLabelCounterOf;
    // Set by a print-out while it paints a page that may already hold some
    // of the label's objects (those without variable data, drawn once for
    // the job): asked for every object a paint pass is about to draw, in
    // drawing order; true leaves the object out. Empty: every object is
    // drawn.
    static inline std::function<bool(TObject& object)> OnPageAlready;
};

// Drawing filters of the label's paint passes, exposed for the label's own
// tests.
namespace labelpaint {
// True when first and second overlap with strict comparisons: rectangles
// that only touch do not.
bool RectTouches(const RECT& first, const RECT& second);
} // namespace labelpaint
