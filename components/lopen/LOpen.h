// The label-file library: opens label files from the file system or from a
// label store, writes store files back, and shows the label open and save
// dialogs. Paths passed to it are wide (UTF-16) texts.
//
// The designer calls Init once while it builds its global state and
// LOpenRelease once when it ends.
//
// Label store. A store path is a path whose lower-case form contains
// "http://": "http://host/folder/name.lbl", optionally followed by a query
// ("?v=3") that the caller cuts off before it passes the path. No network
// is used: the store is a folder named in the registry (HKEY_CURRENT_USER,
// key StoreKey, value StoreFolderValue). The store file
// "http://host/a/b.lbl" is the folder "<store>/host/a/b.lbl"; each of its
// versions is a file in that folder named by its decimal number ("1", "2",
// ...; the highest is the current one). Opening a store file copies one of
// its versions to a local copy at "<local>/host/a/b.lbl", where <local> is
// the registry value LocalFolderValue or else "<KAVEX_HOME>/lopen/local";
// saving back adds the local copy as the next version. Without a store
// folder a store path is refused with ErrorNoStore.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <cstddef>
#include <cstdint>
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

// Releases the library: it forgets the values given to Init, the parent
// window, the silent mode, the files it holds open and its last error.
// Harmless when not started.
void LOpenRelease();

// What Init was given; the defaults (false, 0, 0, empty) when not started.
bool IsStarted();
int GetInterfaceLevel();
int GetLanguageId();
const std::u16string& GetHelpPath();

// ---------------------------------------------------------------- registry
constexpr const char* StoreKey = "Software\\KavexTechnologies\\LOpen";
constexpr const char* StoreFolderValue = "StoreFolder";
constexpr const char* LocalFolderValue = "LocalFolder";

// ---------------------------------------------------------------- results
constexpr int ErrorEmptyName = 1;      // no path was given
constexpr int ErrorNotFound = 2;       // the file (or store file) does not exist
constexpr int ErrorNoStore = 3;        // a store path, but no store folder is set
constexpr int ErrorNameTooLong = 4;    // a path or local path of more than MaxName characters
constexpr int ErrorNoVersion = 5;      // the store file has no such version
constexpr int ErrorStoreMissing = 6;   // the store folder set does not exist
constexpr int ErrorBadVersion = 7;     // a version that is no number
constexpr int ErrorBadStorePath = 8;   // a store path without host or with empty, "." or ".." parts
constexpr int ErrorWrite = 9;          // a copy or a new version could not be written
constexpr int ErrorAccess = 10;        // writing is refused
constexpr int ErrorBadBlock = 11;      // a dialog block of the wrong size or with an unended text
constexpr int ErrorCancelled = 12;     // the dialog was cancelled (no error text)
constexpr int ErrorNotOpen = 13;       // closing a file that is not held open

// Longest path (and local path) in characters, without its closing NUL: the
// longest path the file system takes (4,095 bytes; a path's UTF-16 form never
// holds more units than its UTF-8 form holds bytes).
constexpr int MaxName = 4095;
// Size of the local-path buffers callers pass, in characters.
constexpr int LocalNameSize = 4096;
// The version value meaning "the current one", and the value this library
// leaves when no version applies (local files, local-name queries).
constexpr int CurrentVersion = -1;
constexpr int NoVersion = 2147483647;
// Largest version file that is copied.
constexpr std::uintmax_t MaxVersionFileSize = 256u * 1024u * 1024u;

// Access modes of LumoFileOpen.
constexpr int ModeEdit = 0;
constexpr int ModeReadOnly = 1;
constexpr int ModeLocalName = 2;

