// Inserting the objects of another label file into a label: the user
// chooses the file, its objects of its current side travel through the
// clipboard and land at the places they had there.
#include "designer/model/document/TLabel.h"

#include "designer/model/document/DocTemplates.h"
#include "designer/model/label/TLabelWindows.h"
#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TExtLumoError.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"

#include <string>

namespace {

constexpr int SizesDifferQuestion = 6518;
constexpr int ReplaceObjectsQuestion = 6519;
constexpr int32_t AnswerStop = 8;
constexpr int32_t AnswerReplace = 4;

int32_t Ask(int question)
{
    int32_t answer = 0;
    try {
        ShowMessageById(nullptr, question, &answer);
    } catch (const std::exception&) {
        ExtLumoError().Clear();
    }
    return answer;
}

std::string FilterOf(TDocTemplate* tpl, const char* mask)
{
    if (!tpl)
        return {};
    return std::string(tpl->GetDescription()) + " (" + mask + ")|" + tpl->GetFileFilter() + "|";
}

} // namespace

bool TLabel::InsertLabel(int side)
{
    auto* self = dynamic_cast<lumoDocument*>(Document);
    auto* manager = self ? dynamic_cast<TLabelDocManager*>(self->GetDocManager()) : nullptr;
    if (!manager)
        return false;

    // The file to insert.
    const std::string filter = FilterOf(LabelTemplate(), "*.LBL") + FilterOf(TextLabelTemplate(), "*.LBT");
    const char* folder = LabelTemplate() ? LabelTemplate()->GetDirectory() : nullptr;
    std::string path;
    TLabelWindows* windows = manager->Windows();
    if (!windows) {
        RunLog("....Label without windows: no label to insert chosen\r\n");
        return false;
    }
    if (!windows->ChooseLabelToInsert(*this, filter, folder ? folder : "", path))
        return false;
    DeselectAll();

    // The source label: an open label document of that file, or one opened
    // here read-only and silently, and closed again at the end.
    TLabel* source = nullptr;
    lumoDocument* opened = nullptr;
    for (TDocument* doc : manager->GetDocList())
        if (auto* label = dynamic_cast<lumoDocument*>(doc))
            if (label->GetDocPath() && SameFilePath(label->GetDocPath(), path))
                source = label->GetLabel();
    if (!source) {
        // Through the file service, as the file the dialog chose: read-only,
        // without a view, its messages kept quiet.
        TLabelOpenRequest request;
        request.Path = path;
        request.ReadOnly = true;
        request.Fetched = true;
        request.Flags = dtNoAutoView;
        const bool silent = SilentMode;
        SilentMode = true;
        TLabelOpened made;
        try {
            made = manager->Files().Open(request);
        } catch (...) {
            SilentMode = silent;
            throw;
        }
        SilentMode = silent;
        TDocument* doc = made.Document;
        opened = dynamic_cast<lumoDocument*>(doc);
        if (!opened) {
            if (doc)
                manager->CloseDoc(*doc);
            return false;
        }
        source = opened->GetLabel();
    }
    auto closeOpened = [&] {
        if (opened)
            manager->CloseDoc(*opened);
    };
    if (!source || source == this) {
        closeOpened();
        return false;
    }

    const int savedSide = Settings.CurrentSide;
    Settings.CurrentSide = side;
    if ((source->GetLabelWidth() != GetLabelWidth() || source->GetLabelHeight() != GetLabelHeight()) &&
        Ask(SizesDifferQuestion) == AnswerStop) {
        Settings.CurrentSide = savedSide;
        closeOpened();
        return false;
    }
    if (GetObjectCounter() > 1 && Ask(ReplaceObjectsQuestion) == AnswerReplace) {
        std::vector<TObject*> onSide;
        for (TObject* object : GetObjects())
            if (object->Side == GetCurrentSide())
                onSide.push_back(object);
        for (TObject* object : onSide)
            RemoveObject(object, true);
    }

    // Through the clipboard, at the places the objects had.
    source->SelectAllOfType(300);
    const bool copied = source->CopyToClipboard();
    source->DeselectAll();
    if (copied)
        PasteFromClipboard(0, nullptr, true);
    DeselectAll();
    self->SetDirty(true);
    Views.Changed();
    closeOpened();
    Settings.CurrentSide = savedSide;
    return copied;
}
