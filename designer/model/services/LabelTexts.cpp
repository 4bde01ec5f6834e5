#include "designer/model/services/LabelTexts.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "platform/win/codepage/CodePage.h"

#include <vector>

TLumoContents StoredForm(const TLumoContents& text)
{
    if (!text.is_wide())
        return text;
    bool lossy = false;
    std::string narrow = WideToAnsi(text.wstr(), CP_ACP, &lossy);
    return lossy ? text : TLumoContents(narrow);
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
