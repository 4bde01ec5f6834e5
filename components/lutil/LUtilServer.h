// The utilities automation server "ZUvodededo5.Utilities": it makes the
// shortcuts that the designer puts into the user's label folders, pointing
// at the folders of the installed samples.
//
// Members, by dispatch identifier:
//   1 CreateShortcut(link path BSTR, target BSTR, arguments BSTR,
//                    working folder BSTR, show command I4, description BSTR,
//                    hot key I4) -> I4 0
//
// A shortcut is a symbolic link at the link path that points at the target
// (by its absolute path). A Linux file manager shows such a link as a folder
// with a link mark and opens the target through it, whatever the link's name
// ends in, ".lnk" included; a ".desktop" link file would be recognised only
// under a name ending in ".desktop", and some file managers run one only
// after the user marked it trusted. Shells and file dialogs follow the link
// as well. Arguments, working folder, show command, description and hot key
// have no place in a link: they are checked for their kind and otherwise
// ignored.
//
// Paths may be given in the Windows form (backslashes, a drive) and are
// converted as every path of the program is. Refused, with nothing written
// (a TXAuto error): a link path or target with a "." or ".." component (they
// could lead the link out of the folder it names), a link path without a
// name, a link whose folder does not exist (no folder is made), a target that
// is not an existing folder, and a link path where anything other than a
// symbolic link exists already: a file or folder of the user's stays
// untouched. An existing symbolic link is replaced: the new link is made
// under a temporary name beside it and renamed over it, so the old one stays
// whole when the new one cannot be made.
#pragma once

#include <string>

constexpr const char* UtilitiesProgId = "ZUvodededo5.Utilities";
constexpr int UtilitiesCreateShortcutDispId = 1;

// Enters the server in the automation class table, or takes it out.
void RegisterUtilitiesServer();
void UnregisterUtilitiesServer();

// What CreateShortcut does, for callers outside automation: true when the
// link stands at linkPath pointing at target; otherwise false with the
// reason in error (when given).
bool CreateFolderShortcut(const std::string& linkPath, const std::string& target, std::string* error = nullptr);
