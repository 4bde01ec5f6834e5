/*
 * Converts label texts between their whole form and the form a file can hold, and carries the
 * whole texts through the binary form. A writer calls WriteLabelText for an item and
 * WriteWholeTexts for its record; the reader must mirror this with ReadLabelText and
 * ReadWholeTexts, in the same order and with the same counts. In a single stream with a
 * TRecordTexts companion the records queue there until Write puts them out as one block. The
 * blocks meant for a stream's end close with their own byte size, so a reader can find them
 * backwards from the end.
 */
#include "designer/model/services/LabelTexts.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "platform/win/codepage/CodePage.h"

#include <QStringDecoder>

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

TLumoContents StoredForm(const TLumoContents& text)
{
    if (!text.is_wide())
        return text;
    // The narrow copy counts only if nothing was lost: on a Western code page a wide "é" comes
    // back narrow, while a Cyrillic text is returned wide as it was.
    bool lossy = false;
    std::string narrow = WideToAnsi(text.wstr(), CP_ACP, &lossy);
    return lossy ? text : TLumoContents(narrow);
}

std::string ByteForm(const TLumoContents& text)
{
    // Goes through StoredForm first, so a wide text that fits the code page gives code page bytes
    // and not UTF-8.
    const TLumoContents stored = StoredForm(text);
    return stored.is_wide() ? stored.utf8() : stored.str();
}

