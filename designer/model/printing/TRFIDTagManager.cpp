/*
 * Carries a label's RFID tag between the tag object and storage in three forms, chosen by a kind
 * number: numbered sub-streams of single values (0), text blocks of key=value lines (1) and a
 * settings file at a temporary path (2). Kinds 0 and 1 open a section with Begin, work inside its
 * sub-streams and close it with End. A label is written and read as kind 0 followed by kind 1; the
 * first holds one data field, the second the whole list, so its values replace those read before.
 * Values without names depend on reader and writer keeping the same order.
 */
#include "designer/model/printing/TRFIDTagManager.h"

#include "components/lgood/TProfileIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/services/SpecialCharacters.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/variables/TVar.h"

#include <cctype>
#include <filesystem>
#include <sstream>

namespace {

// Limits on counts read from files: a tag holds at most one data field per
// data-field type bit, and no tag type has more blocks than this.
constexpr int MaxDataFields = 32;
constexpr int MaxBlocks = 4096;
// Bounds the read loop, not the table: entries past the table's end are still read, then dropped.
constexpr int MaxLockEntries = 32767;

// These numbers are part of the stored form, used by both writer and reader; with a changed
// number, labels already stored would no longer be found under it. StreamFields serves two
// sections, the tag data and the tag info record.
constexpr int StreamData = 10, StreamRetries = 20, StreamEpc = 22, StreamStop = 23, StreamFields = 28,
              StreamText = 30, StreamPlugin = 42;

// Runs body inside sub-stream n; false (and back in the main stream) when a
// read fails.
template <typename Body>
bool InStream(TIO& io, int n, Body body)
{
    // Range errors thrown by body are handled like failed reads. Whatever body assigned before the
    // exception stays assigned, so the caller must put its own defaults in place when this returns
    // false.
    try {
        io.SetCurrentStream(n);
        body();
    } catch (const std::exception&) {
        io.ResetCurrentStream();
        return false;
    }
    io.ResetCurrentStream();
    return true;
}

std::string ReadCText(TIO& io, int size)
{
    // The size must be at least 1, since back() needs an element. The last byte is forced to zero,
    // so the text ends inside the buffer and has at most size - 1 characters.
    std::vector<char> buffer(size_t(size), '\0');
    io.ReadCString(buffer.data(), size);
    buffer.back() = 0;
    return buffer.data();
}

TVar* FindVariable(TLabel* label, int32_t id)
{
    // The id -1 is what the writers store for a block without a variable.
    return label && id != -1 ? FindVarById(label->GetVariables(), id) : nullptr;
}

// Lines of a text block.
class TBlockWriter {
public:
    // Int("TagID", 7) adds the line TagID=7. Keys are expected to be unique within a block, as the
    // reader takes the first match.
    void Int(const std::string& key, int64_t value) { text_ += key + "=" + std::to_string(value) + "\r\n"; }
    void Text(const std::string& key, const std::string& value)
    {
        text_ += key + "=" + EncodeRfidBlockValue(value) + "\r\n";
    }
    const std::string& Result() const { return text_; }

private:
    std::string text_;
};

// A text block read as an INI section.
class TBlockReader {
public:
    explicit TBlockReader(const std::string& block)
        : block_(block), profile_(TLumoProfile::TLumoProfileFromText(block))
    {
        lines_ = 0;
        // Counting '\n' and adding one also covers a last line without a break: "a=1\r\nb=2" gives
        // 2. A block that ends with a break is counted one too high, which does no harm to an
        // upper limit.
        for (char c : block)
            lines_ += c == '\n';
    }
    int Int(const std::string& key, int def) { return profile_.GetInt(key.c_str(), def); }
    std::string Text(const std::string& key)
    {
        // The profile gives the value without its quotes, so the raw block is passed along to find
        // out whether there were any.
        return DecodeRfidBlockValue(block_, key, profile_.GetStringValue(key.c_str(), ""));
    }
    // No count read from a block can be larger than its number of lines.
    int Lines() const { return lines_ + 1; }

private:
    std::string block_;
    TLumoProfile profile_;
    int lines_ = 0;
};

// A value with just a '<' in it needs no quotes: tokens are expanded in quoted values only, so a<b
// comes back unchanged.
bool NeedsQuoting(const std::string& value)
{
    if (value.empty())
        return false;
    if (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t' ||
        value.front() == '"')
        return true;
    // As unsigned char, bytes from 0x80 up are not mistaken for control characters, which they
    // would be as negative numbers.
    for (unsigned char c : value)
        if (c < 0x20)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- block values

std::string EncodeRfidBlockValue(const std::string& value)
{
    if (!NeedsQuoting(value))
        return value;
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (unsigned char c : value) {
        // Control characters become tokens so that a value stays on one line. '<' is encoded too,
        // or text that looks like a token would be expanded on reading. A tab followed by A<
        // becomes "<#09>A<#3C>" with the quotes included.
        if (c < 0x20 || c == '<') {
            out += "<#";
            out += digits[c >> 4];
            out += digits[c & 15];
            out += '>';
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Turns the value the profile reader returned (read) back into the original text. Only the raw
// line in block shows whether it was quoted, and thus encoded; an unquoted value or a missing key
// returns read as it is.
std::string DecodeRfidBlockValue(const std::string& block, const std::string& key, const std::string& read)
{
    // Find the line the profile reader takes: the first of the key.
    std::istringstream lines(block);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string name = line.substr(0, eq);
        // Blanks around the key are cut off before comparing, as INI readers ignore them.
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        size_t start = name.find_first_not_of(" \t");
        name = start == std::string::npos ? std::string() : name.substr(start);
        // Keys are compared without regard to case. The length test comes first so that std::equal
        // does not run past the end of key.
        if (name.size() != key.size() ||
            !std::equal(name.begin(), name.end(), key.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            continue;
        const size_t value = line.find_first_not_of(" \t", eq + 1);
        // A '\r' left by getline does no harm here: on an empty value it is simply a first
        // character that is not a quote.
        if (value == std::string::npos || line[value] != '"')
            return read;
        return ExpandSpecialCharacters(TLumoContents(read), true).narrow();
    }
    return read;
}

// ---------------------------------------------------------------- the manager

TRFIDTagManager::TRFIDTagManager(TRFIDTag* tag, TLabel* label, TIO* io, HWND owner)
    : owner_(owner), tag_(tag), label_(label), io_(io)
{
}

TRFIDTagManager::~TRFIDTagManager()
{
    // The manager owns the file at TempPath. The overload with an error code is used so that a
    // file already gone or still locked does not throw out of the destructor.
    if (!TempPath.empty()) {
        std::error_code error;
        std::filesystem::remove(TempPath, error);
        TempPath.clear();
    }
}

// Returns 1 for success and 0 for failure or an unknown kind. After kind 2 the result lies at
// TempPath and lasts as long as the manager.
int TRFIDTagManager::Write(int kind)
{
    switch (kind) {
    case 0:
        return WriteData();
    case 1:
        return WriteTextBlocks();
    case 2:
        return ExportSettingsFile();
    default:
        return 0;
    }
}

// The counterpart of Write, with the same kinds and results. Kind 2 reads from TempPath, which
// must be set beforehand.
int TRFIDTagManager::Read(int kind)
{
    switch (kind) {
    case 0:
        return ReadData();
    case 1:
        return ReadTextBlocks();
    case 2:
        return ImportSettingsFile();
    default:
        return 0;
    }
}

// Opens a named section if the label uses the profile form and the io object is a TProfileIO;
// otherwise the plain io object is used and the names have no effect. The returned reference may
// point into section_, so it must not be used after End.
TIO& TRFIDTagManager::Begin(const char* section, const char* prefix)
{
    auto* profile = label_ && label_->UsesProfileForm() ? dynamic_cast<TProfileIO*>(io_) : nullptr;
    if (profile) {
        // A copy is switched to the section, so the section set in the caller's own object is left
        // alone.
        section_ = std::make_unique<TProfileIO>(*profile);
        section_->SetSection(section, prefix);
        current_ = section_.get();
    } else {
        section_.reset();
        current_ = io_;
    }
    return *current_;
}

void TRFIDTagManager::End()
{
    section_.reset();
    current_ = io_;
}

// Does nothing outside the profile form. The number given equals the values handled per turn of
// the loop that follows (4, 1 or 2 in kind 0), and reader and writer must pass the same one.
void TRFIDTagManager::StartCounter(int counter)
{
    if (section_)
        section_->StartCounter(counter);
}

void TRFIDTagManager::StopCounter()
{
    if (section_)
        section_->StopCounter();
}

// ---------------------------------------------------------------- kind 0

int TRFIDTagManager::WriteData()
{
    if (!io_ || !tag_)
        return 0;
    TRFIDTag& tag = *tag_;
    const TRFIDTagData empty;
    // Without data fields a default field is written in their place, so the stored record keeps
    // its shape and the reader finds the values it expects. Further fields are left to kind 1.
    const TRFIDTagData& first = tag.DataFields.empty() ? empty : tag.DataFields[0];
    TIO& io = Begin("RFIDDATA", "rfiddata");
    WriteInStream(io, StreamData, [&] {
        io.WriteInt(nullptr, tag.TagId);
        io.WriteInt(nullptr, tag.Settings.AntennaOffset);
        // This count is stored once. The later sub-streams hold one entry or pair per block
        // without a count of their own, and the reader goes by the blocks it has read here.
        io.WriteInt(nullptr, first.NumberOfBlocks());
        StartCounter(4);
        for (const TRFIDBlockData& block : first.Blocks) {
            io.WriteInt(nullptr, block.nNum);
            io.WriteInt(nullptr, block.nType);
            io.WriteString(nullptr, block.Data);
            // The variable is stored by its id, since a pointer means nothing in a file; the
            // reader looks it up again in the label.
            io.WriteInt(nullptr, block.Var ? block.Var->ID : -1);
        }
        StopCounter();
    });
    WriteInStream(io, StreamRetries, [&] {
        io.WriteInt(nullptr, tag.Settings.NumberOfRetries);
        StartCounter(1);
        for (const TRFIDBlockData& block : first.Blocks)
            io.WriteInt(nullptr, block.bBlockLocked);
        StopCounter();
    });
    WriteInStream(io, StreamEpc, [&] {
        io.WriteBool(nullptr, first.IsEPC);
        io.WriteInt(nullptr, int32_t(first.EPCHeader));
        io.WriteInt(nullptr, int32_t(tag.Settings.RfidFlags));
    });
    WriteInStream(io, StreamStop, [&] { io.WriteInt(nullptr, tag.Settings.MaxTagsToStop); });
    WriteInStream(io, StreamFields, [&] {
        io.WriteInt(nullptr, int32_t(first.EPCEncodingID));
        StartCounter(2);
        for (const TRFIDBlockData& block : first.Blocks) {
            io.WriteInt(nullptr, block.nFieldNameID);
            io.WriteInt(nullptr, block.nFieldLength);
        }
        StopCounter();
    });
    End();

    // Without tag info this section is left out altogether.
    if (tag.Info) {
        const TRFIDTagInfo& d = *tag.Info;
        TIO& info = Begin("RFIDTAGINFO", "rfidtaginfo");
        WriteInStream(info, StreamFields, [&] {
            // The values carry no names: this sequence and the one in ReadTagInfoRecord must be
            // changed together, or each later value lands in the wrong member.
            for (int16_t v : {d.TagSize, d.EnumNumber, d.TagID, d.Flags, d.BlockFlags, d.NumberOfBlocks,
                              d.NumberOfReservedBlocks, d.BlockSize, d.IsAntennaAvailable})
                info.WriteShort(nullptr, v);
            info.WriteCString(nullptr, d.TagName);
            info.WriteShort(nullptr, d.ReservedBlocksStartingPosition);
            info.WriteShort(nullptr, d.MaxRetryNumber);
            info.WriteLong(nullptr, d.SetupFlags);
            info.WriteLong(nullptr, d.SetupFlagsDefValues);
            for (int16_t v : {d.MaxTagsToStop, d.Version, d.DefTagsToStop, d.DefRetryNumber, d.RFIDElementFormatFlags,
                              d.DefRFIDElementFormatFlag, d.DefBlockFlags})
                info.WriteShort(nullptr, v);
            info.WriteLong(nullptr, d.CustomEpcTypeTable1);
            info.WriteLong(nullptr, d.CustomEpcTypeTable2);
            info.WriteCString(nullptr, d.UniqueIDValue);
            // The table's size goes ahead of its entries, which lets the reader cope with a record
            // whose table is longer or shorter than its own.
            info.WriteInt(nullptr, RfidRec::LockTableSize);
            StartCounter(1);
            for (int16_t v : d.BlockLockTableItem)
                info.WriteShort(nullptr, v);
            StopCounter();
        });
        End();
    }
    return 1;
}

// Returns 1 even if parts were unreadable: each sub-stream that fails gets its own default values
// and reading goes on with the next. It returns 0 only without an io object or a tag.
int TRFIDTagManager::ReadData()
{
    if (!io_ || !tag_)
        return 0;
    TRFIDTag& tag = *tag_;
    TIO& io = Begin("RFIDDATA", "rfiddata");
    auto firstField = [&]() -> TRFIDTagData& {
        if (tag.DataFields.empty())
            tag.DataFields.emplace_back();
        return tag.DataFields[0];
    };
    if (!InStream(io, StreamData, [&] {
            tag.SelectTag(io.ReadInt(), false);
            if (tag.DataFields.empty())
                tag.DataFields.emplace_back();
            tag.Settings.AntennaOffset = io.ReadInt();
            const int32_t count = io.ReadInt();
            // Checked before the loop, so a damaged count cannot make it build a huge list. The
            // exception leads to the same defaults as a read that fails.
            if (count < 0 || count > MaxBlocks)
                throw TXIO("block count out of range");
            TRFIDTagData& field = firstField();
            field.Blocks.clear();
            StartCounter(4);
            for (int32_t i = 0; i < count; ++i) {
                TRFIDBlockData block;
                block.nNum = io.ReadInt();
                block.nType = io.ReadInt();
                block.Data = io.ReadString();
                block.VarID = io.ReadInt();
                block.Var = FindVariable(label_, block.VarID);
                field.Blocks.push_back(std::move(block));
            }
            StopCounter();
        })) {
        // The exception skipped the StopCounter inside the body, so the counter is ended here
        // before the next sub-stream is read.
        StopCounter();
        // A record that broke off may have left some blocks behind; the tag goes back to no type
        // and one default field instead of keeping half of them.
        tag.TagId = -1;
        tag.Info.reset();
        tag.Settings.AntennaOffset = 0;
        tag.DataFields.assign(1, TRFIDTagData());
    }
    // Taken only after the first sub-stream is done, because replacing DataFields there would
    // leave an earlier reference dangling.
    TRFIDTagData& field = firstField();
    if (!InStream(io, StreamRetries, [&] {
            tag.Settings.NumberOfRetries = io.ReadInt();
            StartCounter(1);
            // Runs over the blocks found in the first sub-stream, in the order they were written.
            for (TRFIDBlockData& block : field.Blocks)
                block.bBlockLocked = io.ReadInt();
            StopCounter();
        })) {
        StopCounter();
        tag.Settings.NumberOfRetries = 1;
    }
    if (!InStream(io, StreamEpc, [&] {
            field.IsEPC = io.ReadBool();
            field.EPCHeader = uint32_t(io.ReadInt());
            tag.Settings.RfidFlags = uint32_t(io.ReadInt());
        })) {
        field.IsEPC = false;
        field.EPCHeader = 0;
        tag.Settings.RfidFlags = 0;
    }
    if (!InStream(io, StreamStop, [&] { tag.Settings.MaxTagsToStop = io.ReadInt(); }))
        tag.Settings.MaxTagsToStop = 0;
    if (!InStream(io, StreamFields, [&] {
            field.EPCEncodingID = uint32_t(io.ReadInt());
            StartCounter(2);
            for (TRFIDBlockData& block : field.Blocks) {
                block.nFieldNameID = io.ReadInt();
                block.nFieldLength = io.ReadInt();
            }
            StopCounter();
        })) {
        // Only the encoding gets a default here; names and lengths read before the failure stay in
        // their blocks.
        StopCounter();
        field.EPCEncodingID = 0;
    }
    End();

    // ReadTagInfoRecord dereferences Info, so an object must exist even if the tag type brought
    // none.
    if (!tag.Info)
        tag.Info = std::make_unique<TRFIDTagInfo>(label_, -1);
    TIO& info = Begin("RFIDTAGINFO", "rfidtaginfo");
    ReadTagInfoRecord(info);
    End();
    return 1;
}

void TRFIDTagManager::ReadTagInfoRecord(TIO& io)
{
    TRFIDTagInfo& description = *tag_->Info;
    // Read into a copy: a record that breaks off changes nothing of it.
    TRFIDTagInfo d = description;
    const bool ok = InStream(io, StreamFields, [&] {
        // The same sequence as in WriteData, through pointers so that each value goes straight
        // into its member.
        for (int16_t* v : {&d.TagSize, &d.EnumNumber, &d.TagID, &d.Flags, &d.BlockFlags, &d.NumberOfBlocks,
                           &d.NumberOfReservedBlocks, &d.BlockSize, &d.IsAntennaAvailable})
            *v = io.ReadShort();
        d.SetTagName(ReadCText(io, RfidRec::NameSize));
        d.ReservedBlocksStartingPosition = io.ReadShort();
        d.MaxRetryNumber = io.ReadShort();
        d.SetupFlags = io.ReadLong();
        d.SetupFlagsDefValues = io.ReadLong();
        for (int16_t* v : {&d.MaxTagsToStop, &d.Version, &d.DefTagsToStop, &d.DefRetryNumber,
                           &d.RFIDElementFormatFlags, &d.DefRFIDElementFormatFlag, &d.DefBlockFlags})
            *v = io.ReadShort();
        d.CustomEpcTypeTable1 = io.ReadLong();
        d.CustomEpcTypeTable2 = io.ReadLong();
        d.SetUniqueIDValue(ReadCText(io, RfidRec::NameSize));
        const int32_t count = io.ReadInt();
        // Only the upper end needs a check: with a negative count the loop below does not run and
        // the table is filled with zeros.
        if (count > MaxLockEntries)
            throw TXIO("lock table out of range");
        StartCounter(1);
        // The loop follows the stored count to consume the whole table. With two entries more than
        // LockTableSize, the last two are read and dropped; with fewer, the remaining places keep
        // the values of the copy.
        for (int32_t k = 0; k < count; ++k) {
            const int16_t v = io.ReadShort();
            if (k < RfidRec::LockTableSize)
                d.BlockLockTableItem[k] = v;
        }
        StopCounter();
        if (count < 1)
            std::fill(std::begin(d.BlockLockTableItem), std::end(d.BlockLockTableItem), int16_t(0));
    });
    // Needed after a failure, when the exception has skipped the call inside the body.
    StopCounter();
    if (ok) {
        // Only the record part is copied back; members that TRFIDTagInfo adds to it keep their
        // values.
        static_cast<RFIDTagTypeRecord&>(description) = static_cast<const RFIDTagTypeRecord&>(d);
    } else {
        // The failure is noted in the tag, and the record is cleared so that it does not pass for
        // the description of the stored tag.
        tag_->InfoUnreadable = true;
        description.Clear();
    }
}

// ---------------------------------------------------------------- kind 1

std::string TRFIDTagManager::BuildSettingsBlock() const
{
    // The keys written here are the ones ParseSettingsBlock looks up, so a renamed key would read
    // as its default.
    const TRFIDEncodeSettings& s = tag_->Settings;
    TBlockWriter w;
    w.Int("AntennaOffset", s.AntennaOffset);
    w.Int("NumberOfRetries", s.NumberOfRetries);
    w.Int("RfidFlags", int32_t(s.RfidFlags));
    w.Int("MaxTagsToStop", s.MaxTagsToStop);
    w.Int("PowerAttenuation", s.PowerAttenuation);
    return w.Result();
}

std::string TRFIDTagManager::BuildDataFieldsBlock()
{
    TBlockWriter w;
    w.Int("NumOfDataFields", tag_->GetDataFieldCount());
    int i = 0;
    for (TRFIDTagData& field : tag_->DataFields) {
        // The field's index starts each key and the block's index follows: the number of the third
        // block in the first field is 0Block2nNum.
        const std::string f = std::to_string(i++);
        w.Int(f + "NumberOfBlocks", field.NumberOfBlocks());
        int j = 0;
        for (TRFIDBlockData& block : field.Blocks) {
            const std::string b = f + "Block" + std::to_string(j++);
            // Seven lines are written per block. ParseDataFieldsBlock relies on that number to
            // limit how many blocks it accepts, so a line added or removed here changes the
            // calculation there.
            w.Int(b + "nNum", block.nNum);
            w.Int(b + "nType", block.nType);
            w.Text(b + "Data", block.Data);
            // The stored id is refreshed from the linked variable first, which is why this method,
            // unlike the other two builders, cannot be const.
            block.VarID = block.Var ? block.Var->ID : -1;
            w.Int(b + "VarID", block.VarID);
            w.Int(b + "bBlockLocked", block.bBlockLocked);
            w.Int(b + "nFieldNameID", block.nFieldNameID);
            w.Int(b + "nFieldLength", block.nFieldLength);
        }
        w.Int(f + "IsEPC", field.IsEPC ? 1 : 0);
        w.Int(f + "EPCHeader", int32_t(field.EPCHeader));
        w.Int(f + "EPCEncodingID", int32_t(field.EPCEncodingID));
        w.Int(f + "FieldTypeID", int32_t(field.FieldTypeID));
        w.Int(f + "IsReadStoreRequired", field.IsReadStoreRequired ? 1 : 0);
        w.Int(f + "ReadStoreDataFormat", int32_t(field.ReadStoreDataFormat));
        w.Int(f + "OldFieldTypeFlags", int32_t(field.OldFieldTypeFlags));
        w.Int(f + "OldReadStoreDataFormat1", int32_t(field.OldReadStoreDataFormat1));
        w.Int(f + "OldReadStoreDataFormat2", int32_t(field.OldReadStoreDataFormat2));
        w.Int(f + "nBlockStart", int32_t(field.nBlockStart));
        w.Int(f + "nBlockLockStart", int32_t(field.nBlockLockStart));
        w.Int(f + "nBlockLockNumber", int32_t(field.nBlockLockNumber));
        w.Int(f + "bHasUnifiedBlocks", field.bHasUnifiedBlocks ? 1 : 0);
    }
    return w.Result();
}

std::string TRFIDTagManager::BuildTagTypeBlock() const
{
    TBlockWriter w;
    w.Int("TagID", tag_->TagId);
    // Without tag info the block consists of the TagID line alone.
    if (const TRFIDTagInfo* d = tag_->Info.get()) {
        w.Int("TagSize", d->TagSize);
        w.Int("EnumNumber", d->EnumNumber);
        w.Int("Flags", d->Flags);
        w.Int("BlockFlags", d->BlockFlags);
        w.Int("NumberOfBlocks", d->NumberOfBlocks);
        w.Int("NumberOfReservedBlocks", d->NumberOfReservedBlocks);
        w.Int("BlockSize", d->BlockSize);
        w.Int("IsAntennaAvailable", d->IsAntennaAvailable);
        w.Text("TagName", d->TagName);
        w.Int("ReservedBlocksStartingPosition", d->ReservedBlocksStartingPosition);
        w.Int("MaxRetryNumber", d->MaxRetryNumber);
        w.Int("SetupFlags", d->SetupFlags);
        w.Int("SetupFlagsDefValues", d->SetupFlagsDefValues);
        w.Int("MaxTagsToStop", d->MaxTagsToStop);
        w.Int("DefTagsToStop", d->DefTagsToStop);
        w.Int("Version", d->Version);
        w.Int("DefRetryNumber", d->DefRetryNumber);
        w.Int("RFIDElementFormatFlags", d->RFIDElementFormatFlags);
        w.Int("DefRFIDElementFormatFlag", d->DefRFIDElementFormatFlag);
        w.Int("DefBlockFlags", d->DefBlockFlags);
        w.Int("CustomEpcTypeTable1", d->CustomEpcTypeTable1);
        w.Int("CustomEpcTypeTable2", d->CustomEpcTypeTable2);
        w.Int("TagPictureID", d->TagPictureID);
        w.Int("SupportedDataFields", d->SupportedDataFields);
        w.Int("ReadStoreFlags", d->ReadStoreFlags);
        w.Text("UniqueIDValue", d->UniqueIDValue);
        w.Int("BlockLockSize", RfidRec::LockTableSize);
        for (int k = 0; k < RfidRec::LockTableSize; ++k)
            w.Int("BlockLockTableItem" + std::to_string(k), d->BlockLockTableItem[k]);
    }
    return w.Result();
}

int TRFIDTagManager::WriteTextBlocks()
{
    if (!io_ || !tag_)
        return 0;
    // The texts are complete before the section is opened, so the sub-streams receive nothing but
    // finished strings.
    const std::string settings = BuildSettingsBlock();
    const std::string fields = BuildDataFieldsBlock();
    const std::string tagType = BuildTagTypeBlock();
    TBlockWriter plugin;
    plugin.Text("PluginClassName", tag_->Plugin.PluginClassName.narrow());
    TIO& io = Begin("RFIDTAG", "rfidtag");
    WriteInStream(io, StreamText, [&] {
        io.WriteString(nullptr, settings);
        io.WriteString(nullptr, fields);
        io.WriteString(nullptr, tagType);
    });
    // The class name goes through a text block and its quoting. The setup data is written as
    // contents in the same sub-stream and needs no encoding.
    WriteInStream(io, StreamPlugin, [&] {
        io.WriteString(nullptr, plugin.Result());
        io.WriteContents(nullptr, tag_->Plugin.PluginSetupData);
    });
    End();
    return 1;
}

void TRFIDTagManager::ParseSettingsBlock(const std::string& block)
{
    TBlockReader r(block);
    TRFIDEncodeSettings& s = tag_->Settings;
    // A key missing from the block gives the default named here, so old values in the settings do
    // not survive the reading.
    s.AntennaOffset = r.Int("AntennaOffset", 0);
    s.NumberOfRetries = r.Int("NumberOfRetries", -1);
    s.RfidFlags = uint32_t(r.Int("RfidFlags", 0));
    s.MaxTagsToStop = r.Int("MaxTagsToStop", -1);
    s.PowerAttenuation = r.Int("PowerAttenuation", -1);
}

void TRFIDTagManager::ParseTagTypeBlock(const std::string& block)
{
    TBlockReader r(block);
    const int id = r.Int("TagID", -1);
    // The type is selected first and the values of the block are written over its description, so
    // the label keeps the description it was stored with.
    tag_->SelectTag(id, false);
    // Selecting the type may leave no description, for instance for an unknown id, and the lines
    // below need one to fill.
    if (!tag_->Info)
        tag_->Info = std::make_unique<TRFIDTagInfo>(label_, id);
    TRFIDTagInfo& d = *tag_->Info;
    d.TagID = int16_t(id);
    // Cuts to 16 bits: 65535 in the text becomes -1.
    const auto s16 = [&](const char* key) { return int16_t(r.Int(key, 0)); };
    d.TagSize = s16("TagSize");
    d.EnumNumber = s16("EnumNumber");
    d.Flags = s16("Flags");
    d.BlockFlags = s16("BlockFlags");
    d.NumberOfBlocks = s16("NumberOfBlocks");
    d.NumberOfReservedBlocks = s16("NumberOfReservedBlocks");
    d.BlockSize = s16("BlockSize");
    d.IsAntennaAvailable = s16("IsAntennaAvailable");
    d.SetTagName(r.Text("TagName"));
    d.ReservedBlocksStartingPosition = s16("ReservedBlocksStartingPosition");
    d.MaxRetryNumber = s16("MaxRetryNumber");
    d.SetupFlags = r.Int("SetupFlags", 0);
    d.SetupFlagsDefValues = r.Int("SetupFlagsDefValues", 0);
    d.MaxTagsToStop = s16("MaxTagsToStop");
    d.DefTagsToStop = s16("DefTagsToStop");
    d.Version = s16("Version");
    d.DefRetryNumber = s16("DefRetryNumber");
    d.RFIDElementFormatFlags = s16("RFIDElementFormatFlags");
    d.DefRFIDElementFormatFlag = s16("DefRFIDElementFormatFlag");
    d.DefBlockFlags = s16("DefBlockFlags");
    d.CustomEpcTypeTable1 = r.Int("CustomEpcTypeTable1", 0);
    d.CustomEpcTypeTable2 = r.Int("CustomEpcTypeTable2", 0);
    d.TagPictureID = s16("TagPictureID");
    d.SupportedDataFields = r.Int("SupportedDataFields", 0);
    d.ReadStoreFlags = s16("ReadStoreFlags");
    d.SetUniqueIDValue(r.Text("UniqueIDValue"));
    // The smaller of the two sizes keeps the loop inside the table; places the block does not
    // cover keep their values.
    const int locks = std::min(r.Int("BlockLockSize", 0), RfidRec::LockTableSize);
    for (int k = 0; k < locks; ++k)
        d.BlockLockTableItem[k] = int16_t(r.Int("BlockLockTableItem" + std::to_string(k), 0));
}

void TRFIDTagManager::ParseDataFieldsBlock(const std::string& block)
{
    TBlockReader r(block);
    // The count is held between 0 and the smaller of 32 and the number of lines, before memory is
    // reserved for it.
    const int count = std::clamp(r.Int("NumOfDataFields", 0), 0, std::min(MaxDataFields, r.Lines()));
    // A block without fields does not remove a single field the tag already has, such as the one
    // kind 0 has just read.
    if (count == 0 && tag_->GetDataFieldCount() == 1)
        return;
    std::vector<TRFIDTagData> fields(static_cast<size_t>(count));
    // Every block written takes seven lines: no more blocks than that can
    // be in the block, whatever the counts say.
    int budget = r.Lines() / 7 + 1;
    for (int i = 0; i < count; ++i) {
        TRFIDTagData& field = fields[size_t(i)];
        const std::string f = std::to_string(i);
        // The limit cannot fall below 0, as std::clamp requires, because no field takes more than
        // the budget has left.
        const int blocks = std::clamp(r.Int(f + "NumberOfBlocks", 0), 0, std::min(MaxBlocks, budget));
        // The budget is shared by the fields. One field with two blocks is written as 1 + 14 + 14
        // = 29 lines; Lines() gives 30 and the budget starts at 30 / 7 + 1 = 5, enough for both.
        budget -= blocks;
        for (int j = 0; j < blocks; ++j) {
            const std::string b = f + "Block" + std::to_string(j);
            TRFIDBlockData item;
            item.nNum = r.Int(b + "nNum", 0);
            item.nType = r.Int(b + "nType", 4);
            item.Data = r.Text(b + "Data");
            item.VarID = r.Int(b + "VarID", -1);
            // The id stays in VarID next to the pointer, so the link is known by number even if no
            // variable was found.
            item.Var = FindVariable(label_, item.VarID);
            item.bBlockLocked = r.Int(b + "bBlockLocked", 0);
            item.nFieldNameID = r.Int(b + "nFieldNameID", 0);
            item.nFieldLength = r.Int(b + "nFieldLength", 0);
            field.Blocks.push_back(std::move(item));
        }
        field.IsEPC = r.Int(f + "IsEPC", 0) != 0;
        field.EPCHeader = uint32_t(r.Int(f + "EPCHeader", 0));
        field.EPCEncodingID = uint32_t(r.Int(f + "EPCEncodingID", 0));
        field.FieldTypeID = uint32_t(r.Int(f + "FieldTypeID", 0));
        field.IsReadStoreRequired = r.Int(f + "IsReadStoreRequired", 0) != 0;
        field.ReadStoreDataFormat = uint32_t(r.Int(f + "ReadStoreDataFormat", 128));
        field.OldFieldTypeFlags = uint32_t(r.Int(f + "OldFieldTypeFlags", 0));
        field.OldReadStoreDataFormat1 = uint32_t(r.Int(f + "OldReadStoreDataFormat1", 128));
        field.OldReadStoreDataFormat2 = uint32_t(r.Int(f + "OldReadStoreDataFormat2", 128));
        field.nBlockStart = uint32_t(r.Int(f + "nBlockStart", 0));
        field.nBlockLockStart = uint32_t(r.Int(f + "nBlockLockStart", 0));
        field.nBlockLockNumber = uint32_t(r.Int(f + "nBlockLockNumber", 0));
        field.bHasUnifiedBlocks = r.Int(f + "bHasUnifiedBlocks", 0) != 0;
    }
    // The list is built aside and replaces the tag's fields in one step.
    tag_->DataFields = std::move(fields);
}

// Returns 1 if both sub-streams were read. With 0 the tag is either unchanged, when the text
// blocks failed, or has the three blocks but no new plugin data.
int TRFIDTagManager::ReadTextBlocks()
{
    if (!io_ || !tag_)
        return 0;
    TIO& io = Begin("RFIDTAG", "rfidtag");
    std::string settings, fields, tagType;
    // The three strings are read before any is parsed, so a read that fails leaves the tag as it
    // was.
    if (!InStream(io, StreamText, [&] {
            settings = io.ReadString();
            fields = io.ReadString();
            tagType = io.ReadString();
        })) {
        End();
        return 0;
    }
    ParseSettingsBlock(settings);
    // The tag type is parsed before the fields although it is stored after them: selecting a type
    // acts on the tag, and the fields from the block must be what remains.
    ParseTagTypeBlock(tagType);
    ParseDataFieldsBlock(fields);
    std::string plugin;
    TLumoContents setup;
    const bool pluginRead = InStream(io, StreamPlugin, [&] {
        // Both values go into local variables first, so a failure between them does not pair a new
        // class name with old setup data.
        plugin = io.ReadString();
        setup = io.ReadContents();
    });
    End();
    if (!pluginRead) {
        // The class name keeps its earlier value here and the blocks parsed above stay in the tag.
        tag_->Plugin.PluginSetupData = TLumoContents("");
        return 0;
    }
    tag_->Plugin.PluginClassName = TLumoContents(TBlockReader(plugin).Text("PluginClassName"));
    tag_->Plugin.PluginSetupData = setup;
    return 1;
}

// ---------------------------------------------------------------- the label's calls

bool TRFIDTag::ReadProfile(TIO& io)
{
    TRFIDTagManager manager(this, Label, &io, nullptr);
    // The order matters twice: it is the order of writing, and it lets the fuller text blocks
    // replace the values of kind 0. If they cannot be read, what kind 0 gave stands. The results
    // are not looked at, so a damaged tag does not stop the label from loading.
    manager.Read(0);
    manager.Read(1);
    return true;
}

bool TRFIDTag::WriteProfile(TIO& io)
{
    TRFIDTagManager manager(this, Label, &io, nullptr);
    // Both forms are written each time, in the order ReadProfile expects. As with reading, the
    // results are not passed on and the return value is true.
    manager.Write(0);
    manager.Write(1);
    return true;
}
