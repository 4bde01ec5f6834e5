// Putting a copy of a memory-card file where the printer driver expects it.
//
// The copy is written to a temporary file beside the target and renamed
// over it, so the target is either the old file or the whole new one. When
// that is not possible (the driver's folder is not the user's to write),
// the card installer helper of the program's folder, when there is one,
// is run with the source and the target as its two arguments; it answers
// through its exit status (0: installed) within InstallerHelperTimeoutMs.
#pragma once

#include <QString>

// The helper's file name in the program's folder.
constexpr const char* CardInstallerHelperName = "ksmcinstl";
// The longest path (in UTF-16 units) the installer takes.
constexpr int MaxInstallerPathLength = 520;
// The wait for the helper: the start wait and the answer wait together.
constexpr int InstallerHelperTimeoutMs = 1000 + 3000;

// Copies source to target, through the helper in programFolder when the
// plain copy fails. False when both fail, when a path is empty or longer
// than MaxInstallerPathLength, or when the source cannot be read.
bool InstallCardFile(const QString& source, const QString& target, const QString& programFolder);
// The plain copy through a temporary file and a rename.
bool CopyFileReplacing(const QString& source, const QString& target);
