// File open and save dialogs.
//
// The data (TOpenSaveDialog::TData) holds the flags (OFN_...), the filter
// as pairs of "name|mask|" ("Labels (*.lbl)|*.lbl|All files|*.*|"; several
// masks of one name are separated by ';'), the filter index (counting from
// 1), the initial folder, the default extension and the file name buffer of
// MaxPath bytes, 4096 unless given (the name shown first; the name chosen
// afterwards). With OFN_ALLOWMULTISELECT and more than one file chosen, the
// buffer holds the folder, a zero, each name followed by a zero, and a final
// zero. File
// names and the initial folder are UTF-8, as the file system has them; the
// title and the filter are ANSI texts of the program.
//
// Execute answers IDOK or IDCANCEL (see TCommonDialogs.h for runs without a
// display). A name that does not fit in the buffer gives IDCANCEL with
// Error set to FNERR_BUFFERTOOSMALL.
#pragma once

#include "platform/framework/TCommonDialogs.h"

#include <QStringList>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QFileDialog;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

class TOpenSaveDialog : public TCommonDialog {
public:
    class TData {
    public:
        // filter: "name|mask|..." (null for none).
        TData(DWORD flags = 0, const char* filter = nullptr, const char* customFilter = nullptr,
              const char* initialDir = nullptr, const char* defExt = nullptr, int maxPath = 0, int filterIndex = 0);
        TData(const TData& other);
        TData& operator=(const TData& other);

        DWORD Flags;
        DWORD Error = 0;
        int FilterIndex;
        int MaxPath;
        // The file name buffer (MaxPath bytes).
        char* FileName;

        void SetFilter(const char* filter);
        const std::string& GetFilter() const { return Filter; }
        // The filter's (name, mask) pairs; an unpaired name at the end is
        // dropped.
        const std::vector<std::pair<std::string, std::string>>& GetFilters() const { return Filters; }
        void SetInitialDir(const char* dir) { InitialDir = dir ? dir : ""; }
        const std::string& GetInitialDir() const { return InitialDir; }
        void SetDefExt(const char* ext) { DefExt = ext ? ext : ""; }
        const std::string& GetDefExt() const { return DefExt; }
        std::string CustomFilter;

        // Stores a name in the buffer; false (and the buffer left alone)
        // when it does not fit.
        bool SetFileName(const std::string& name);
        // Stores several names of one folder (one name: its full path).
        bool SetFileNames(const std::string& folder, const std::vector<std::string>& names);
        // The full paths of the names chosen.
        std::vector<std::string> GetFileNames() const;

        // The masks of the filter at index (1-based) as separate patterns.
        std::vector<std::string> GetMasks(int index) const;
        // Appends the default extension to a name that has none.
        std::string WithDefExt(const std::string& name) const;

    private:
        std::string Filter;
        std::vector<std::pair<std::string, std::string>> Filters;
        std::string InitialDir;
        std::string DefExt;
        std::vector<char> Buffer;
    };

    TOpenSaveDialog(TWindow* parent, TData& data, const char* title = nullptr, bool save = false);
    TData& GetData() { return Data; }
    bool IsSave() const { return Save; }

    // The Qt name filters of a data's filter ("Labels (*.lbl *.lbx)").
    static QStringList QtFilters(const TData& data);
    // The dialog Execute shows, made from the data: title, filters, folder,
    // file name, the extra widget and the file list's columns fitted.
    std::unique_ptr<QFileDialog> MakeDialog();
    // What the user chose in an accepted dialog of MakeDialog goes into the
    // data (names, with the default extension where none was typed, and the
    // filter index): IDOK, or IDCANCEL when nothing was chosen or the names
    // do not fit.
    int TakeChoice(const QFileDialog& dialog);

protected:
    int DoExecute() override;
    // A dialog with a preview adds its widget beside the file list and
    // learns each file the user points at.
    virtual QWidget* CreateExtraWidget(QWidget* parent);
    virtual void FileSelectionChanged(const std::string& path);

    TData& Data;
    bool Save;
};

class TFileOpenDialog : public TOpenSaveDialog {
public:
    TFileOpenDialog(TWindow* parent, TData& data, const char* title = nullptr)
        : TOpenSaveDialog(parent, data, title, false)
    {
    }
};

class TFileSaveDialog : public TOpenSaveDialog {
public:
    TFileSaveDialog(TWindow* parent, TData& data, const char* title = nullptr)
        : TOpenSaveDialog(parent, data, title, true)
    {
    }
};