// ---------------------------------------------------------------- dialog block
// The parameter block of the two dialogs, 71740 bytes, filled with zeros by
// the caller first; inputs are read and outputs written in place.
struct FileDialogBlock {
    int32_t Size;                  // 71740
    int32_t Owner;                 // owner window handle (HandleToLong)
    char Reserved[522];
    char16_t Result[32768];        // out: one full path, or a folder and names, each NUL-ended, then an empty one
    char16_t Filter[2048];         // in: "name|mask|name|mask|"
    char16_t InitialFolder[261];   // in
    char16_t FileName[261];        // in: the name shown first
    char16_t DefaultExtension[263]; // in
    int32_t Flags;                 // in: OFN_ flags; out: bit 0 = read-only ticked
    int32_t FilterIndex;           // in and out: 1-based (in: 0 = first)
};
constexpr int32_t kFileDialogBlockSize = 71740;
constexpr int32_t DialogHideReadOnly = 0x4;
constexpr int32_t DialogMultiSelect = 0x200;
constexpr int32_t DialogReadOnlyTicked = 0x1;
static_assert(sizeof(FileDialogBlock) == kFileDialogBlockSize);
static_assert(offsetof(FileDialogBlock, Reserved) == 8);
static_assert(offsetof(FileDialogBlock, Result) == 530);
static_assert(offsetof(FileDialogBlock, Filter) == 66066);
static_assert(offsetof(FileDialogBlock, InitialFolder) == 70162);
static_assert(offsetof(FileDialogBlock, FileName) == 70684);
static_assert(offsetof(FileDialogBlock, DefaultExtension) == 71206);
static_assert(offsetof(FileDialogBlock, Flags) == 71732);
static_assert(offsetof(FileDialogBlock, FilterIndex) == 71736);

// ---------------------------------------------------------------- entries
// Owner of the library's own messages; silent mode keeps the library from
// showing anything (its dialogs then take the answer already in the block).
void LSetParent(HWND parent);
void LSetSilentMode(bool silent);
HWND GetParent();
bool GetSilentMode();

// Opens path (store paths without their query). localName receives the
// local path (LocalNameSize characters at most, NUL included). *mode:
// ModeLocalName only names the local path (nothing needs to exist);
// ModeEdit and ModeReadOnly need the file and fetch a store file's version
// to the local copy; ModeEdit answers ModeReadOnly in *mode when the file
// may only be read. LumoFileOpen fetches the current version; LumoFileOpenEx
// the version *version (CurrentVersion: the current one) and answers the
// version fetched, or NoVersion when none applies. Answers 0 or an error
// code (its text for LGetLastError); on an error localName is emptied and
// nothing was fetched.
int LumoFileOpen(const char16_t* path, char16_t* localName, int* mode);
int LumoFileOpenEx(const char16_t* path, char16_t* localName, int* mode, int* version);

// Writes the local copy localName back to the store path as its next
// version (a query on path is ignored). For a local path nothing is to be
// done when both name the same file; else the local file is copied over it.
// Answers 0 or an error code; on an error the store is unchanged.
int LumoFileSave(const char16_t* path, const char16_t* localName);

// Lets go of a file opened before (text is not used). Answers 0, or
// ErrorNotOpen when the file was not held.
int LumoFileClose(const char16_t* path, const char16_t* text);

// Non-zero when the file (a store file: any version of it) exists.
int LumoFileExists(const char16_t* path);

// Whether the path may be written (kind 1): 0 granted, else an error code
// with its text.
int LumoGetAccess(const char16_t* path, int kind);

// The open and save dialogs. 0 when a file was chosen (the block holds the
// choice), ErrorCancelled when cancelled, ErrorBadBlock for a bad block.
int LumoFileOpenDialog(FileDialogBlock* block);
int LumoFileSaveDialog(FileDialogBlock* block);

// The last error. With buffer null: the text's length in characters. Else
// copies at most capacity - 1 characters and a NUL and answers the error
// code (0 when there is no error text).
int LGetLastError(char16_t* buffer, int capacity = 0);

// Records an error of a caller (a binding that refuses an argument before it
// reaches the library), so that LGetLastError tells it.
void LSetLastError(int code, const std::u16string& text);

} // namespace lopen
