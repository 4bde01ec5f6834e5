// The language dialog: lists the installed user-interface languages by
// name, marks the current one and, when the user picks another, stores the
// choice in the preferences for the next start. The running program keeps
// the language module it has loaded.
#pragma once

#include "components/lgood/THelpDialog.h"
#include "platform/framework/TListBox.h"

#include <string>
#include <vector>

// The dialog's resource and its list box.
constexpr int DialogLanguage = 26;
constexpr int IdLanguageList = 101;
// Texts: the first display name of a language (plus its number), the notice
// shown when another language was chosen and its caption.
constexpr UINT TextFirstLanguageName = 7899;
constexpr UINT TextLanguageChanged = 9158;
constexpr UINT TextLanguageCaption = 7827;

// The transfer record of the dialog: the list's texts, each item's data (the
// language's place in the language table) and the selection.
struct TLangDialogXfer {
    TListBoxData Languages;
};

class TLangDialog : public THelpDialog {
public:
    TLangDialog(TWindow* parent, int resId = DialogLanguage, HINSTANCE module = nullptr);
    ~TLangDialog() override;

    // On OK: takes over the chosen language (see the .cpp) and answers the
    // base class's answer.
    bool CanClose() override;

    // The dialog's transfer record, as the list was filled and chosen in.
    const TLangDialogXfer& Transfer() const { return Xfer; }

protected:
    void SetupWindow() override;

private:
    TLangDialogXfer Xfer;
    TListBox* List = nullptr;
};

// The language numbers that "OEMLanguages" of section OTHER permits; empty
// when every language is permitted (the value is empty, missing or holds no
// language number). The value is stored scrambled (ScrambleText with the key
// OemLanguagesKey) and holds the permitted numbers separated by commas.
constexpr const char* OemLanguagesKey = "KavexOEM";
std::vector<int> PermittedLanguages();
// The stored form of a list of permitted language numbers.
std::string EncodeOemLanguages(const std::vector<int>& languageNumbers);
