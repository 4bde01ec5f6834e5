// Automation client proxy of the outside rich-text editor
// ("lRichEdit5.RichTextEditor").
#pragma once

#include "designer/automation/TIApplicationProxy.h"

#include <cstdint>
#include <string>

constexpr const char* RichEditorProgId = "lRichEdit5.RichTextEditor";

class TIRichEditorProxy {
public:
    // Binds the server of progId; raises TXAutomation when it cannot.
    void Bind(const char* progId);
    bool IsBound() const { return Proxy.IsBound(); }
    void Unbind() { Proxy.Unbind(); }

    // Method 1 (number, user-interface language, help file path).
    void Initialize(int number, int languageId, const std::string& helpFile);
    // Method 2 (owner window, a text, the RTF in and out); 0 = cancelled.
    int16_t EditText(HWND owner, const std::u16string& text, std::u16string& rtf);

private:
    TAutoProxy Proxy;
};
