// Our memory-card plug-in for the virtual label printer's card slots (the
// downloader's default plug-in class). Its cards are memory-card files
// (MmfCardFile.h); what it downloads, removes, formats and prints goes to
// the printer's driver as card operations (CardOperations.h).
//
// Add Font offers the installed fonts (fontconfig) and Add Picture a file
// in the given folder. A program without dialogs, or a test, answers in
// their place through the chooser the library exports under
// ReferenceCardPluginChooserName.
#pragma once

#include <string>
#include <vector>

// kind 0: options are "family|style|file" texts of the installed fonts; the
// answer is one of them. kind 1: options hold the start folder; the answer
// is a picture file. False: the user cancelled.
using TReferenceCardChooser = bool (*)(int kind, const std::vector<std::u16string>& options, std::u16string& chosen);
constexpr const char* ReferenceCardPluginChooserName = "KavexReferenceCardPluginSetChooser";
using TReferenceCardSetChooser = void (*)(TReferenceCardChooser chooser);
