// Carrying a label's tag settings over to a printer whose tag-type table
// differs, and the editing operations on the tag settings.
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/services/MessageIds.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TVar.h"

#include <algorithm>

namespace {

// Bytes the fixed data of the field's blocks take (hexadecimal text counts
// half).
int64_t FixedDataLength(const TRFIDTagData& field)
{
    // Halving is done per block and rounds down: a hexadecimal block of 5 characters counts 2
    // bytes, a block of another type with 5 characters counts 5.
    int64_t total = 0;
    for (const TRFIDBlockData& block : field.Blocks)
        total += block.nType == RfidBlockHex ? int64_t(block.Data.size()) / 2 : int64_t(block.Data.size());
    return total;
}

} // namespace

// The last resort of MatchPrinterTagTypes, for a table entry that IsCompatible refuses: the tag
// types may differ as long as the present data fields can live on the new tag. It compares the
// number of fields, then each field's type and room, then the store flags.
bool TRFIDTag::DataFieldsFit(const TRFIDTagInfo& info, const RFIDTagTypeRecord& r) const
{
    const TSVisor* visor = Visor();
    if (!visor || info.SupportedDataFields <= 0 || r.SupportedDataFields <= 0)
        return false;
    if (visor->CountTagDataFields(r.TagID) != GetDataFieldCount())
        return false;
    for (const TRFIDTagData& field : DataFields) {
        RFIDDataFieldTypeRecord type;
        // The type ID is tested as a bit mask against the entry's supported fields: type 4 against
        // a mask of 3 leaves 4 and is refused.
        if (!visor->FindDataFieldType(field.FieldTypeID, type) ||
            (field.FieldTypeID & ~uint32_t(r.SupportedDataFields)) != 0)
            return false;
        // An EPC field needs bit 2 in its type's flags and skips the size test below.
        if (field.IsEPC) {
            if (!(type.FieldFlags & 2))
                return false;
            continue;
        }
        const bool bound = std::any_of(field.Blocks.begin(), field.Blocks.end(), [](const TRFIDBlockData& block) {
            return block.BoundVarId() != -1;
        });
        // A type of 4 blocks of 4 bytes has room for 16 bytes, so one block of 34 hexadecimal
        // characters (17 bytes) is refused. One bound block lifts the test for the whole field,
        // since a variable's value has no fixed length here.
        if (!bound && int64_t(type.NumberOfBlocks) * type.BlockSize < FixedDataLength(field))
            return false;
    }
    // The low six flag bits of the old tag must all be present in the entry: 5 against 4 leaves 1
    // and fails. Higher bits are not compared.
    return (info.ReadStoreFlags & 0x3F & ~r.ReadStoreFlags) == 0;
}

// Adapts the blocks to the reserved area of entry r. Info must still describe the old tag, because
// the two areas are compared here; the caller therefore runs this before SelectTag.
void TRFIDTag::MoveReservedBlocks(const RFIDTagTypeRecord& r)
{
    if (!Info)
        return;
    const int start = r.ReservedBlocksStartingPosition;
    const int count = r.NumberOfReservedBlocks;
    if (start == Info->ReservedBlocksStartingPosition && count == Info->NumberOfReservedBlocks)
        return;
    // Data moves along only when the old and the new area both start at block 0; otherwise it is
    // cleared where it stands.
    const bool shift = Info->ReservedBlocksStartingPosition == 0 && start == 0;
    for (TRFIDTagData& field : DataFields) {
        const int size = field.NumberOfBlocks();
        // Only positions the field has are looked at.
        const int first = std::max(start, 0);
        const int last = std::min(start + count, size - 1);
        for (int j = first; j <= last; ++j) {
            if (!field.Blocks[size_t(j)].HoldsData())
                continue;
            if (!shift) {
                field.Blocks[size_t(j)].Clear();
                continue;
            }
            // The first block with data in the new reserved area moves, with
            // everything after it, to just behind that area. The field grows
            // by what would otherwise fall off its end, so that no block with
            // data is lost.
            const int by = start + count - j;
            int lastData = -1;
            for (int b = 0; b < size; ++b)
                if (field.Blocks[size_t(b)].HoldsData())
                    lastData = b;
            // With start 0, count 2 and data in all 4 blocks, j is 0, by is 2 and lastData is 3,
            // so the field grows to 6 blocks. With data in block 1 alone, by is 1, that block
            // lands at 2 and the size stays 4.
            const int newSize = std::max(size, lastData + by + 1);
            std::vector<TRFIDBlockData> blocks(static_cast<size_t>(newSize));
            for (int b = 0; b < newSize; ++b) {
                TRFIDBlockData& block = blocks[size_t(b)];
                const int from = b - by;
                if (b >= start + count && from >= 0 && from < size) {
                    block = field.Blocks[size_t(from)];
                } else {
                    block.Clear();
                }
                // A copied block brings its old number along, so the numbers are set anew,
                // counting from 1.
                block.nNum = b + 1;
            }
            field.Blocks = std::move(blocks);
            // One shift moves everything behind j as well, and size no longer describes the field,
            // so the loop must end here.
            break;
        }
    }
}

