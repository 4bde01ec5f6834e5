// A file path split into drive, folder, name and extension, the way Windows
// tools split paths, kept in fixed character fields that callers read
// directly.
//
// Splitting rules:
// - Drive: a letter followed by ':' at the start ("C:"); empty otherwise
//   (also for "\\server\share\..." names and for "/home/..." names).
// - Dir: everything after the drive up to and including the last '\' or '/'
//   ("\labels\", "\\server\share\", "/home/u/"); empty for a bare name.
// - Name and Ext: the rest, cut at its last '.'; Ext keeps the dot
//   ("a.lbl" gives "a" and ".lbl", ".dvv" gives "" and ".dvv", "a" gives no
//   extension). A rest made only of dots ("." or "..") is a name without
//   extension.
// Both separators are accepted and kept as they came: rebuilding a split path
// gives back the same text.
//
// Every field is NUL-terminated and never overflows. FullPath holds the
// longest path the file system takes (4,095 bytes) and each part field as
// much, so a path Linux allows is never cut; a longer text is cut to 4,095
// bytes before it is split, between two characters (a UTF-8 sequence is
// never cut in two).
#pragma once

#include "platform/win/types/WinTypes.h"

class FileSpec {
public:
    static constexpr int MaxFullPath = 4096;      // PATH_MAX, terminator included
    static constexpr int MaxDrive = 3;            // "C:" and its terminator
    static constexpr int MaxPart = MaxFullPath;   // folder, name and extension

    FileSpec();
    explicit FileSpec(const char* fullPath);

    // Takes a new path (null counts as empty) and splits it into the fields.
    // Returns FullPath.
    const char* path(const char* fullPath);

    // Replace one part and rebuild FullPath as Drive + Dir + Name + Ext; the
    // rebuilt path is split again, so the fields always describe FullPath.
    // Returns FullPath.
    //   file:    the name without extension ("box").
    //   ext:     the extension; a missing leading dot is added ("dvv" and
    //            ".dvv" give ".dvv"); empty removes the extension.
    //   fileext: name and extension together ("box.dvv").
    const char* file(const char* name);
    const char* ext(const char* extension);
    const char* fileext(const char* nameAndExtension);

    char FullPath[MaxFullPath];
    char Drive[MaxDrive];
    char Dir[MaxPart];
    char Name[MaxPart];
    char Ext[MaxPart];

private:
    const char* Rebuild(const char* drive, const char* dir, const char* name, const char* extension);
};
