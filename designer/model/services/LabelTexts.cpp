#include "designer/model/services/LabelTexts.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "platform/win/codepage/CodePage.h"

#include <QStringDecoder>

#include <memory>
#include <sstream>
#include <vector>

TLumoContents StoredForm(const TLumoContents& text)
{
    if (!text.is_wide())
        return text;
    bool lossy = false;
    std::string narrow = WideToAnsi(text.wstr(), CP_ACP, &lossy);
    return lossy ? text : TLumoContents(narrow);
}

std::string ByteForm(const TLumoContents& text)
{
    const TLumoContents stored = StoredForm(text);
    return stored.is_wide() ? stored.utf8() : stored.str();
}

TLumoContents FromByteForm(const std::string& bytes)
{
    const QByteArray raw(bytes.data(), qsizetype(bytes.size()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(raw);
    if (decoder.hasError())
        return TLumoContents(bytes);
    return TLumoContents::FromUtf8(bytes);
}

TLumoContents WholeText(const std::string& narrow, const TLumoContents& kept)
{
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
    if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF)
        wide.pop_back();
    return TLumoContents(wide);
}

bool IsBinaryForm(const TIO& io)
{
    return dynamic_cast<const TProfileIO*>(&io) == nullptr && dynamic_cast<const TXmlIO*>(&io) == nullptr;
}

void WriteLabelText(TIO& io, const char* name, const TLumoContents& text)
{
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
    std::vector<char> buffer(size_t(limit) + 1, '\0');
    const int n = io.ReadCString(buffer.data(), limit + 1);
    return TLumoContents(std::string(buffer.data(), size_t(n < 0 ? 0 : n)));
}

void WriteWholeTexts(TIO& io, std::initializer_list<const TLumoContents*> texts)
{
    if (!IsBinaryForm(io))
        return;
    WriteInStream(io, WholeTextStream, [&] {
        for (const TLumoContents* text : texts)
            io.WriteContents(nullptr, StoredForm(*text));
    });
}

bool ReadWholeTexts(TIO& io, std::initializer_list<TLumoContents*> texts)
{
    if (!IsBinaryForm(io))
        return false;
    std::vector<TLumoContents> read;
    if (!ReadInStream(io, WholeTextStream, [&] {
            for (size_t i = 0; i < texts.size(); ++i)
                read.push_back(io.ReadContents());
        }))
        return false;
    size_t i = 0;
    for (TLumoContents* text : texts)
        *text = std::move(read[i++]);
    return true;
}

namespace {

// The bytes of a text value: kind tag, form, length, characters.
size_t StoredSize(const TLumoContents& text)
{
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
    const auto reader = [](const uint8_t* from, size_t n) {
        return std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(from), n));
    };
    try {
        auto countBytes = reader(tail.data() + tail.size() - CountSize, CountSize);
        TIO countIO;
        countIO.AttachSingleInStream(countBytes.get());
        countIO.Open();
        const size_t size = countIO.ReadULong();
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
        if (used != size)
            return false;
        texts = std::move(read);
        return true;
    } catch (const TXIO&) {
        return false;
    }
}

size_t TrailingTextsRoom(size_t count, size_t limit)
{
    return count * (6 + 2 * limit) + CountSize;
}
