// Splitting and rebuilding of file paths in fixed fields.
#include "components/lgood/FileSpec.h"

#include <cstring>
#include <string>

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Copies at most size - 1 bytes of text and terminates the field; a cut
// falls before a character, never inside its UTF-8 sequence.
void CopyCut(char* field, size_t size, const char* text, size_t length)
{
    if (length > size - 1) {
        length = size - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(field, text, length);
    field[length] = '\0';
}

// The separator a folder added by a rebuild ends with: the last one the
// folder already uses, else a backslash after a drive and a slash otherwise.
char SeparatorFor(const char* dir, const char* drive)
{
    for (size_t i = std::strlen(dir); i > 0; --i)
        if (IsSeparator(dir[i - 1]))
            return dir[i - 1];
    return drive[0] ? '\\' : '/';
}

} // namespace

FileSpec::FileSpec()
{
    path(nullptr);
}

FileSpec::FileSpec(const char* fullPath)
{
    path(fullPath);
}

const char* FileSpec::path(const char* fullPath)
{
    const char* text = fullPath ? fullPath : "";
    CopyCut(FullPath, sizeof FullPath, text, std::strlen(text));

    const char* p = FullPath;
    const size_t total = std::strlen(p);

    // Drive letter.
    size_t pos = 0;
    if (total >= 2 && IsDriveLetter(p[0]) && p[1] == ':')
        pos = 2;
    CopyCut(Drive, sizeof Drive, p, pos);

    // Folder: up to and including the last separator.
    size_t dirEnd = pos;
    for (size_t i = pos; i < total; ++i)
        if (IsSeparator(p[i]))
            dirEnd = i + 1;
    CopyCut(Dir, sizeof Dir, p + pos, dirEnd - pos);

    // Name and extension: the rest, cut at its last dot. A rest of dots only
    // ("." and "..") names a folder and has no extension.
    const char* rest = p + dirEnd;
    const size_t restLength = total - dirEnd;
    size_t nameLength = restLength;
    if (std::strspn(rest, ".") != restLength) {
        const char* dot = std::strrchr(rest, '.');
        if (dot)
            nameLength = size_t(dot - rest);
    }
    CopyCut(Name, sizeof Name, rest, nameLength);
    CopyCut(Ext, sizeof Ext, rest + nameLength, restLength - nameLength);
    return FullPath;
}

const char* FileSpec::file(const char* name)
{
    return Rebuild(Drive, Dir, name ? name : "", Ext);
}

const char* FileSpec::ext(const char* extension)
{
    std::string e = extension ? extension : "";
    if (!e.empty() && e[0] != '.')
        e.insert(e.begin(), '.');
    return Rebuild(Drive, Dir, Name, e.c_str());
}

const char* FileSpec::fileext(const char* nameAndExtension)
{
    return Rebuild(Drive, Dir, nameAndExtension ? nameAndExtension : "", "");
}

const char* FileSpec::Rebuild(const char* drive, const char* dir, const char* name, const char* extension)
{
    // The parts may be this object's own fields: join them in a separate
    // buffer before the fields are overwritten.
    std::string joined = drive;
    joined += dir;
    if (dir[0] && !IsSeparator(joined.back()))
        joined += SeparatorFor(dir, drive);
    joined += name;
    joined += extension;
    return path(joined.c_str());
}
