// The rich-text editor server "lRichEdit5.RichTextEditor" of the automation
// class table. Its editing is the edit function it is registered with (the
// designer's own rich-edit dialog); without one every edit is declined.
//
// Members, by dispatch identifier:
//   1 Initialize(level I2, language I2, help file BSTR) -> I2 0
//   2 EditText(owner I4, text BSTR, rtf BSTR by reference) -> I2: 1 when the
//     user accepted the edit (the edited text is written back through the
//     reference), 0 when not (the reference keeps its text)
// Arguments of another kind or count are refused with DISP_E_TYPEMISMATCH or
// DISP_E_BADPARAMCOUNT; other members with DISP_E_MEMBERNOTFOUND.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <functional>
#include <string>

// Edits rtf over owner; true when the user accepted, with the new text in
// rtf.
using TRichTextEditFunction = std::function<bool(HWND owner, std::string& rtf)>;

// Enters the server in the automation class table, editing with edit (an
// empty function declines every edit), or takes it out.
void RegisterRichTextEditorServer(TRichTextEditFunction edit);
void UnregisterRichTextEditorServer();