TLumoContents FromByteForm(const std::string& bytes)
{
    const QByteArray raw(bytes.data(), qsizetype(bytes.size()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder; hasError tells nothing before it. The
    // text itself is not needed. Stateless makes a sequence cut off at the end an error too, so a
    // lone 0xE9 is taken as code page text, while C3 A9 is taken as UTF-8.
    [[maybe_unused]] const QString text = decoder.decode(raw);
    if (decoder.hasError())
        return TLumoContents(bytes);
    return TLumoContents::FromUtf8(bytes);
}

TLumoContents WholeText(const std::string& narrow, const TLumoContents& kept)
{
    // Compares contents, not history: a member that was changed and then set back to the same
    // bytes gets its wide text again.
    if (kept.is_wide() && kept.narrow() == narrow)
        return kept;
    return TLumoContents(narrow);
}

TLumoContents CutText(const TLumoContents& text, int limit)
{
    if (limit < 0 || text.length() <= limit)
        return text;
    if (!text.is_wide())
        return TLumoContents(text.str().substr(0, size_t(limit)));
    std::u16string wide = text.wstr().substr(0, size_t(limit));
    // A high surrogate in last place has lost its other half, so it goes too and the result may be
    // one unit short of limit. With limit 3, "ab" and a surrogate pair (4 units) become "ab".
    if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF)
        wide.pop_back();
    return TLumoContents(wide);
}

bool IsBinaryForm(const TIO& io)
{
    // Binary is whatever is neither of the two text-based classes. A further text-based TIO class
    // must be named here, or its items would be written narrow.
    return dynamic_cast<const TProfileIO*>(&io) == nullptr && dynamic_cast<const TXmlIO*>(&io) == nullptr;
}

void WriteLabelText(TIO& io, const char* name, const TLumoContents& text)
{
    // The narrow item may lose characters, so the record must also pass the text to
    // WriteWholeTexts.
    if (IsBinaryForm(io))
        io.WriteString(name, text.narrow(), true);
    else
        io.WriteContents(name, StoredForm(text));
}

TLumoContents ReadLabelText(TIO& io, int limit)
{
    if (!IsBinaryForm(io))
        return CutText(io.ReadContents(), limit);
    if (limit < 0)
        return TLumoContents(io.ReadString());
    // One byte more than limit leaves room for the terminator. The returned count sets the length,
    // and a negative one gives an empty text.
    std::vector<char> buffer(size_t(limit) + 1, '\0');
    const int n = io.ReadCString(buffer.data(), limit + 1);
    return TLumoContents(std::string(buffer.data(), size_t(n < 0 ? 0 : n)));
}

namespace {

// The stored forms of a record's texts and its further ones, as the block
// at a stream's end holds them.
std::vector<TLumoContents> StoredTexts(std::initializer_list<const TLumoContents*> texts,
                                       std::initializer_list<const TLumoContents*> further)
{
    std::vector<TLumoContents> stored;
    for (const TLumoContents* text : texts)
        stored.push_back(StoredForm(*text));
    // Appended to the same flat list, so a reader splits it by its own count of fixed texts: with
    // two texts and one further, the further one is at index 2.
    for (const TLumoContents* text : further)
        stored.push_back(StoredForm(*text));
    return stored;
}

} // namespace

void WriteWholeTexts(TIO& io, std::initializer_list<const TLumoContents*> texts)
{
    if (!IsBinaryForm(io))
        return;
    // Must come before the sub-stream write: in a single stream the texts would otherwise stand
    // inside the record, where an 8-bit reader would stop.
    if (TRecordTexts* atEnd = TRecordTexts::Of(io)) {
        atEnd->Hold(StoredTexts(texts, {}));
        return;
    }
    WriteInStream(io, WholeTextStream, [&] {
        for (const TLumoContents* text : texts)
            io.WriteContents(nullptr, StoredForm(*text));
    });
}

bool ReadWholeTexts(TIO& io, std::initializer_list<TLumoContents*> texts)
{
    if (!IsBinaryForm(io))
        return false;
    // Collected aside, so that the caller's texts stay untouched until the whole record has been
    // read.
    std::vector<TLumoContents> read;
    if (!ReadInStream(io, WholeTextStream, [&] {
            for (size_t i = 0; i < texts.size(); ++i)
                read.push_back(io.ReadContents());
        })) {
        // Drops what a failed attempt may have added before the companion is asked. Take wants
        // exactly this count of texts.
        read.clear();
        TRecordTexts* atEnd = TRecordTexts::Of(io);
        if (!atEnd || !atEnd->Take(texts.size(), read))
            return false;
    }
    size_t i = 0;
    for (TLumoContents* text : texts)
        *text = std::move(read[i++]);
    return true;
}

void WriteWholeTexts(TIO& io, std::initializer_list<const TLumoContents*> texts,
                     std::initializer_list<const TLumoContents*> further)
{
    // One text that is not empty is enough to write them all, the empty ones included, because a
    // reader tells them apart by position. When all are empty, the record is written just as
    // without further texts.
    const bool any = std::any_of(further.begin(), further.end(), [](const TLumoContents* t) { return !t->empty(); });
    // In one plain stream without record texts the items would stand in
    // the record itself: there the texts go as before, without further ones.
    if (!any || !IsBinaryForm(io) || (io.IsSingleStream() && !TRecordTexts::Of(io))) {
        WriteWholeTexts(io, texts);
        return;
    }
    if (TRecordTexts* atEnd = TRecordTexts::Of(io)) {
        atEnd->Hold(StoredTexts(texts, further));
        return;
    }
    WriteInStream(io, WholeTextStream, [&] {
        for (const TLumoContents* text : texts)
            io.WriteContents(nullptr, StoredForm(*text));
        // A number, never a text value: a reader that knows no further
        // texts meets no text of this record where it looks for the next
        // record's.
        io.WriteULong(nullptr, uint32_t(further.size()));
        for (const TLumoContents* text : further)
            io.WriteContents(nullptr, StoredForm(*text));
    });
}

bool ReadWholeTexts(TIO& io, std::initializer_list<TLumoContents*> texts,
                    std::initializer_list<TLumoContents*> further)
{
    if (!IsBinaryForm(io))
        return false;
    std::vector<TLumoContents> read;
    if (ReadInStream(io, WholeTextStream, [&] {
            for (size_t i = 0; i < texts.size(); ++i)
                read.push_back(io.ReadContents());
        })) {
        // Further texts follow their number; a text value or the stream's
        // end where it stands is the next record's (the reader stays). In
        // one plain stream the record's own items follow: none stand there.
        if (!io.IsSingleStream())
            ReadInStream(io, WholeTextStream, [&] {
            const uint32_t count = io.ReadULong();
            // Refuses a damaged number before the loop tries to read that many texts.
            if (count > 4096)
                throw TXIO("too many further texts");
            for (uint32_t i = 0; i < count; ++i)
                read.push_back(io.ReadContents());
        });
    } else {
        read.clear();
        TRecordTexts* atEnd = TRecordTexts::Of(io);
        // TakeAtLeast and not Take, since the record may end with further texts.
        if (!atEnd || !atEnd->TakeAtLeast(texts.size(), read))
            return false;
    }
    size_t i = 0;
    for (TLumoContents* text : texts)
        *text = std::move(read[i++]);
    // Takes as many further texts as both sides know. If the file holds three and the caller asks
    // for one, the first is used; if the file holds fewer, the remaining targets keep their
    // values.
    for (TLumoContents* text : further)
        if (i < read.size())
            *text = std::move(read[i++]);
    return true;
}

namespace {

// The bytes of a text value: kind tag, form, length, characters.
size_t StoredSize(const TLumoContents& text)
{
    // Must agree byte for byte with what WriteContents writes, because readers seek by these sums.
    // A narrow text of 4 characters takes 10 bytes, a wide one of 4 units 14.
    return 6 + size_t(text.length()) * (text.is_wide() ? 2 : 1);
}

// The bytes of a u32 item.
constexpr size_t CountSize = 5;

} // namespace

void WriteTrailingTexts(TIO& io, std::initializer_list<const TLumoContents*> texts)
{
    if (!IsBinaryForm(io))
        return;
    WriteInStream(io, WholeTextStream, [&] {
        // Sums the stored forms and leaves out the closing number. A narrow text of 2 characters
        // and a wide one of 3 units give 8 + 12 = 20, followed by the 5 bytes of the number.
        size_t size = 0;
        for (const TLumoContents* text : texts) {
            const TLumoContents stored = StoredForm(*text);
            io.WriteContents(nullptr, stored);
            size += StoredSize(stored);
        }
        io.WriteULong(nullptr, uint32_t(size));
    });
}

bool ReadTrailingTexts(TIO& io, std::initializer_list<TLumoContents*> texts)
{
    if (!IsBinaryForm(io))
        return false;
    std::vector<TLumoContents> read;
    size_t size = 0;
    uint32_t given = 0;
    // Works out the size again from what was read. A different closing number means that these
    // items were not trailing texts, and the caller's texts stay as they are.
    if (!ReadInStream(io, WholeTextStream, [&] {
            for (size_t i = 0; i < texts.size(); ++i) {
                read.push_back(io.ReadContents());
                size += StoredSize(read.back());
            }
            given = io.ReadULong();
        }) ||
        given != size)
        return false;
    size_t i = 0;
    for (TLumoContents* text : texts)
        *text = std::move(read[i++]);
    return true;
}

bool FindTrailingTexts(const std::vector<uint8_t>& tail, size_t count, std::vector<TLumoContents>& texts)
{
    if (tail.size() < CountSize)
        return false;
    // TIO gets only a raw pointer to this stream, so each stream is declared before the TIO that
    // reads it and is destroyed after it.
    const auto reader = [](const uint8_t* from, size_t n) {
        return std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(from), n));
    };
    try {
        auto countBytes = reader(tail.data() + tail.size() - CountSize, CountSize);
        TIO countIO;
        countIO.AttachSingleInStream(countBytes.get());
        countIO.Open();
        const size_t size = countIO.ReadULong();
        // Keeps the start of the texts inside the buffer. With a tail of 100 bytes and a size of
        // 20, the number starts at 95 and the texts at 75.
        if (size > tail.size() - CountSize)
            return false;
        auto textBytes = reader(tail.data() + tail.size() - CountSize - size, size);
        TIO io;
        io.AttachSingleInStream(textBytes.get());
        io.Open();
        std::vector<TLumoContents> read;
        size_t used = 0;
        for (size_t i = 0; i < count; ++i) {
            read.push_back(io.ReadContents());
            used += StoredSize(read.back());
        }
        // Bytes left over mean that the block holds something other than count texts.
        if (used != size)
            return false;
        texts = std::move(read);
        return true;
    } catch (const TXIO&) {
        // Bytes that do not parse are an ordinary "not found" here, since the tail may belong to a
        // file without such texts.
        return false;
    }
}

