// What an installation of the designer puts in place before the first start:
// the shared folder with the definition files and its "System directory"
// setting, and LUMO.INI in the Windows folder. The files come from the
// program folder, where the build puts them; files already present are
// never overwritten, so a user's or administrator's changes stay.
#pragma once

#include <string>

// Makes sure the shared folder is configured and holds the definition
// files; answers the shared folder.
std::string EnsureInstallation();
