// Label-wide questions and changes over the variables: how many are in use,
// whether those in use let the printer repeat one label for a whole job,
// and the exchange of the printer's character-set formats when the
// printer's driver reports a new list. Formats 1000 to 1999 are the
// printer's; every other id is one of the program's own.
#include "designer/model/document/TLabel.h"

#include "designer/model/objects/TObject.h"
#include "designer/model/objects/TText.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsPrinterFormat(int32_t id)
{
    return id >= 1000 && id <= 1999;
}

// A variable or object with its own format id and format: without a
// format it takes the one of its id (which may not exist); with a printer
// format it looks that up again and falls back to format 0 when the new
// printer lacks it.
void RelinkFormat(const TFormatList& formats, int32_t& id, TFormat*& format)
{
    if (!format) {
        format = FindFormatById(formats, id);
        return;
    }
    if (id < 1000)
        return;
    format = FindFormatById(formats, id);
    if (!format) {
        id = 0;
        format = FindFormatById(formats, 0);
    }
}

} // namespace

int TLabel::CountUsedVariables() const
{
    int used = 0;
    for (TVar* var : *variables_)
        if (var && var->IsUsed(false))
            ++used;
    return used;
}

bool TLabel::UsedVariablesAllowBatch() const
{
    for (TVar* var : *variables_) {
        if (!var || !var->IsUsed(false))
            continue;
        // A variable the printer keeps is kept for every object showing it.
        if (var->PrinterCounterMode != 0 && !var->AllBoundObjectsUsePrinterVar(const_cast<TLabel*>(this)))
            return false;
        // A value asked for at print time differs from label to label.
        if (var->InputType == VarPrompted) {
            const auto* prompted = dynamic_cast<const TPromptVar*>(var);
            if (prompted && prompted->DefaultType != DefaultFixed &&
                (prompted->PromptType == 1 || prompted->PromptType == 2))
                return false;
        }
    }
    return true;
}

void TLabel::TakeDriverFormats(const std::vector<std::array<BYTE, 52>>& records)
{
    TFormatList list;
    for (const auto& record : records) {
        auto format = std::make_unique<TFormat>(TFormat::FromRecordBytes(record.data()));
        format->Flags = uint8_t(format->Flags | 0x24);
        list.push_back(std::move(format));
    }
    RemoveExtendedFormats(std::move(list));
}

void TLabel::RemoveExtendedFormats(TFormatList formats)
{
    // An empty list starts from the program's formats.
    if (formats_.empty())
        for (const auto& global : GlobalFormats)
            if (global)
                formats_.push_back(std::make_unique<TFormat>(*global));

    // The old printer's formats go; they stay alive until no variable or
    // object points at them any more.
    TFormatList removed;
    for (auto it = formats_.begin(); it != formats_.end();) {
        if (*it && IsPrinterFormat((*it)->ID)) {
            removed.push_back(std::move(*it));
            it = formats_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& format : formats)
        if (format)
            formats_.push_back(std::move(format));

    const auto wasRemoved = [&](const TFormat* f) {
        return f && std::any_of(removed.begin(), removed.end(), [&](const auto& r) { return r.get() == f; });
    };
    for (TVar* var : *variables_) {
        if (!var)
            continue;
        if (wasRemoved(var->Format) && var->FormatID < 1000)
            var->Format = nullptr;
        RelinkFormat(formats_, var->FormatID, var->Format);
    }
    for (TObject* object : objects_) {
        if (wasRemoved(object->Format) && object->FormatId < 1000)
            object->Format = nullptr;
        RelinkFormat(formats_, object->FormatId, object->Format);
    }

    // Objects of clock variables show their values in the new printer's
    // fonts.
    for (TObject* object : std::vector<TObject*>(objects_)) {
        TVar* var = object->Var;
        if (!var || (var->InputType != VarClock && var->InputType != VarPrinterClock))
            continue;
        TLumoContents value;
        var->GetDisplayValue(value, false, false);
        object->UpdatePrinterMetrics();
        if (auto* text = dynamic_cast<TText*>(object)) {
            const bool changedFace = std::strncmp(text->Font.lfFaceName, text->RequestedFont.lfFaceName,
                                                  sizeof text->Font.lfFaceName) != 0;
            if (object->Type == ObjectParagraph ||
                (object->Type == ObjectText && text->PrinterFont && changedFace &&
                 text->FontKind == FontKindPrinterList &&
                 (text->RequestedFontKind == FontKindScalable || text->RequestedFontKind == FontKindTrueType)))
                text->SyncFontSize(false);
        }
        object->SetContents(value, -1, -1);
    }
}

void TLabel::SetStatusVariable(std::string name, TLumoContents value)
{
    // The status values are offered to the label; it keeps none of them.
    (void)name;
    (void)value;
}
