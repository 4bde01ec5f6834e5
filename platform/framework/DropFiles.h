// Files dropped on a window that accepts them (DragAcceptFiles): the
// WM_DROPFILES message carries an HDROP, a block with the dropped files'
// paths, the drop point in the window's client co-ordinates and whether the
// point lies in the client area. The receiver reads it and frees it with
// DragFinish; a block nobody freed is freed when the message has been
// handled.
//
// Paths are handed out in the file system's own encoding (what the file
// functions of this system take), or as UTF-16 by the wide forms.
#pragma once

#include "platform/win/types/WinMessages.h"
#include "platform/win/types/WinTypes.h"

#include <string>
#include <vector>

struct HDROP__;
using HDROP = HDROP__*;

// A block for a drop of files at point; the caller owns it until it is
// posted with WM_DROPFILES.
HDROP CreateDropHandle(const std::vector<std::string>& files, POINT point, bool inClient);
// Whether drop is a block that has not been freed.
bool IsDropHandle(HDROP drop);

// Index 0xFFFFFFFF answers the number of files. Otherwise the path of file
// index is copied into buffer (at most size - 1 characters and a
// terminator) and its length answered; with a null buffer the length alone.
// 0 for a bad handle or index.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
UINT DragQueryFileW(HDROP drop, UINT index, char16_t* buffer, UINT size);
// The drop point in client co-ordinates; true when it lies in the client
// area.
bool DragQueryPoint(HDROP drop, POINT* point);
// Frees the block; the handle is invalid afterwards.
void DragFinish(HDROP drop);

// The framework's view of a drop, as handlers of WM_DROPFILES get it.
class TDropInfo {
public:
    explicit TDropInfo(HDROP drop) : Handle(drop) {}

    UINT DragQueryFileCount() const { return ::DragQueryFile(Handle, 0xFFFFFFFFu, nullptr, 0); }
    UINT DragQueryFileNameLen(UINT index) const { return ::DragQueryFile(Handle, index, nullptr, 0); }
    UINT DragQueryFile(UINT index, char* buffer, UINT size) const
    {
        return ::DragQueryFile(Handle, index, buffer, size);
    }
    // The path of file index; empty for a bad index.
    std::string FileName(UINT index) const;
    bool DragQueryPoint(POINT& point) const { return ::DragQueryPoint(Handle, &point); }
    void DragFinish() { ::DragFinish(Handle); }

    operator HDROP() const { return Handle; }

private:
    HDROP Handle;
};
