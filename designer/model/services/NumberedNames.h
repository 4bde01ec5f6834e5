// The first free name of a stem followed by a number ("Text3", "RTF2"), as
// objects and variables are named when they are made or loaded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The first of stem + start, stem + (start + 1), ... for which taken answers
// false; start 0 stands for the stem alone. names are every name taken may
// find, compared letter case aside (CompareNoCase): when they and the stem
// are all ASCII the numbers the stem carries among them (a number without
// leading zeros) are gathered in one pass instead of asking taken for each
// candidate, which gives the same name.
std::string FirstFreeNumberedName(const std::vector<const std::string*>& names, const std::string& stem,
                                  uint64_t start, const std::function<bool(const std::string&)>& taken);
