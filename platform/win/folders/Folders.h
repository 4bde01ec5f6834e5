// The well-known folders of the Windows platform, as fixed places on this
// system:
//
//   program folder    the folder of the running executable
//   KAVEX_HOME        $KAVEX_HOME, or ~/.local/share/KavexTechnologies
//   Windows folder    KAVEX_HOME/Windows
//   system folder     KAVEX_HOME/Windows/System
//   documents         KAVEX_HOME/Documents
//   temporary folder  KAVEX_HOME/Temp
//   shared folder     KAVEX_HOME/Shared   (definition files shared by the users)
//   registry folder   KAVEX_HOME/registry (the hive files of the registry)
//
// Every folder below KAVEX_HOME is created the first time it is asked for.
// The environment is read on every call, so a changed KAVEX_HOME takes effect
// at once. The std::string forms answer paths without a trailing slash.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <string>
#include <string_view>

// $KAVEX_HOME when set and not empty, else $HOME/.local/share/KavexTechnologies;
// created when missing.
std::string KavexHome();
// The same path without making the folder (for readers that find nothing
// where it is missing).
std::string KavexHomePath();

// Folder of the running executable, and the executable's full path.
std::string ProgramFolder();
std::string ProgramFilePath();

std::string WindowsFolder();
std::string SystemFolder();
std::string DocumentsFolder();
std::string TempFolder();
std::string SharedFolder();
std::string RegistryFolder();
// The same path without making the folders.
std::string RegistryFolderPath();

// Converts a path written the Windows way into a path of this system:
//  - every backslash becomes '/';
//  - runs of separators collapse into one ("a\\\\b" and "a//b" give "a/b");
//  - a drive prefix "X:" (one letter and a colon) directly followed by a
//    separator is dropped, which leaves an absolute path
//    ("C:\\labels\\a.lbl" gives "/labels/a.lbl");
//  - a drive prefix not followed by a separator ("C:a.lbl", "C:") is kept as
//    it is: it names no folder we could map, and ':' is a valid name character.
// Everything else (relative paths, a trailing separator, "." and "..") is
// left as given.
// A name that exists as written is that file: when the path holds a backslash
// or a drive prefix and a file, folder or link of exactly that name exists
// ("back\\slash.lbl" is a valid name here), the path comes back unchanged;
// only a name that does not exist is read the Windows way.
std::string ToNativePath(std::string_view path);
// One file when their absolute forms are the same bytes: this file system
// tells "a.lbl" and "A.lbl" apart, so letter case makes two files.
bool SameFilePath(const std::string& a, const std::string& b);

// ---------------------------------------------------------------- Windows-style forms
// These answer as their Windows namesakes: the number of characters copied,
// without the terminating zero; when the buffer is too small, the size needed
// including the terminating zero (and the buffer is left alone); 0 on failure.

// The Windows folder.
UINT GetWindowsDirectory(char* buffer, UINT size);
// The system folder.
UINT GetSystemDirectory(char* buffer, UINT size);
// The temporary folder, with a trailing '/'.
DWORD GetTempPath(DWORD size, char* buffer);

// Full path of a loaded module: null = the executable, otherwise a handle
// that dlopen returned. A buffer that is too small receives the path cut to
// size - 1 characters and terminated, and the answer is size.
DWORD GetModuleFileName(void* module, char* buffer, DWORD size);

// Forms the name "<path>/<prefix><XXXX>.tmp" in out (MAX_PATH bytes), where
// prefix is cut to 3 characters and XXXX is a 4-digit upper-case hex number.
// unique 0: picks a number, creates the file exclusively (empty) and answers
// the number, trying the next number while the name is taken. Otherwise only
// forms the name from the low 16 bits of unique (0 replaced by 1) and answers
// that number, without touching the disk. Answers 0 on failure (folder
// missing, name longer than MAX_PATH - 1, every number taken).
UINT GetTempFileName(const char* path, const char* prefix, UINT unique, char* out);
// Makes a new empty file "<path>/<first three letters of prefix>XXXX.tmp" as
// GetTempFileName does, in a folder of any length; its name, empty when none
// can be made.
std::string CreateTempFileIn(const std::string& path, const char* prefix);
