/*
 * Runs Qt's file dialog on a Windows-style data block of flags, a filter string and a fixed-size
 * name buffer. TData splits the filter into name and mask pairs and packs chosen names into the
 * buffer or out of it. DoExecute has MakeDialog set up the dialog from Data, runs it, and lets
 * TakeChoice write the filter and names back. Filter indexes count from 1 throughout. Titles,
 * filters and the default extension are converted from the ANSI code page, paths from UTF-8.
 */
#include "platform/framework/TOpenSaveDialog.h"

#include "platform/util/FileDialogColumns.h"
#include "platform/win/codepage/CodePage.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLayout>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Room for the longest path the file system takes (PATH_MAX): a name in
// any script takes up to four bytes a character.
constexpr int DefaultMaxPath = 4096;

// "*.cpp; *.h" gives "*.cpp" and "*.h". Spaces around a mask and empty pieces are dropped, so
// "*.txt;" gives one mask.
std::vector<std::string> SplitMasks(const std::string& masks)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= masks.size()) {
        // find answers npos when no semicolon is left; the smaller value is then the end of the
        // text.
        const size_t end = std::min(masks.find(';', start), masks.size());
        std::string mask = masks.substr(start, end - start);
        mask.erase(0, mask.find_first_not_of(' '));
        // For a piece of nothing but spaces the line above has already emptied it; npos + 1 is
        // then 0 and the erase does nothing.
        mask.erase(mask.find_last_not_of(' ') + 1);
        if (!mask.empty())
            out.push_back(mask);
        start = end + 1;
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- TData

TOpenSaveDialog::TData::TData(DWORD flags, const char* filter, const char* customFilter, const char* initialDir,
                              const char* defExt, int maxPath, int filterIndex)
    : Flags(flags), FilterIndex(filterIndex), MaxPath(maxPath > 0 ? maxPath : DefaultMaxPath),
      CustomFilter(customFilter ? customFilter : "")
{
    // MaxPath counts the terminator, so the longest name is MaxPath - 1 bytes. FileName points
    // into Buffer and must be set again whenever Buffer is replaced.
    Buffer.assign(size_t(MaxPath), '\0');
    FileName = Buffer.data();
    SetFilter(filter);
    SetInitialDir(initialDir);
    SetDefExt(defExt);
}

TOpenSaveDialog::TData::TData(const TData& other)
    : Flags(other.Flags), Error(other.Error), FilterIndex(other.FilterIndex), MaxPath(other.MaxPath),
      CustomFilter(other.CustomFilter), Filter(other.Filter), Filters(other.Filters), InitialDir(other.InitialDir),
      DefExt(other.DefExt), Buffer(other.Buffer)
{
    // Points at this object's own buffer. A member by member copy would leave it pointing into
    // other's, to dangle once that is gone.
    FileName = Buffer.data();
}

TOpenSaveDialog::TData& TOpenSaveDialog::TData::operator=(const TData& other)
{
    if (this != &other) {
        Flags = other.Flags;
        Error = other.Error;
        FilterIndex = other.FilterIndex;
        MaxPath = other.MaxPath;
        CustomFilter = other.CustomFilter;
        Filter = other.Filter;
        Filters = other.Filters;
        InitialDir = other.InitialDir;
        DefExt = other.DefExt;
        Buffer = other.Buffer;
        // The assignment may have given Buffer new memory, so the pointer is taken afresh.
        FileName = Buffer.data();
    }
    return *this;
}

void TOpenSaveDialog::TData::SetFilter(const char* filter)
{
    Filter = filter ? filter : "";
    Filters.clear();
    // "name|mask|name|mask|": fields between bars, taken two by two.
    std::vector<std::string> fields;
    size_t start = 0;
    // "Text|*.txt|All|*.*|" gives four fields: the closing bar leaves start at the end and adds
    // none. An empty field between two bars is kept. A last name without a mask is left out by the
    // pairing loop below.
    while (start < Filter.size()) {
        const size_t bar = Filter.find('|', start);
        const size_t end = bar == std::string::npos ? Filter.size() : bar;
        fields.push_back(Filter.substr(start, end - start));
        start = end + 1;
    }
    // A pair with an empty mask keeps its place so that filter indexes
    // count as the caller counts them; it matches no file.
    for (size_t i = 0; i + 1 < fields.size(); i += 2)
        Filters.emplace_back(fields[i], fields[i + 1]);
}

std::vector<std::string> TOpenSaveDialog::TData::GetMasks(int index) const
{
    // Index 1 is the first filter; 0 or an index past the last gives no masks.
    if (index < 1 || index > int(Filters.size()))
        return {};
    return SplitMasks(Filters[size_t(index - 1)].second);
}

bool TOpenSaveDialog::TData::SetFileName(const std::string& name)
{
    // The extra byte is the terminator. A refused name leaves the old contents untouched.
    if (name.size() + 1 > Buffer.size())
        return false;
    // The whole buffer is cleared, not just one terminator written: GetFileNames reads on past the
    // first string under OFN_ALLOWMULTISELECT and would take remains of an earlier list for names.
    std::fill(Buffer.begin(), Buffer.end(), '\0');
    std::memcpy(Buffer.data(), name.data(), name.size());
    return true;
}

bool TOpenSaveDialog::TData::SetFileNames(const std::string& folder, const std::vector<std::string>& names)
{
    if (names.empty())
        return SetFileName(std::string());
    // A single name is stored as one full path, not as folder and name, which is how GetFileNames
    // tells the two forms apart.
    if (names.size() == 1) {
        std::string path = folder;
        if (!path.empty() && path.back() != '/')
            path += '/';
        return SetFileName(path + names.front());
    }
    // folder \0 name \0 name \0 \0
    size_t need = folder.size() + 1 + 1;
    for (const auto& n : names)
        need += n.size() + 1;
    // Folder "/a" with names "x" and "yy" needs 2 + 1 + 1 for the folder, its terminator and the
    // closing one, then 2 and 3 for the names: 9 bytes.
    if (need > Buffer.size())
        return false;
    // The zeros written here serve as all the terminators; the copies below just step over one
    // byte after each string.
    std::fill(Buffer.begin(), Buffer.end(), '\0');
    size_t at = 0;
    std::memcpy(Buffer.data(), folder.data(), folder.size());
    at = folder.size() + 1;
    for (const auto& n : names) {
        std::memcpy(Buffer.data() + at, n.data(), n.size());
        at += n.size() + 1;
    }
    return true;
}

std::vector<std::string> TOpenSaveDialog::TData::GetFileNames() const
{
    std::vector<std::string> parts;
    size_t at = 0;
    // An empty string, that is the second of two zeros, ends the list; so does the end of the
    // buffer.
    while (at < Buffer.size() && Buffer[at] != '\0') {
        const size_t len = strnlen(Buffer.data() + at, Buffer.size() - at);
        parts.emplace_back(Buffer.data() + at, len);
        at += len + 1;
        // Without multiple selection the buffer holds one path, and what follows it is not read.
        if (!(Flags & OFN_ALLOWMULTISELECT))
            break;
    }
    // One string is already a full path. With more, the first is the folder: "/a", "x", "yy" gives
    // "/a/x" and "/a/yy".
    if (parts.size() <= 1)
        return parts;
    std::vector<std::string> paths;
    std::string folder = parts.front();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    for (size_t i = 1; i < parts.size(); ++i)
        paths.push_back(folder + parts[i]);
    return paths;
}

std::string TOpenSaveDialog::TData::WithDefExt(const std::string& name) const
{
    if (DefExt.empty() || name.empty())
        return name;
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    // A dot counts just when it comes after the last slash: with the extension txt, "/v1.2/report"
    // becomes "/v1.2/report.txt". A name ending in a dot counts as having an extension and is left
    // alone.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return name;
    return name + "." + DefExt;
}

// ---------------------------------------------------------------- TOpenSaveDialog

TOpenSaveDialog::TOpenSaveDialog(TWindow* parent, TData& data, const char* title, bool save)
    : TCommonDialog(parent, title), Data(data), Save(save)
{
}

namespace {

// A filter's name without the masks it already shows at its end
// ("Print file (*.prn)" for the mask *.prn gives "Print file"): the dialog
// adds them once, in the form it reads them.
QString NameWithoutItsMasks(const QString& name, const QStringList& masks)
{
    const QString trimmed = name.trimmed();
    const qsizetype open = trimmed.lastIndexOf(QLatin1Char('('));
    if (masks.isEmpty() || open < 0 || !trimmed.endsWith(QLatin1Char(')')))
        return name;
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    // Takes the text between the last opening bracket and the closing one; the 2 stands for the
    // two brackets.
    const QStringList shown =
        trimmed.mid(open + 1, trimmed.size() - open - 2).split(separators, Qt::SkipEmptyParts);
    // The lists must agree in full and in order. "Pictures (*.bmp;*.png)" with those two masks
    // becomes "Pictures", but "Text (old)" keeps its bracket.
    if (shown != masks)
        return name;
    return trimmed.left(open).trimmed();
}

} // namespace

// Gives one text for each filter pair in the same order, so list index + 1 is the FilterIndex.
// MakeDialog and TakeChoice both call it and must get equal texts, since the chosen filter is
// found again by comparing them.
QStringList TOpenSaveDialog::QtFilters(const TData& data)
{
    QStringList filters;
    for (size_t i = 0; i < data.GetFilters().size(); ++i) {
        QStringList masks;
        for (const std::string& m : data.GetMasks(int(i) + 1))
            masks << AnsiToQString(m);
        filters << NameWithoutItsMasks(AnsiToQString(data.GetFilters()[i].first), masks) + QStringLiteral(" (") +
                       masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

// With null, MakeDialog adds no widget and does not connect FileSelectionChanged either.
QWidget* TOpenSaveDialog::CreateExtraWidget(QWidget*)
{
    return nullptr;
}

void TOpenSaveDialog::FileSelectionChanged(const std::string&) {}

namespace {

// File names and folders are UTF-8, as the file system has them; titles
// and filters are the program's own texts in the ANSI code page.
QString Utf8ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

std::unique_ptr<QFileDialog> TOpenSaveDialog::MakeDialog()
{
    auto owned = std::make_unique<QFileDialog>(OwnerWidget(), AnsiToQString(Title));
    QFileDialog& dialog = *owned;
    // The extra widget is placed in the dialog's own grid layout, which a native dialog does not
    // offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving ignores the multiple selection and must-exist flags, as the name may be new. When
    // opening, multiple selection is tested before OFN_FILEMUSTEXIST and already asks for existing
    // files.
    if (Save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (Data.Flags & OFN_ALLOWMULTISELECT)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode((Data.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The Qt option has the opposite sense of the flag, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(Data.Flags & OFN_OVERWRITEPROMPT));
    if (!Data.GetDefExt().empty())
        dialog.setDefaultSuffix(AnsiToQString(Data.GetDefExt()));
    const QStringList filters = QtFilters(Data);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex comes from the caller and may be out of range: with three filters 0 becomes
        // 1 and 9 becomes 3.
        const int index = std::clamp(Data.FilterIndex, 1, int(filters.size()));
        dialog.selectNameFilter(filters[index - 1]);
    }
    // Reads up to the first zero, so after a multiple choice this is just the folder.
    const std::string current(Data.FileName, strnlen(Data.FileName, size_t(Data.MaxPath)));
    // Set before selectFile, because a current name with a full path moves the dialog to its own
    // folder and should win.
    if (!Data.GetInitialDir().empty())
        dialog.setDirectory(Utf8ToQString(Data.GetInitialDir()));
    if (!current.empty())
        dialog.selectFile(Utf8ToQString(current));
    if (QWidget* extra = CreateExtraWidget(&dialog)) {
        // Columns count from 0, so columnCount() is a new column at the right; the widget spans
        // all the rows there.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(extra, 0, grid->columnCount(), grid->rowCount(), 1);
        QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog,
                         [this](const QString& path) { FileSelectionChanged(path.toStdString()); });
    }
    FitFileDialogColumns(dialog);
    return owned;
}

int TOpenSaveDialog::DoExecute()
{
    // Cancelling and a buffer too small both return IDCANCEL, so Error must start at 0 for the
    // caller to tell them apart.
    Data.Error = 0;
    const std::unique_ptr<QFileDialog> owned = MakeDialog();
    if (owned->exec() != QDialog::Accepted)
        return IDCANCEL;
    return TakeChoice(*owned);
}

int TOpenSaveDialog::TakeChoice(const QFileDialog& dialog)
{
    Data.Error = 0;
    const QStringList filters = QtFilters(Data);
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return IDCANCEL;
    const int index = int(filters.indexOf(dialog.selectedNameFilter()));
    // An unknown filter text leaves FilterIndex alone. The index is stored even if the names turn
    // out not to fit.
    if (index >= 0)
        Data.FilterIndex = index + 1;
    bool fits;
    if (chosen.size() == 1) {
        // The default extension is added for a single name; names of a multiple choice are stored
        // as they are.
        fits = Data.SetFileName(Data.WithDefExt(chosen.front().toStdString()));
    } else {
        // The buffer format has room for one folder, so the first file's folder stands for the
        // whole choice.
        const std::string folder = QFileInfo(chosen.front()).absolutePath().toStdString();
        std::vector<std::string> names;
        for (const QString& path : chosen)
            names.push_back(QFileInfo(path).fileName().toStdString());
        fits = Data.SetFileNames(folder, names);
    }
    if (!fits) {
        // The setters refuse before writing, so the buffer still holds what it held before the
        // dialog.
        Data.Error = FNERR_BUFFERTOOSMALL;
        return IDCANCEL;
    }
    return IDOK;
}
