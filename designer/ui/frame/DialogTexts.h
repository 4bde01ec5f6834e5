// Texts of the designer's dialogs from the current language module.
//
// A dialog's texts live in the module's section "DIALOG <resource id>": key
// "Title" is the caption, a decimal control identifier the text of that
// control (for an edit, the text of the caption in front of it). A dialog
// shows its built-in English text where the module has none.
#pragma once

#include <string>
#include <string_view>

// The text in the ANSI code page, or fallback when the module lacks it or
// gives an empty text.
std::string DialogText(int resId, std::string_view key, const char* fallback);
std::string DialogText(int resId, int controlId, const char* fallback);

// Lets dialogs with a resource id take their caption and control texts
// (and the captions of their fields) from the current language module,
// and multi-page dialogs and wizards their page titles and headings.
void InstallDialogTextLoaders();
