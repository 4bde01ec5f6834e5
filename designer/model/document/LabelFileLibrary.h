// The designer's use of the label-file library (lopen): opening label files
// from the file system or a label store ("http://" paths), writing store
// files back and the library's error text (the library's open and save
// dialogs are the windows', designer/ui/document/LabelFileDialogs.h).
// Each operation wraps one library entry; the binding keeps no state and
// reports nothing itself: it answers the library's codes.
//
// File names are the file system's: UTF-8 strings (std::string), as the
// dialogs, the command line and the documents hold them. The library speaks
// UTF-16; the conversion happens here and nowhere else, and a local name the
// library answers unchanged is given back as the caller's own string.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "components/lopen/LOpen.h"
#include "designer/model/services/DocumentFolders.h"
#include "platform/win/types/WinTypes.h"

#include <string>

// Starts the library with interface level 6, the current language's
// identifier and the program folder; called once while the global state is
// built.
void InitLabelFileLibrary();
// Releases it; called once when the application ends.
void ReleaseLabelFileLibrary();

// Owner window and silent mode of the library's own messages.
void SetLabelFileLibraryParent(HWND parent);
void SetLabelFileLibrarySilent(bool silent);

// Open modes of OpenLabelFile.
constexpr int LabelFileOpen = lopen::ModeEdit;               // open the file (fetch a store file)
constexpr int LabelFileReadOnly = lopen::ModeReadOnly;       // open read-only; also the answer "read-only"
constexpr int LabelFileLocalNameOnly = lopen::ModeLocalName; // only give the local name

// Opens a label file, local or from the store. The main window (when there
// is one) becomes the library's owner and the program's silent mode its
// mode. A store path's query is cut off; with a version address its "v="
// key gives the version wanted. localName receives the local file's name
// (at most 259 characters). openMode: 2 asks for the local name only (the
// file need not exist); otherwise the file must exist (a store file is
// fetched) and openMode answers 1 when it is read-only. version (may be
// null): in, the version wanted (-1 the current one); the library may change
// it, except that its "no version applies" answer puts the caller's value
// back. Answers 0, -1 for an empty name, or an error code with the text
// kept for GetLabelFileLibraryError (a query with a "v=" key that is no
// number gives LabelFileErrorBadVersion and the library is not called).
int OpenLabelFile(const std::string& name, std::string& localName, int& openMode, int* version);
int OpenLabelFile(const std::u16string& name, std::u16string& localName, int& openMode, int* version);

// Writes the local copy back to its (store) source path, as its next
// version. 0 or the library's error code.
int SaveLabelFile(const std::string& sourcePath, const std::string& localPath);
int SaveLabelFile(const std::u16string& sourcePath, const std::u16string& localPath);

// Lets the library go of a file; the result is not needed by callers.
int CloseLabelFile(const std::string& path);
int CloseLabelFile(const std::u16string& path);

// Non-zero when the file exists (a store file: any of its versions).
int LabelFileExists(const std::u16string& path);

// The library's last error text into text; answers its error code, 0 (and
// text left as it was) when there is no error text.
int GetLabelFileLibraryError(TLumoContents& text);
int GetLabelFileLibraryError(std::string& text);

// Whether the path may be written (kind 1, before saving to a store path):
// -1 for an empty path, 0 granted, else refused (the text for
// GetLabelFileLibraryError).
int GetLabelFileAccess(int kind, const TLumoContents& path);
int GetLabelFileAccess(int kind, const std::string& path);

// Copies path to out without its query (from the first "?" on); only a
// store path has a query: a local name keeps every "?" it holds. With a
// version address, a key "v" of the query (at its start or after a "&")
// followed by "=" gives the version: the decimal value of the digits that
// follow (at most 64 characters are read). Answers false, and leaves the
// version alone, when that key holds no digits or a number too large.
bool SplitLabelFileQuery(const std::u16string& path, std::u16string& out, int* version);

// True when the path, lower-cased, contains "http://": a store path (the
// same test on a plain path: IsUrlPathString, DocumentFolders.h).
bool IsUrlPath(const TLumoContents& path);

// The path without the query of a store path; a local name as it is ("?" is
// a character of file names here).
std::string WithoutStoreQuery(const std::string& path);

// Error codes of the library that callers test.
constexpr int LabelFileErrorEmptyName = lopen::ErrorEmptyName;
constexpr int LabelFileErrorNotFound = lopen::ErrorNotFound;
constexpr int LabelFileErrorAddress = lopen::ErrorNoStore;
constexpr int LabelFileErrorNameTooLong = lopen::ErrorNameTooLong;
constexpr int LabelFileErrorNoVersion = lopen::ErrorNoVersion;
constexpr int LabelFileErrorBadVersion = lopen::ErrorBadVersion;

// The messages callers show for failures of the library: a label that
// cannot be opened ("LabelName=" and the path), a store file that cannot be
// written back ("File=" and the path) and a store target that is refused.
constexpr int LabelFileOpenFailedMessage = 180123;
constexpr int LabelFileSaveFailedMessage = 180012;
constexpr int LabelFileStoreRefusedMessage = 1281;
