/*
 * Fills a list with the interface languages of the DeskTop table, limited to the permitted numbers
 * when the profile names some, and writes the user's pick back to DeskTop. SetupWindow builds the
 * transfer record and tags each row with its table index; CanClose reads the record back and uses
 * that index to find the module. The permitted numbers travel as a scrambled, comma-separated text
 * that EncodeOemLanguages produces and PermittedLanguages reads.
 */
#include "designer/ui/frame/TLangDialog.h"

#include "platform/framework/DialogLayout.h"

#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TRegProfile.h"
#include "designer/model/services/Utilities.h"
#include "platform/util/TextUtil.h"
#include "platform/win/shell/MessageBox.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Longest stored value of "OEMLanguages".
constexpr int OemValueSize = 512;

int LanguageTableCount()
{
    // The clamp keeps loops and index checks within 0 to MaxLanguages, even if the count is
    // negative or too large.
    return std::clamp<int>(DeskTop.LanguageCount, 0, TDeskTop::MaxLanguages);
}

} // namespace

std::vector<int> PermittedLanguages()
{
    std::vector<int> numbers;
    TRegProfile other(SectionOther, true, true);
    const std::string stored = other.GetStringValue("OEMLanguages", "", OemValueSize);
    if (stored.empty())
        return numbers;
    // One byte more than the stored text leaves room for a terminator; the result is then cut at
    // the first zero byte.
    std::string plain(stored.size() + 1, '\0');
    if (UnscrambleText(OemLanguagesKey, stored.c_str(), plain.data()) <= 0)
        return numbers;
    plain.resize(std::char_traits<char>::length(plain.c_str()));
    size_t start = 0;
    while (start < plain.size()) {
        size_t end = plain.find(',', start);
        if (end == std::string::npos)
            end = plain.size();
        const std::string item = plain.substr(start, end - start);
        char* rest = nullptr;
        const long number = std::strtol(item.c_str(), &rest, 10);
        // An item counts only if the whole of it is a number from 1 to 99999, so "3,,7x,12" gives
        // 3 and 12.
        if (!item.empty() && rest && *rest == '\0' && number > 0 && number < 100000)
            numbers.push_back(int(number));
        start = end + 1;
    }
    return numbers;
}

std::string EncodeOemLanguages(const std::vector<int>& languageNumbers)
{
    std::string plain;
    for (int n : languageNumbers)
    {
        if (!plain.empty())
            plain += ',';
        plain += std::to_string(n);
    }
    if (plain.empty())
        return plain;
    std::string out(plain.size() + 1, '\0');
    ScrambleText(OemLanguagesKey, plain.c_str(), out.data());
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

TLangDialog::TLangDialog(TWindow* parent, int resId, HINSTANCE module) : THelpDialog(parent, resId, module)
{
    List = new TListBox(this, IdLanguageList);
    AddDialogButtons(this);
    SetTransferBuffer(&Xfer);
}

TLangDialog::~TLangDialog() = default;

void TLangDialog::SetupWindow()
{
    const std::vector<int> permitted = PermittedLanguages();
    TListBoxData& list = Xfer.Languages;
    list.Clear();
    const int count = LanguageTableCount();
    for (int i = 0; i < count; ++i) {
        const int number = DeskTop.LanguageIds[i];
        // An empty list lifts the restriction. Skipped languages make row numbers differ from
        // table indexes, so each row carries i as its data.
        if (!permitted.empty() && std::find(permitted.begin(), permitted.end(), number) == permitted.end())
            continue;
        std::string name;
        if (LoadStringById(nullptr, TextFirstLanguageName + UINT(number), name) <= 0)
            name = DeskTop.LanguageNames[i];
        const bool current = textutil::AsciiIEquals(DeskTop.LanguageModules[i], DeskTop.CurrentModule);
        list.AddStringItem(name, uint64_t(i), current);
    }
    THelpDialog::SetupWindow();
}

bool TLangDialog::CanClose()
{
    // The base class's answer is kept for the return value only; the choice is taken over whatever
    // it is.
    const bool answer = THelpDialog::CanClose();

    TransferData(tdGetData);
    const TListBoxData& list = Xfer.Languages;
    const int selected = list.GetSelIndex();
    // A negative index means that no row is chosen, and the current module then stays as it is.
    if (selected >= 0) {
        const uint64_t index = list.GetItemData(selected);
        if (index < uint64_t(LanguageTableCount())) {
            const std::string& module = DeskTop.LanguageModules[index];
            if (!textutil::AsciiIEquals(module, DeskTop.CurrentModule)) {
                std::string text;
                std::string caption;
                LoadStringById(nullptr, TextLanguageChanged, text);
                LoadStringById(nullptr, TextLanguageCaption, caption);
                ::MessageBox(GetHandle(), text.c_str(), caption.c_str(), MB_OK);
                DeskTop.CurrentModule = module;
            }
        }
    }
    DeskTop.SavePreferences(true);
    return answer;
}
