// The sample print: while the MDI client prints the active label with sample
// values instead of real ones, pictures and character-set formats give their
// sample values.
#pragma once

extern bool SamplePrintActive;
