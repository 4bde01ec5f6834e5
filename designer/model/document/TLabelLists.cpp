// The variable, function and object lists of a label in every form of the
// label stream: binary (counts and records, some lists in numbered
// sub-streams), text (one section per record), XML (variables and
// functions, no counts) and clipboard (binary, each object record preceded
// by the object's id). Every stream holds them in the order variables,
// functions, objects: functions and objects name their variables by id.
#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "designer/model/document/GroupList.h"
#include "designer/model/document/LabelStream.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/document/VariableStateFile.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TOleObject.h"
#include "designer/model/objects/TParagraph.h"
#include "designer/model/objects/TRTFText.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDocument.h"

#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <optional>
#include <cstdio>
#include <functional>
#include <memory>

bool OpenErrorReported = false;

namespace {

constexpr int ParagraphStream = 1;
constexpr int RichTextStream = 11;

std::string SectionName(const char* format, int n)
{
    char text[48];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// The section stream of the text form outside clipboard mode, else null.
std::unique_ptr<TProfileIO> SectionStream(TLabel& label, TIO& io, bool clipboard)
{
    auto* profile = clipboard ? nullptr : dynamic_cast<TProfileIO*>(&io);
    if (!profile || !label.UsesProfileForm())
        return nullptr;
    return std::make_unique<TProfileIO>(*profile);
}

// The stream a record goes through: its own section in the text form.
TIO& RecordStream(TIO& io, TProfileIO* sections, const char* format, const char* prefix, int n)
{
    if (!sections)
        return io;
    sections->SetSection(SectionName(format, n).c_str(), prefix);
    return *sections;
}

void ShowLabelMessage(TLabel& label, int number, const char* detail = nullptr)
{
    label.LastStreamMessage = number;
    try {
        ShowMessageById(nullptr, number, nullptr, detail);
    } catch (const std::exception&) {
        ExtLumoError().Clear();
    }
}

struct VarListKind {
    const char* section;
    const char* prefix;
    std::function<bool(const TVar&)> holds;
    std::function<TVar*(TLabel*)> make;
};

const std::vector<VarListKind>& VarLists()
{
    static const std::vector<VarListKind> lists = {
        {"PROMPTVAR%d", "promptv", [](const TVar& v) { return v.InputType == VarPrompted && !v.bDisabled; },
         [](TLabel* l) -> TVar* { return new TPromptVar(l); }},
        {"CLOCKVAR%d", "variable",
         [](const TVar& v) { return v.InputType == VarClock || v.InputType == VarPrinterClock; },
         [](TLabel* l) -> TVar* { return new TClockVar(l); }},
        {"VARIABLE%d", "variable",
         [](const TVar& v) { return v.InputType == VarFunctionOutput || v.InputType == VarRichText; },
         [](TLabel* l) { return new TVar(l); }},
        {"DBVARIABLE%d", "variable", [](const TVar& v) { return v.InputType == VarDatabase; },
         [](TLabel* l) { return new TVar(l); }},
    };
    return lists;
}

// The short name of a long name: itself up to 12 characters, else its
// first characters and "~n", the first such name no variable of the list
// has.
void AssignShortNames(const TVars& list)
{
    for (TVar* var : list) {
        if (var->LongName.size() <= 12) {
            std::snprintf(var->Name, sizeof var->Name, "%s", var->LongName.c_str());
            continue;
        }
        for (int n = 1; n < 1000000; ++n) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "~%d", n);
            const std::string candidate = var->LongName.substr(0, 12 - std::strlen(suffix)) + suffix;
            if (!FindVarByShortName(list, candidate, -1)) {
                std::snprintf(var->Name, sizeof var->Name, "%s", candidate.c_str());
                break;
            }
        }
    }
}

// Object lists: which types each holds and the class that reads them.
enum class ObjectList { Shapes, Texts, Paragraphs, RichTexts, Ole, Pictures, Barcodes };

bool ListHolds(ObjectList list, uint32_t type)
{
    switch (list) {
    case ObjectList::Shapes:
        return type == ObjectBox || type == ObjectLine || type == ObjectInverseBox || type == ObjectEllipse;
    case ObjectList::Texts:
        return type == ObjectText || type == ObjectText320 || type == ObjectText311;
    case ObjectList::Paragraphs:
        return type == ObjectParagraph;
    case ObjectList::RichTexts:
        return type == ObjectRichText;
    case ObjectList::Ole:
        return type == ObjectOle;
    case ObjectList::Pictures:
        return type == ObjectPicture || type == ObjectStoredPicture;
    case ObjectList::Barcodes:
        return type == ObjectBarcode;
    }
    return false;
}