// Used after a conversion: finds the field by type ID 1, wherever it stands, and gives it the
// saved blocks and EPC values. Its own FieldTypeID stays as the new tag set it.
void TRFIDTag::RestoreFirstDataField(const TRFIDTagData& saved)
{
    if (!Info || Info->SupportedDataFields == 0)
        return;
    for (TRFIDTagData& field : DataFields) {
        if (field.FieldTypeID == 1) {
            field.Blocks = saved.Blocks;
            field.IsEPC = saved.IsEPC;
            field.EPCHeader = saved.EPCHeader;
            field.EPCEncodingID = saved.EPCEncodingID;
            return;
        }
    }
}

// Copies by position and replaces whole fields, type ID included. If the counts differ, surplus
// saved fields are dropped and surplus present ones keep their values.
void TRFIDTag::RestoreDataFields(const std::vector<TRFIDTagData>& saved)
{
    if (!Info || Info->SupportedDataFields == 0)
        return;
    for (size_t i = 0; i < DataFields.size() && i < saved.size(); ++i)
        DataFields[i] = saved[i];
}

// Takes over the kept settings as far as the tag now in Info allows, so SelectTag must have run
// before; what the tag does not offer keeps its present value.
void TRFIDTag::MergeSettings(const TRFIDEncodeSettings& kept)
{
    if (!Info)
        return;
    const TRFIDTagInfo& d = *Info;
    if (d.IsAntennaAvailable != 0)
        Settings.AntennaOffset = kept.AntennaOffset;
    // Both counts are capped from above: 10 kept retries on a tag that allows 3 become 3.
    Settings.NumberOfRetries = std::min<int32_t>(kept.NumberOfRetries, d.MaxRetryNumber);
    Settings.MaxTagsToStop = std::min<int32_t>(kept.MaxTagsToStop, d.MaxTagsToStop);
    if (d.SetupFlags & 2048)
        Settings.PowerAttenuation = kept.PowerAttenuation;
    for (uint32_t bit : {1u, 4u, 8u, 16u, 32u, 64u, 256u, 0x400u}) {
        if (!(uint32_t(d.SetupFlags) & bit))
            continue;
        // A flag is taken over, set or cleared, when SetupFlags has the same bit. With SetupFlags
        // 4, kept flags 5 and present flags 0, the result is 4.
        Settings.RfidFlags = (Settings.RfidFlags & ~bit) | (kept.RfidFlags & bit);
    }
}

// Leaves the state without a tag, which MatchPrinterTagTypes recognises by TagId -1. Label and
// InfoUnreadable are not touched.
void TRFIDTag::Reset()
{
    TagId = -1;
    Settings.AntennaOffset = 0;
    Settings.NumberOfRetries = 1;
    Settings.RfidFlags = 0;
    Settings.MaxTagsToStop = 0;
    Settings.PowerAttenuation = 0;
    DataFields.clear();
    Info.reset();
    Plugin.PluginClassName = TLumoContents("");
    Plugin.PluginSetupData = TLumoContents("");
}

void TRFIDTag::RelinkVariable(TVar* var, int32_t varId)
{
    for (TRFIDTagData& field : DataFields)
        for (TRFIDBlockData& block : field.Blocks)
            if (block.BoundVarId() == varId) {
                // With a null var the block loses its pointer but keeps its VarID.
                block.Var = var;
                if (var)
                    block.VarID = var->ID;
            }
}

RFIDEncodeRecord TRFIDTag::EncodeRecord() const
{
    RFIDEncodeRecord record;
    record.TagId = int16_t(TagId);
    record.AntennaOffset = int16_t(Settings.AntennaOffset);
    record.NumberOfRetries = int16_t(Settings.NumberOfRetries);
    record.RfidFlags = int32_t(Settings.RfidFlags);
    record.MaxTagsToStop = int16_t(Settings.MaxTagsToStop);
    record.PowerAttenuation = int16_t(Settings.PowerAttenuation);
    return record;
}

int TRFIDTag::SendSettings(HDC dc)
{
    TSVisor* visor = Visor();
    return visor ? visor->SendRfidEncodeSettings(dc, EncodeRecord()) : -1;
}

