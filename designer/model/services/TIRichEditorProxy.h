// Automation client proxy of the outside rich-text editor
// ("lRichEdit5.RichTextEditor"), and the external edit of a rich text that
// runs it.
#pragma once

#include "platform/win/automation/Automation.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <string>

constexpr const char* RichTextEditorProgId = "lRichEdit5.RichTextEditor";

// Members, by dispatch identifier: 1 Initialize, 2 EditText. The calls
// raise TXAuto when the proxy is unbound, the server fails or its answer
// has the wrong type.
class TIRichEditorProxy : public TAutoProxy {
public:
    // 1: interface level, user-interface language (both 16-bit), help file.
    int16_t Initialize(int16_t level, int16_t languageId, const std::string& helpFile);
    // 2: shows the editor over owner on rtf (passed by reference; the
    // server may replace it). text is always empty. Answers 0 when the user
    // did not accept an edit.
    int16_t EditText(int32_t owner, const std::string& text, std::string& rtf);
};

// The external edit of a rich text: binds a new editor (a failed binding
// leaves ".....Bind error for ..." in the run log), initialises it with
// level 6, the user-interface language and the help file, and lets the user
// edit rtf over owner (the label's view window). Answers true with the
// edited text in rtf when the user accepted the edit; false with rtf as it
// was when the editor answered 0, whatever the text held: a declined edit
// changes nothing. A failed binding or call raises TXAutomation, which
// leaves the caller's operation. The proxy is released in every case.
//
// The rich-text object calls it with its contents and, on true, takes the
// text as its new contents and marks its document modified.
bool EditRichTextExternally(HWND owner, std::string& rtf);