struct ObjectListInfo {
    ObjectList list;
    const char* section;
    const char* prefix;
};

constexpr ObjectListInfo ShapesInfo{ObjectList::Shapes, "RECTANGLE%d", "rect"};
constexpr ObjectListInfo TextsInfo{ObjectList::Texts, "TEXT%d", "text"};
constexpr ObjectListInfo ParagraphsInfo{ObjectList::Paragraphs, "PARAGRAPH%d", "paragraph"};
constexpr ObjectListInfo RichTextsInfo{ObjectList::RichTexts, "RTFTEXT%d", "rtftext"};
constexpr ObjectListInfo OleInfo{ObjectList::Ole, nullptr, nullptr};
constexpr ObjectListInfo PicturesInfo{ObjectList::Pictures, "GRAPHICS%d", "graphics"};
constexpr ObjectListInfo BarcodesInfo{ObjectList::Barcodes, "BARCODE%d", "barcode"};

} // namespace

// ---------------------------------------------------------------- variables

bool TLabel::SaveVariables(const TVars& list, TIO& io, bool clipboard)
{
    // A save of the label's own variables into its file writes its state
    // file too: it holds the kept state meanwhile and first takes in what
    // print jobs kept since, so that a save never moves a counter back.
    const bool keepsState = !clipboard && &list == &GetVariables() && File().IsRunning();
    std::optional<TKeptStateHold> hold;
    if (keepsState)
        hold.emplace(File());
    AssignShortNames(list);
    // A variable whose value came from outside is written as the kind it
    // was before.
    for (TVar* var : list)
        if (var->InputType == VarFromData) {
            var->InputType = var->SavedInputType;
            var->SetLifetime(var->SavedLifetime);
        }
    auto* xml = dynamic_cast<TXmlIO*>(&io);
    std::unique_ptr<TProfileIO> sections = SectionStream(*this, io, clipboard);
    if (xml)
        xml->Createtag("Variables");
    for (const VarListKind& kind : VarLists()) {
        if (!xml) {
            int32_t count = 0;
            for (const TVar* var : list)
                count += kind.holds(*var) ? 1 : 0;
            io.WriteInt(nullptr, count);
        }
        int n = 0;
        for (TVar* var : list) {
            if (!kind.holds(*var))
                continue;
            ++n;
            var->SaveTagged(RecordStream(io, sections.get(), kind.section, kind.prefix, n));
        }
    }
    if (xml)
        xml->CloseCurrentTag();
    sections.reset();
    // The state file belongs to the label's file: only a save of the
    // label's own variables into it writes one.
    if (keepsState && WriteVariableStateFile(GetFilePath(), list))
        File().NoteKeptState();
    return true;
}

bool TLabel::LoadVariables(TVars& list, TIO& io, bool clipboard)
{
    std::unique_ptr<TProfileIO> sections = SectionStream(*this, io, clipboard);
    bool renamed = false;
    try {
        for (const VarListKind& kind : VarLists()) {
            const int32_t count = io.ReadInt();
            for (int32_t i = 1; i <= count; ++i) {
                std::unique_ptr<TVar> var(kind.make(this));
                if (!var->Load(RecordStream(io, sections.get(), kind.section, kind.prefix, i)))
                    throw TXIO("damaged variable record");
                // A name already in the list gets a number: Weight, weight2.
                // Names are compared whole: their 8-bit forms (all '?' in
                // another script) would make distinct names the same.
                const TLumoContents name = var->WholeLongName();
                for (int n = 2; FindVarByWholeName(list, var->WholeLongName(), -1, {.eightBitAlone = false}); ++n)
                    var->SetWholeLongName(name + TLumoContents(std::to_string(n)));
                if (var->WholeLongName() != name) {
                    renamed = true;
                    ExtLumoError().AddCode(LabelDetailVariableRenamed, TLumoContents("VarName=") + name +
                                                                           TLumoContents("\r\nNewVarName=") +
                                                                           var->WholeLongName());
                }
                list.Add(var.release());
            }
        }
    } catch (const TXOwl& e) {
        ShowLabelMessage(*this, int(e.GetErrorCode()));
        return false;
    }
    sections.reset();
    if (renamed)
        ShowLabelMessage(*this, LabelMessageVariablesRenamed);
    if (!clipboard && &list == &GetVariables() && File().IsRunning()) {
        ReadVariableStateFile(GetFilePath(), list);
        File().NoteKeptState();
    }
    return true;
}

