// The label-file library: opens label files from the file system or from a
// label store, writes store files back, and shows the label open and save
// dialogs. Paths passed to it are wide (UTF-16) texts.
//
// The designer calls Init once while it builds its global state and
// LOpenRelease once when it ends.
#pragma once

#include <string>

namespace lopen {

// The interface level this library speaks; callers pass the level they were
// written for.
constexpr int kInterfaceLevel = 6;

// Starts the library: level of the caller's interface (1 to kInterfaceLevel),
// the language identifier of the user interface (the identifiers of the
// LANGUAGE settings) and the path of the caller's help (a file or its
// folder; null for none). Calling it again starts it anew with the new
// values. Answers 0, or -1 (and the library stays as it was) for a level it
// does not speak.
int Init(int level, int languageId, const char16_t* helpPath);

// Releases the library: it forgets the values given to Init. Harmless when
// not started.
void LOpenRelease();

// What Init was given; the defaults (false, 0, 0, empty) when not started.
bool IsStarted();
int GetInterfaceLevel();
int GetLanguageId();
const std::u16string& GetHelpPath();

} // namespace lopen
