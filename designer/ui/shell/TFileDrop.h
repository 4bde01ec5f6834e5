// Files to open that come from outside: dragged from the desktop onto the
// main window, or named on the command line. OpenDroppedFiles activates the
// window of a document that is already open, or opens the file through the
// label-file library and the document template that matches its name.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TApplication;
class TDocument;
class TDropInfo;

// One file to open.
class TFileDrop {
public:
    // Copies name; point is where the file was dropped, in client
    // co-ordinates of the drop target; inClient whether it lies in the
    // client area.
    TFileDrop(const char* name, const POINT& point, bool inClient);

    const char* Name() const { return name_.c_str(); }
    const POINT& Point() const { return point_; }
    int InClient() const { return inClient_; }

private:
    std::string name_;
    POINT point_;
    int inClient_;
};

// The files of one drop; entries are visited in the order they were added.
class TFileDropList {
public:
    TFileDropList() { entries_.reserve(29); }
    void Add(std::unique_ptr<TFileDrop> drop) { entries_.push_back(std::move(drop)); }
    void Add(const char* name, const POINT& point, bool inClient)
    {
        entries_.push_back(std::make_unique<TFileDrop>(name, point, inClient));
    }
    size_t Count() const { return entries_.size(); }
    const TFileDrop& operator[](size_t i) const { return *entries_[i]; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<std::unique_ptr<TFileDrop>> entries_;
};

// What opening a file needs of the label-file library, the designer's
// document classes and its recent-file list. Empty entries take the plain
// path: the file is opened where it is (mode 0), no read-only switch, no
// source path, no recent-file entry; messages go through ShowMessageById.
struct TDroppedFileServices {
    // Opens name (UTF-8, as the file system takes it); answers 0 and the
    // local file's name in localName, the open mode in openMode (1:
    // read-only) and the label's version in version; non-zero on failure.
    std::function<int(const std::string& name, std::string& localName, int& openMode, int& version)> OpenLabelFile;
    // The library's text for its last failure (UTF-8).
    std::function<std::string()> LastErrorText;
    // Reads and sets the document manager's read-only-open setting.
    std::function<bool()> GetReadOnlyOpen;
    std::function<void(bool)> SetReadOnlyOpen;
    // Moves path to the top of the recent-file list.
    std::function<void(const char* path)> AddRecentFile;
    // Shows message number with its parameter text (UTF-8; null owner).
    std::function<void(int number, const char* parameter)> ShowMessage;
};

// The services in use; the designer fills them as its parts start.
TDroppedFileServices& DroppedFileServices();

// Message shown when a file cannot be opened.
constexpr int MessageCannotOpenDroppedFile = 180123;

// Opens the files of list in order: a file already open in app's document
// manager has its child frame activated; a file matched by no template is
// skipped; the first file that cannot be opened is reported (its name as
// "LabelName=" + name, the library's error text in the error details) and
// ends the run.
void OpenDroppedFiles(TApplication& app, const TFileDropList& list);

// The handler of dropped files: reads every file of drop with its point,
// opens them and releases drop.
void EvDropFiles(TApplication& app, TDropInfo drop);