size_t TrailingTextsRoom(size_t count, size_t limit)
{
    // The worst case is every text wide and at full length: two texts of at most 100 units need 2
    // * 206 + 5 = 417 bytes.
    return count * (6 + 2 * limit) + CountSize;
}

// ---------------------------------------------------------------- the records' texts at a stream's end

namespace {

// The most texts one record keeps: a variable keeps two (its name and
// description); a prompted variable's prompt and a function's description
// are records of one text. A record without texts is never written.
constexpr int32_t MaxRecordTexts = 4;

// Reads the block's items where the reader stands; throws TXIO when they do
// not hold together.
std::vector<std::vector<TLumoContents>> ReadRecordTextItems(TIO& io)
{
    std::vector<std::vector<TLumoContents>> records;
    const int32_t count = io.ReadInt();
    if (count < 0)
        throw TXIO("damaged record texts");
    // Starts with the item for the number of records; the closing size does not count itself. One
    // record with a narrow text of 2 characters gives 5 + 5 + 8 = 18.
    size_t size = CountSize;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t n = io.ReadInt();
        // The limit covers a record's further texts too. A single record beyond it makes the whole
        // block unreadable, so raise MaxRecordTexts before a record holds more.
        if (n < 1 || n > MaxRecordTexts)
            throw TXIO("damaged record texts");
        size += CountSize;
        std::vector<TLumoContents> texts;
        for (int32_t t = 0; t < n; ++t) {
            texts.push_back(io.ReadContents());
            size += StoredSize(texts.back());
        }
        records.push_back(std::move(texts));
    }
    if (io.ReadULong() != size)
        throw TXIO("damaged record texts");
    return records;
}

