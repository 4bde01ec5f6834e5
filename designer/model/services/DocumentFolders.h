// The folders that the preferences name for labels, forms, graphics and the
// like may be given relative to the documents folder, as "%MyDocumentsDir%"
// followed by a separator and the rest of the path. CheckFolder expands such
// a path, makes the missing folders and puts shortcuts to the installed
// samples into them. ResolveLabelFilePath finds a file that a label refers
// to (a picture, for example) when its stored path no longer exists.
//
// Paths are texts in the Windows form the settings and labels store
// (backslash separators, possibly a drive); the file system is reached
// through ToNativePath.
#pragma once

#include <string>

// The prefix that stands for the documents folder in folder preferences.
constexpr const char* MyDocumentsDirPrefix = "%MyDocumentsDir%";

// The documents folder: the folder of "DefaultDocPath" (isCommon true) when
// "DefaultDocLocation" of the DESKTOP settings is "COMMON", else the user's
// personal documents folder (isCommon false).
std::string DefaultDocumentFolder(bool& isCommon);

// Expands a path that starts with "%MyDocumentsDir%" in place, making the
// folders and sample shortcuts on the way; any other path stays as it is.
// Folders that cannot be made still leave the expanded path.
void CheckFolder(std::string& path);

// Puts a shortcut file at linkPath to a folder of the installed samples:
// "Samples" itself for the target "Samples", else "Samples\<target>". Nothing
// is made when the installation folder, the sample folder or the outside
// utilities component (which makes the shortcut) is missing, nor for a target
// that is not a single folder name (a separator, "." or "..").
void CreateSampleShortcut(const std::string& linkPath, const std::string& target);

// The installation folder: "DESTINATION" of the machine's product key, read
// only, at most 259 characters; empty when it is not set.
std::string InstallationFolder();

// Whether a file or folder exists at a path of the Windows form.
bool PathExists(const std::string& path);

// True when the path, lower-cased, contains "http://": a path of the label
// store rather than of the file system.
bool IsUrlPathString(const char* path);

// Finds a file that a label refers to. Tries, in order: the path itself;
// a relative path (no drive, no leading separator) below folder; the file's
// name in folder (an empty folder becomes "C:\", and the caller's folder
// changes with it); when a label file is given, the name beside the label
// file, then in subfolder of the label file's parent folder. Answers the first
// candidate that exists, or else the last one tried.
std::string ResolveLabelFilePath(const std::string& path, const std::string& labelFile,
                                 const std::string& subfolder, std::string& folder);
