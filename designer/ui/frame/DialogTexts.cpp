/*
 * Looks dialog texts up in the current language module each time one is asked for and converts
 * what it finds to the ANSI code page. The installed loaders send dialogs, paged dialogs and
 * wizards through these lookups.
 */
#include "designer/ui/frame/DialogTexts.h"

#include "components/lgood/TPagedDialog.h"
#include "designer/model/services/LanguageModule.h"
#include "platform/framework/TDialog.h"
#include "platform/win/codepage/CodePage.h"

std::string DialogText(int resId, std::string_view key, const char* fallback)
{
    if (CurrentLanguageModule) {
        const std::string text = CurrentLanguageModule->FindValue("DIALOG " + std::to_string(resId), key);
        if (!text.empty())
            return Utf8ToAnsi(text);
    }
    return fallback ? std::string(fallback) : std::string();
}

std::string DialogText(int resId, int controlId, const char* fallback)
{
    return DialogText(resId, std::to_string(controlId), fallback);
}

void InstallDialogTextLoaders()
{
    TDialog::SetTextLoader([](int resId, const std::string& key, std::string& text) {
        text = DialogText(resId, key, nullptr);
        // With no fallback passed, a missing text comes back empty and answers false.
        return !text.empty();
    });
    SetGoodiesStringLoader([](UINT id) {
        const std::string* s = CurrentLanguageModule ? CurrentLanguageModule->FindString(id) : nullptr;
        // Here an empty string stands for a missing one.
        return s ? Utf8ToAnsi(*s) : std::string();
    });
}
