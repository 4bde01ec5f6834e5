/*
 * Starts and releases the label-file library, and checks label file names before they are used.
 * OpenLabelFile tests the name first and the disk last; each failure goes through Fail, which
 * stores code and text in file-wide variables until the next OpenLabelFile call resets them.
 */
#include "designer/document/LabelFileLibrary.h"

#include "components/lopen/LOpen.h"
#include "designer/shell/services/LanguageModule.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"

#include <cctype>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

void InitLabelFileLibrary()
{
    std::u16string folder = Utf8ToWide(ProgramFolder());
    lopen::Init(lopen::kInterfaceLevel, CurrentLanguageId, folder.c_str());
}

void ReleaseLabelFileLibrary()
{
    lopen::LOpenRelease();
}

// ---------------------------------------------------------------- opening label files

namespace {

int LastErrorCode = 0;
std::string LastErrorText;

// Answers the code it stores, so a check can record and return in one statement.
int Fail(int code, std::string text)
{
    LastErrorCode = code;
    LastErrorText = std::move(text);
    return code;
}

} // namespace

int OpenLabelFile(const std::u16string& name, std::u16string& localName, int& openMode, int* version)
{
    LastErrorCode = 0;
    LastErrorText.clear();
    // Taken now because openMode is overwritten with the answer further down.
    const bool nameOnly = openMode == LabelFileLocalNameOnly;
    localName.clear();
    const std::string path = WideToUtf8(name);
    if (path.empty())
        return Fail(LabelFileErrorEmptyName, "No label file was named.");
    if (IsUrlPathString(path.c_str()))
        return Fail(LabelFileErrorAddress, "Label files at an address cannot be opened: " + path);
    // A local file is its own local copy.
    if (name.size() > 259)
        return Fail(LabelFileErrorNameTooLong, "The label file's name is longer than 259 characters: " + path);
    localName = name;
    // Leaves before the disk is touched, so openMode and version keep the caller's values.
    if (nameOnly)
        return 0;
    const std::string native = ToNativePath(path);
    struct stat st {};
    // A folder exists but is no regular file, so it is reported as not found too.
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // The name was already handed out above; a failed open must answer an empty one.
        localName.clear();
        return Fail(LabelFileErrorNotFound, "The label file does not exist: " + path);
    }
    openMode = ::access(native.c_str(), W_OK) == 0 ? LabelFileOpen : LabelFileReadOnly;
    if (version)
        *version = -1;
    return 0;
}

int GetLabelFileLibraryError(std::string& text)
{
    text = LastErrorText;
    return LastErrorCode;
}

bool IsUrlPathString(const char* path)
{
    if (!path)
        return false;
    std::string lower(path);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("http://") != std::string::npos;
}