// Finds the entry of the printer's tag table that suits the label's tag best and moves the
// settings over to it. Without a match the settings are put aside in the label's SavedRfidTag and
// the tag is reset; a later call that starts with no tag tries them again.
void TRFIDTag::MatchPrinterTagTypes()
{
    if (!Label)
        return;
    bool restored = false;
    if (TagId == -1) {
        if (!Label->SavedRfidTag)
            return;
        const TRFIDTag saved = *Label->SavedRfidTag;
        *this = saved;
        // From here on restored marks settings that came from the saved copy: a match needs the
        // user's consent, and a failure is not reported again.
        restored = true;
    }
    const TSVisor& visor = Label->GetSVisor();
    const std::vector<RFIDTagTypeRecord> table = visor.GetTagTypeTable();
    // Indexes into table, -1 for none, in falling order of preference.
    int exact = -1, direct = -1, conversion = -1, dataField = -1;
    if (!Info)
        Info = std::make_unique<TRFIDTagInfo>(Label, TagId);
    // Without a readable description of the old tag there is nothing to compare, so the entry with
    // the same TagID is the sole candidate. It fits when it has exactly 1 block for an EPC field,
    // or at least as many blocks as the first field otherwise; Info is then rebuilt from it.
    if (InfoUnreadable) {
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i].TagID != TagId)
                continue;
            const TRFIDTagData none;
            const TRFIDTagData& first = DataFields.empty() ? none : DataFields[0];
            const bool fits = first.IsEPC ? table[i].NumberOfBlocks == 1
                                          : table[i].NumberOfBlocks >= first.NumberOfBlocks();
            if (fits) {
                direct = int(i);
                *Info = TRFIDTagInfo(table[i], Label);
            }
            break;
        }
    } else {
        bool sameNameTaken = false;
        for (size_t i = 0; i < table.size(); ++i) {
            const RFIDTagTypeRecord& entry = table[i];
            if (Info->IsSame(entry)) {
                exact = int(i);
                break;
            }
            bool converted = false;
            if (!Info->IsCompatible(entry, converted)) {
                if (DataFieldsFit(*Info, entry))
                    dataField = int(i);
                continue;
            }
            // A later compatible entry replaces an earlier one until one with the old tag's name
            // is met. Of direct matches at 2 and 5, 5 wins, unless 2 bears the name. An exact
            // match further down still ends the search and takes precedence.
            if (sameNameTaken)
                continue;
            (converted ? conversion : direct) = int(i);
            sameNameTaken = RfidSameName(entry.TagName, Info->TagName);
        }
    }
    InfoUnreadable = false;

    const bool found = exact >= 0 || direct >= 0 || conversion >= 0 || dataField >= 0;
    bool declined = false;
    if (found) {
        if (restored) {
            int32_t answer = 0;
            try {
                ShowMessageById(Label->Views.Owner(), msg::UseStoredRfidSettings, &answer);
            } catch (const std::exception&) {
                ExtLumoError().Clear();
            }
            // Any answer but 4 drops the restored settings, and declined keeps the carrying over
            // below from selecting a tag again.
            if (answer == 4) {
                Label->RfTagInLabel = true;
            } else {
                Reset();
                declined = true;
            }
        }
    } else {
        // The copy must be made before Reset empties the tag. Restored settings are still in
        // SavedRfidTag and need no second copy.
        if (!restored)
            Label->SavedRfidTag = std::make_unique<TRFIDTag>(*this);
        Reset();
    }

    const int chosen = direct >= 0 ? direct : conversion >= 0 ? conversion : dataField;
    // An exact match needs no carrying over: the tag stays as it is.
    if (found && exact < 0 && chosen >= 0 && !declined) {
        const RFIDTagTypeRecord& entry = table[size_t(chosen)];
        MoveReservedBlocks(entry);
        // The copies are taken after MoveReservedBlocks, so they hold the shifted blocks, and
        // before SelectTag, so that the old values can be put back whatever it sets.
        const std::vector<TRFIDTagData> keptFields = DataFields;
        const TRFIDEncodeSettings keptSettings = Settings;
        const TRFIDPluginData keptPlugin = Plugin;
        SelectTag(entry.TagID, true);
        // The looser the match, the less is put back unchecked: a direct match gets settings and
        // fields whole, a conversion the settings and its first field, and a data-field match the
        // settings within the new tag's limits, the fields by position and the plugin data.
        if (chosen == direct) {
            Settings = keptSettings;
            DataFields = keptFields;
        } else if (chosen == conversion) {
            Settings = keptSettings;
            if (!keptFields.empty())
                RestoreFirstDataField(keptFields[0]);
        } else {
            MergeSettings(keptSettings);
            RestoreDataFields(keptFields);
            Plugin = keptPlugin;
        }
        Settings.Label = Label;
    }

    if (TagId == -1) {
        Label->RfTagInLabel = false;
        Label->RfidObjectsPresent = false;
        Label->RfidText = TLumoContents("");
    }
    bool objectChanged = false;
    bool anyOnTag = false;
    for (TObject* object : Label->GetObjects()) {
        if (object->DataSource != DataSourceRfid) {
            object->RfidField = 0;
            continue;
        }
        // Without a matching tag type an object that drew its data from the tag falls back to its
        // own data.
        if (!found) {
            object->DataSource = DataSourceOwn;
            object->RfidField = 0;
            objectChanged = true;
        } else {
            anyOnTag = true;
        }
    }
    if (!anyOnTag)
        Label->RfidObjectsPresent = false;
    // The notes are added when settings are lost for the first time, not when saved ones fail to
    // match once more. Note 1367 joins them if an object changed its data source.
    if (!found && !restored) {
        for (int32_t note : {5511, 5512, 5513})
            Label->NoteCodes.push_back(note);
        if (objectChanged)
            Label->NoteCodes.push_back(1367);
    }
}
