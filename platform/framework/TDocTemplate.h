// Document templates: one kind of file (description, filter, folder,
// default extension, flags) bound to a document class and a view class.
// The document manager lists its templates, matches files against their
// filters and creates documents and views through them.
//
// The flag word holds the file dialog's own flags in its low bits (read
// only, hide read-only box, multiple selection ...) and the template's and
// creation flags in its high bits.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <string>
#include <type_traits>

class TDocManager;
class TDocument;
class TView;
class TWindow;

enum TDocTemplateFlag : DWORD {
    // File dialog flags.
    dtReadOnly = 0x00000001,         // the read-only box is ticked
    dtOverwritePrompt = 0x00000002,  // ask before a file is replaced
    dtHideReadOnly = 0x00000004,     // no read-only box
    dtNoChangeDir = 0x00000008,
    dtAllowMultiSelect = 0x00000200,
    dtPathMustExist = 0x00000800,
    dtFileMustExist = 0x00001000,
    dtCreatePrompt = 0x00002000,
    dtNoReadOnly = 0x00008000,       // never open the file read-only
    // Template flags.
    dtSelected = 0x01000000,         // proposed first in the open dialog
    dtHidden = 0x02000000,           // not matched and not offered in dialogs
    dtUpdateDir = 0x04000000,        // the folder follows the one chosen in a dialog
    dtSingleView = 0x08000000,       // one view per document at most
    dtAutoDelete = 0x10000000,       // the document is closed and deleted with its last view
    dtNoAutoView = 0x20000000,       // creation: make no view
    dtAutoOpen = 0x40000000,         // new documents are opened (Open) as well
    dtNewDoc = 0x80000000,           // creation: a new, empty document
};

class TDocTemplate {
public:
    // Texts are narrow, in the ANSI code page; filter patterns are separated
    // by ';' ("*.lbl;*.lab"); null texts are empty.
    TDocTemplate(const char* description, const char* filter, const char* directory, const char* defaultExt,
                 DWORD flags);
    virtual ~TDocTemplate();
    TDocTemplate(const TDocTemplate&) = delete;
    TDocTemplate& operator=(const TDocTemplate&) = delete;

    // ------------------------------------------------------------ factory
    virtual TDocument* ConstructDoc(TDocument* parent = nullptr) = 0;
    virtual TView* ConstructView(TDocument& doc) = 0;
    // The document (view) when it is of this template's class, else null.
    virtual TDocument* IsMyKindOfDoc(TDocument& doc) = 0;
    virtual TView* IsMyKindOfView(TView& view) = 0;
    virtual const char* GetViewName() = 0;

    // Through the document manager: a document of this template for path
    // (see TDocManager::CreateDoc), and a view of doc.
    TDocument* CreateDoc(const char* path, DWORD flags = 0, const char* source = nullptr);
    TView* CreateView(TDocument& doc, DWORD flags = 0);

    // ------------------------------------------------------------ description
    const char* GetDescription() const { return Description.c_str(); }
    const char* GetFileFilter() const { return Filter.c_str(); }
    void SetFileFilter(const char* filter) { Filter = filter ? filter : ""; }
    const char* GetDirectory() const { return Directory.c_str(); }
    void SetDirectory(const char* directory) { Directory = directory ? directory : ""; }
    const char* GetDefaultExt() const { return DefaultExt.c_str(); }
    void SetDefaultExt(const char* ext) { DefaultExt = ext ? ext : ""; }

    DWORD GetFlags() const { return Flags; }
    void SetFlags(DWORD flags) { Flags = flags; }
    void SetFlag(DWORD flag) { Flags |= flag; }
    void ClearFlag(DWORD flag) { Flags &= ~flag; }
    bool IsFlagSet(DWORD flag) const { return (Flags & flag) != 0; }
    bool IsVisible() const { return !IsFlagSet(dtHidden); }

    // Whether the file name of path matches one of the filter's patterns
    // ('*' any run of characters, '?' one character; letters compare
    // without regard to case).
    bool MatchesFilter(const char* path) const;

    TDocManager* GetDocManager() const { return DocManager; }
    void SetDocManager(TDocManager* manager) { DocManager = manager; }

private:
    std::string Description;
    std::string Filter;
    std::string Directory;
    std::string DefaultExt;
    DWORD Flags;
    TDocManager* DocManager = nullptr;
};

// Wildcard match of text against pattern ('*', '?', case-insensitive).
bool DocFilterMatch(const std::string& text, const std::string& pattern);

// A template for the document class D and the view class V. V is made
// from (D&) or, when it has no such constructor, from (D&, TWindow*) with
// no parent.
template <class D, class V>
class TDocTemplateT : public TDocTemplate {
public:
    TDocTemplateT(const char* description, const char* filter, const char* directory, const char* defaultExt,
                  DWORD flags)
        : TDocTemplate(description, filter, directory, defaultExt, flags)
    {
    }

    D* ConstructDoc(TDocument* parent = nullptr) override { return new D(parent); }
    V* ConstructView(TDocument& doc) override
    {
        D* d = dynamic_cast<D*>(&doc);
        if (!d)
            return nullptr;
        if constexpr (std::is_constructible_v<V, D&>)
            return new V(*d);
        else
            return new V(*d, static_cast<TWindow*>(nullptr));
    }
    D* IsMyKindOfDoc(TDocument& doc) override { return dynamic_cast<D*>(&doc); }
    V* IsMyKindOfView(TView& view) override { return dynamic_cast<V*>(&view); }
    const char* GetViewName() override { return ViewName; }

    // The name that GetViewName answers (the view class's name by default).
    const char* ViewName = "View";
};