// Reads the block that the stream ends with, which must start at from or
// later: its records, and where it starts. Throws TXIO when the stream does
// not end with one.
int64_t ReadBlockAtEnd(TIO& io, int64_t from, std::vector<std::vector<TLumoContents>>& records)
{
    const int64_t end = io.InSize();
    if (end - from < int64_t(CountSize))
        throw TXIO("no record texts");
    io.SeekIn(end - int64_t(CountSize));
    // Steps back over the closing number and the items it counts: with the end at 1000 and a size
    // of 18, the block begins at 977.
    const int64_t begin = end - int64_t(CountSize) - int64_t(io.ReadULong());
    if (begin < from)
        throw TXIO("no record texts");
    io.SeekIn(begin);
    // The block must end exactly at the stream's end. records may already be filled when this
    // throws, so a caller that goes on must clear them.
    if (!ReadInStream(io, WholeTextStream, [&] { records = ReadRecordTextItems(io); }) || io.TellIn() != end)
        throw TXIO("no record texts");
    return begin;
}

} // namespace

TRecordTexts::TRecordTexts(TIO& io) : io_(io), previous_(io.GetCompanion())
{
    // Companions nest: the earlier one is put back on destruction, so they must be destroyed in
    // reverse order, and io must outlive them.
    io_.SetCompanion(this);
}

TRecordTexts::~TRecordTexts()
{
    io_.SetCompanion(previous_);
}

TRecordTexts* TRecordTexts::Of(TIO& io)
{
    // Gives null for text forms and for files with sub-streams even while a companion is set, so
    // their records take the other path.
    return io.IsSingleStream() && IsBinaryForm(io) ? dynamic_cast<TRecordTexts*>(io.GetCompanion()) : nullptr;
}

void TRecordTexts::Hold(std::vector<TLumoContents> texts)
{
    records_.push_back(std::move(texts));
}

void TRecordTexts::Write()
{
    WriteInStream(io_, WholeTextStream, [&] {
        // Counts as ReadRecordTextItems does; a change to one needs the same change in the other.
        // Call this after the last record's Hold, or that record is left out.
        size_t size = CountSize;
        io_.WriteInt(nullptr, int32_t(records_.size()));
        for (const std::vector<TLumoContents>& texts : records_) {
            io_.WriteInt(nullptr, int32_t(texts.size()));
            size += CountSize;
            for (const TLumoContents& text : texts) {
                io_.WriteContents(nullptr, text);
                size += StoredSize(text);
            }
        }
        io_.WriteULong(nullptr, uint32_t(size));
    });
}

bool TRecordTexts::Find()
{
    records_.clear();
    next_ = 0;
    if (!io_.IsSingleStream() || !IsBinaryForm(io_))
        return false;
    // Stays -1 when the position could not be read, and then there is nowhere to return to.
    int64_t start = -1;
    try {
        start = io_.TellIn();
        ReadBlockAtEnd(io_, start, records_);
    } catch (const TXIO&) {
        records_.clear();
    }
    if (start >= 0) {
        try {
            io_.SeekIn(start);
        } catch (const TXIO&) {
        }
    }
    // A block with no records counts as none.
    return !records_.empty();
}

int64_t TRecordTexts::StartIn(std::istream& in, int64_t size)
{
    TIO io;
    io.AttachSingleInStream(&in);
    try {
        io.Open();
        std::vector<std::vector<TLumoContents>> records;
        // Parses the block just to prove that it is one; the records are dropped. On failure the
        // result is size, so the bytes before the result are the label's own in both cases.
        return ReadBlockAtEnd(io, 0, records);
    } catch (const TXIO&) {
        return size;
    }
}

bool TRecordTexts::TakeAtLeast(size_t count, std::vector<TLumoContents>& texts)
{
    if (next_ >= records_.size() || records_[next_].size() < count) {
        // Moves to the end so that later calls fail too, as texts would otherwise go to the wrong
        // record.
        next_ = records_.size();
        return false;
    }
    texts = records_[next_++];
    return true;
}

bool TRecordTexts::Take(size_t count, std::vector<TLumoContents>& texts)
{
    // A record that also holds further texts fails here; it must be read with the overload that
    // takes further texts.
    if (next_ >= records_.size() || records_[next_].size() != count) {
        next_ = records_.size();
        return false;
    }
    texts = records_[next_++];
    return true;
}