// ---------------------------------------------------------------- the kept variable state

std::string TLabelFile::KeptStateLabelPath() const
{
    if (!label_.GetFilePath().empty())
        return label_.GetFilePath();
    if (label_.Document && label_.Document->GetDocPath())
        return label_.Document->GetDocPath();
    return {};
}

bool TLabelFile::HoldKeptState(const void* holder, std::string* why)
{
    const bool first = keptStateHolders_.empty();
    if (!keptStateHolders_.insert(holder).second || !first)
        return true;
    const std::string labelPath = KeptStateLabelPath();
    const std::string statePath = VariableStateFilePath(labelPath);
    if (statePath.empty())
        return true;
    auto lock = std::make_shared<TVariableStateLock>();
    if (lock->Acquire(statePath)) {
        keptStateLock_ = std::move(lock);
    } else {
        // Without a lock in a folder that cannot be written the job goes
        // on: the state file cannot be written there either, so no job
        // moves it on. Where it can be written, a job without the lock
        // would print what another job prints.
        const size_t slash = statePath.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : statePath.substr(0, slash);
        if (::access(folder.c_str(), W_OK) == 0) {
            keptStateHolders_.erase(holder);
            if (why)
                *why = lock->Why();
            return false;
        }
    }
    if (statePath == keptStatePath_)
        MergeVariableState(ReadVariableStateText(labelPath), keptState_, label_.GetVariables());
    return true;
}

void TLabelFile::ReleaseKeptState(const void* holder)
{
    if (keptStateHolders_.erase(holder) != 0 && keptStateHolders_.empty())
        keptStateLock_.reset();
}

void TLabelFile::NoteKeptState()
{
    keptStatePath_ = VariableStateFilePath(KeptStateLabelPath());
    keptState_ = KeptStateOf(label_.GetVariables());
}

// ---------------------------------------------------------------- functions

bool TLabel::SaveOperators(const TOperators& list, TIO& io, bool clipboard)
{
    return SaveOperatorList(*this, list, io, clipboard, IsStock());
}

