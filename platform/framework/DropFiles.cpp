/*
 * Holds dropped files in heap blocks and answers queries about them through handles.
 * CreateDropHandle enters each block in a set of live handles, each query looks its handle up
 * there before reading, and DragFinish takes it out and frees it. A null, unknown or finished
 * handle therefore yields 0 or false without being dereferenced.
 */
#include "platform/framework/DropFiles.h"

#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

struct HDROP__ {
    std::vector<std::string> files;
    POINT point;
    bool inClient = false;
};

namespace {

// Blocks alive; a handle is used only when it is one of them.
std::unordered_set<HDROP>& LiveDrops()
{
    static std::unordered_set<HDROP> live;
    return live;
}

const HDROP__* Checked(HDROP drop)
{
    return drop && LiveDrops().count(drop) ? drop : nullptr;
}

// The size counts the terminator: "abcdef" into a buffer of 4 gives "abc" and answers 3. A null
// buffer is tested before the size, so length queries may pass 0.
template <class Char>
UINT CopyOut(const std::basic_string<Char>& text, Char* buffer, UINT size)
{
    if (!buffer)
        return UINT(text.size());
    if (size == 0)
        return 0;
    const size_t n = std::min<size_t>(text.size(), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = Char(0);
    return UINT(n);
}

} // namespace

HDROP CreateDropHandle(const std::vector<std::string>& files, POINT point, bool inClient)
{
    auto* drop = new HDROP__{files, point, inClient};
    LiveDrops().insert(drop);
    return drop;
}

bool IsDropHandle(HDROP drop)
{
    return Checked(drop) != nullptr;
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size)
{
    const HDROP__* d = Checked(drop);
    if (!d)
        return 0;
    if (index == 0xFFFFFFFFu)
        return UINT(d->files.size());
    if (index >= d->files.size())
        return 0;
    return CopyOut(d->files[index], buffer, size);
}

UINT DragQueryFileW(HDROP drop, UINT index, char16_t* buffer, UINT size)
{
    const HDROP__* d = Checked(drop);
    if (!d)
        return 0;
    if (index == 0xFFFFFFFFu)
        return UINT(d->files.size());
    if (index >= d->files.size())
        return 0;
    return CopyOut(Utf8ToWide(d->files[index]), buffer, size);
}

bool DragQueryPoint(HDROP drop, POINT* point)
{
    const HDROP__* d = Checked(drop);
    if (!d)
        return false;
    if (point)
        *point = d->point;
    return d->inClient;
}

void DragFinish(HDROP drop)
{
    if (!Checked(drop))
        return;
    // The handle leaves the set before the block is freed, so a second DragFinish finds nothing to
    // do.
    LiveDrops().erase(drop);
    delete drop;
}

std::string TDropInfo::FileName(UINT index) const
{
    const UINT length = DragQueryFileNameLen(index);
    if (length == 0)
        return std::string();
    // One extra character makes room for the terminator that CopyOut writes; the resize then cuts
    // it off again.
    std::string name(length + 1, '\0');
    name.resize(::DragQueryFile(Handle, index, name.data(), length + 1));
    return name;
}
