// Check-digit definitions shown by their file text when a test fails
// (GoogleTest finds PrintTo beside the type it prints).
#pragma once

#include "components/digalgo/TAlgoDefinition.h"

#include <ostream>

inline void PrintTo(const TAlgoDefinition& d, std::ostream* os) { *os << FormatAlgoFile({d}); }