bool TLabel::LoadOperators(TOperators& list, TIO& io, bool clipboard)
{
    int result = 0;
    try {
        result = LoadOperatorList(*this, list, GetCurrentVariables(), io, clipboard, IsStock());
    } catch (const TXOwl& e) {
        ShowLabelMessage(*this, int(e.GetErrorCode()));
        return false;
    }
    if (result != 0) {
        // The label holds a list this program cannot read.
        OpenErrorReported = true;
        ShowLabelMessage(*this, result);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- objects

namespace {

struct ObjectWriter {
    TLabel& label;
    const std::vector<TObject*>& list;
    TIO& io;
    TProfileIO* sections;
    bool clipboard;

    void Write(const ObjectListInfo& info)
    {
        int32_t count = 0;
        for (const TObject* object : list)
            count += object && ListHolds(info.list, object->Type) ? 1 : 0;
        io.WriteInt(nullptr, count);
        int n = 0;
        for (TObject* object : list) {
            if (!object || !ListHolds(info.list, object->Type))
                continue;
            ++n;
            TIO& record = info.section ? RecordStream(io, sections, info.section, info.prefix, n) : io;
            if (clipboard)
                io.WriteUInt(nullptr, uint32_t(object->Id));
            // The reader of a text takes the type code before the record;
            // a text kind whose record repeats its code gets it once more.
            if (object->Type == ObjectText311)
                record.WriteUInt(nullptr, object->Type);
            object->Save(record, false);
        }
    }
};

} // namespace

bool TLabel::SaveObjects(const std::vector<TObject*>& list, TIO& io, bool clipboard)
{
    std::unique_ptr<TProfileIO> sections = SectionStream(*this, io, clipboard);
    auto* profile = dynamic_cast<TProfileIO*>(&io);
    ObjectWriter w{*this, list, io, sections.get(), clipboard};
    w.Write(ShapesInfo);
    w.Write(TextsInfo);
    if (!IsStock()) {
        WriteInStream(io, ParagraphStream, [&] { w.Write(ParagraphsInfo); });
        WriteInStream(io, RichTextStream, [&] { w.Write(RichTextsInfo); });
    } else if (profile && !clipboard) {
        profile->GetNextTopic();
        profile->GetNextTopic();
    }
    if (!profile && !clipboard)
        w.Write(OleInfo);
    w.Write(PicturesInfo);
    w.Write(BarcodesInfo);
    SaveGroupList(*this, list, io, clipboard);
    return true;
}

bool TLabel::LoadObjects(std::vector<TObject*>& list, TIO& io, bool clipboard)
{
    std::unique_ptr<TProfileIO> sections = SectionStream(*this, io, clipboard);
    auto* profile = dynamic_cast<TProfileIO*>(&io);
    // The objects of this read: the groups find their members among them.
    std::vector<TObject*> read;
    const auto place = [&](TObject* object) {
        read.push_back(object);
        if (clipboard)
            list.push_back(object);
        else
            AddObject(object, true);
    };
    // One list: its count (read here unless given) and its records.
    const auto readList = [&](const ObjectListInfo& info, const std::function<TObject*(int32_t)>& make,
                              bool typeFirst, int32_t count) {
        if (count < 0)
            count = io.ReadInt();
        for (int32_t i = 1; i <= count; ++i) {
            const int32_t counterId = NextObjectId();
            const int32_t id = clipboard ? int32_t(io.ReadUInt()) : counterId;
            TIO& record = info.section ? RecordStream(io, sections.get(), info.section, info.prefix, i) : io;
            uint32_t type = 0;
            if (typeFirst) {
                type = record.ReadUInt();
                if (type != ObjectText && type != ObjectText320 && type != ObjectText311)
                    throw TXIO("damaged text record");
            }
            std::unique_ptr<TObject> object(make(id));
            if (typeFirst)
                object->Type = type == ObjectText320 ? ObjectText : type;
            if (info.list == ObjectList::Pictures) {
                auto* picture = static_cast<TGraphics*>(object.get());
                try {
                    picture->Load(record, false, clipboard);
                } catch (const TXGraphLoad& e) {
                    // The picture alone is handled; reading goes on. A kept
                    // picture goes into the label.
                    object.release();
                    if (HandleGraphLoadFailure(*this, picture, e))
                        read.push_back(picture);
                    continue;
                }
            } else {
                object->Load(record, false, clipboard);
            }
            if (!ListHolds(info.list, object->Type))
                throw TXIO("object record of another list");
            if (type == ObjectText320)
                GetAdjustedObjects().push_back(object->Name);
            if (info.list == ObjectList::Barcodes)
                object->RecalcSize();
            place(object.release());
        }
    };
    // A list of a sub-stream whose count cannot be read counts as 0.
    const auto readSubStreamList = [&](int stream, const ObjectListInfo& info,
                                       const std::function<TObject*(int32_t)>& make) {
        io.SetCurrentStream(stream);
        try {
            int32_t count = 0;
            try {
                count = io.ReadInt();
            } catch (const TXIO&) {
                count = 0;
            }
            readList(info, make, false, count);
        } catch (...) {
            io.ResetCurrentStream();
            throw;
        }
        io.ResetCurrentStream();
    };
    try {
        readList(ShapesInfo, [&](int32_t id) -> TObject* { return new TRectangle(this, id); }, false, -1);
        readList(TextsInfo, [&](int32_t id) -> TObject* { return new TText(this, id); }, true, -1);
        if (!IsStock()) {
            readSubStreamList(ParagraphStream, ParagraphsInfo,
                              [&](int32_t id) -> TObject* { return new TParagraph(this, id); });
            readSubStreamList(RichTextStream, RichTextsInfo,
                              [&](int32_t id) -> TObject* { return new TRTFText(this, id); });
        } else if (profile && !clipboard) {
            profile->GetNextTopic();
            profile->GetNextTopic();
        }
        if (!profile && !clipboard)
            readList(OleInfo, [&](int32_t id) -> TObject* { return new TOleObject(this, id); }, false, -1);
        if (GetFileVersion() >= 1)
            readList(PicturesInfo, [&](int32_t id) -> TObject* { return new TGraphics(this, id); }, false, -1);
        if (GetFileVersion() >= 5)
            readList(BarcodesInfo, [&](int32_t id) -> TObject* { return new TBarcode(this, id); }, false, -1);
    } catch (const TXOwl& e) {
        ShowLabelMessage(*this, int(e.GetErrorCode()));
        return false;
    }
    LoadGroupList(*this, read, io, clipboard);
    if (clipboard)
        for (TObject* object : read)
            if (object->Type == ObjectGroup && std::find(list.begin(), list.end(), object) == list.end())
                list.push_back(object);
    return true;
}
