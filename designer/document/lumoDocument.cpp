#include "designer/document/lumoDocument.h"

#include "designer/document/TLabel.h"
#include "designer/document/lumoDocManager.h"
#include "designer/shell/services/RunLog.h"
#include "platform/win/storage/PropertySet.h"

#include <filesystem>


namespace {

constexpr const char* ContentsStream = "Contents";
constexpr const char* ProgramName = "KavexDesigner";

} // namespace

lumoDocument::lumoDocument(TDocument* parent)
    : TOleDocument(parent), Data(TCommonDocData::TakePendingOrNewLabel(LabelKindLabel))
{
}

lumoDocument::~lumoDocument() = default;

void lumoDocument::ChooseOpenMode()
{
    auto* manager = dynamic_cast<lumoDocManager*>(GetDocManager());
    if (GetDocPath() && manager && manager->IsReadOnlyMode()) {
        SetOpenMode(ofRead | ofTransacted | ofNoCreate);
        ReadOnlyPath = GetDocPath();
        return;
    }
    TOleDocument::ChooseOpenMode();
    // A label is opened from a file that exists; files are made by Commit.
    if (GetDocPath())
        SetOpenMode(GetOpenMode() | ofNoCreate);
}

bool lumoDocument::InitDoc()
{
    LastError.clear();
    if (!TOleDocument::InitDoc()) {
        LastError = GetStorageError();
        RunLog("....Label document \"%s\" not opened: %s\r\n", GetDocPath() ? GetDocPath() : "",
               LastError.c_str());
        return false;
    }
    return true;
}

bool lumoDocument::Open(int mode, const char* path)
{
    LastError.clear();
    if (!TOleDocument::Open(mode, path)) {
        LastError = GetStorageError();
        return false;
    }
    if (!ReadLabel()) {
        RunLog("....Label document \"%s\" not read: %s\r\n", GetDocPath() ? GetDocPath() : "", LastError.c_str());
        return false;
    }
    return true;
}

bool lumoDocument::ReadLabel()
{
    TLabel* label = GetLabel();
    if (!Storage || !label)
        return true;
    if (std::optional<std::vector<uint8_t>> bytes = Storage->Root().ReadStream(ContentsStream)) {
        const std::string record(bytes->begin(), bytes->end());
        if (!DecodeLabelContents(record, LabelContentsKind, *label, LastError))
            return false;
    }
    label->NewLabel = 0;
    label->SetFilePath(GetDocPath() ? GetDocPath() : "");
    return true;
}

bool lumoDocument::WriteLabel()
{
    TLabel* label = GetLabel();
    if (!label) {
        LastError = "The document holds no label.";
        return false;
    }
    TStorage& root = Storage->Root();
    TPropertyList summary = {
        {PIDSI_TITLE, TPropVariant::LPSTR(GetTitle())},
        {PIDSI_APPNAME, TPropVariant::LPSTR(ProgramName)},
    };
    std::string error;
    if (!WritePropertySet(root, FMTID_SummaryInformation, summary, &error)) {
        LastError = error;
        return false;
    }
    const std::string record = EncodeLabelContents(*label, LabelContentsKind);
    if (!root.WriteStream(ContentsStream, record.data(), record.size())) {
        LastError = root.LastError();
        return false;
    }
    return true;
}

bool lumoDocument::Commit(bool force)
{
    LastError.clear();
    const char* path = GetDocPath();
    if (!path) {
        LastError = "The label has no file name.";
        return false;
    }
    if (IsReadOnly()) {
        LastError = "The label was opened read-only.";
        return false;
    }
    // The storage of the path to write: made for a new label, moved along
    // (content and all) when the label took another path.
    std::string error;
    if (!Storage) {
        Storage = TCompoundFile::Create(path, &error);
    } else if (Storage->Path() != path && !Storage->SetPath(path, &error)) {
        LastError = error;
        return false;
    }
    if (!Storage) {
        LastError = error;
        return false;
    }
    if (!Storage->IsWritable()) {
        LastError = "The label file is open for reading only.";
        return false;
    }
    if (!WriteLabel())
        return false;
    if (!TOleDocument::Commit(force)) {
        LastError = GetStorageError();
        return false;
    }
    if (TLabel* label = GetLabel())
        label->SetFilePath(path);
    return true;
}

bool lumoDocument::CanClose()
{
    // A label opened read-only is never saved, so closing asks nothing.
    if (IsReadOnly()) {
        for (TDocument* child : GetChildren())
            if (!child->CanClose())
                return false;
        return true;
    }
    return TOleDocument::CanClose();
}

bool lumoDocument::IsReadOnly() const
{
    const char* path = GetDocPath();
    return !ReadOnlyPath.empty() && path && ReadOnlyPath == path;
}

bool lumoDocument::SetDocPath(const char* path)
{
    if (TLabel* label = GetLabel())
        label->SetFilePath(path ? path : "");
    return TOleDocument::SetDocPath(path);
}

void lumoDocument::SetSourcePath(const char* name)
{
    std::string source = name ? name : "";
    SourcePath = source.substr(0, source.find('?'));
}
