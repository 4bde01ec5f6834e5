/*
 * Offers an edit function as an automation object with two dispatch members.
 * RegisterRichTextEditorServer puts a factory in the class table; the objects it makes check the
 * arguments in Invoke, convert the rich text to ANSI, call the function and convert the answer
 * back.
 */
#include "designer/model/automation/RichTextEditorServer.h"

#include "designer/model/services/TIRichEditorProxy.h"
#include "platform/win/automation/Automation.h"
#include "platform/win/codepage/CodePage.h"

#include <memory>
#include <vector>

namespace {

// A null argument is refused like one of the wrong type, so Invoke may follow the pointers after
// these checks.
void Expect(const TAutoValue* value, TAutoValue::Type type, bool byRef, const char* what)
{
    if (!value || value->type != type || value->byRef != byRef)
        throw TXAuto(DISP_E_TYPEMISMATCH, std::string("Rich-text editor: ") + what + " has the wrong kind");
}

class TRichTextEditorServer : public TAutoObject {
public:
    explicit TRichTextEditorServer(TRichTextEditFunction edit) : Edit(std::move(edit)) {}

    TAutoValue Invoke(int dispid, int kind, const std::vector<TAutoValue*>& args) override
    {
        // Looked at before the argument count, so an unknown member is reported as such whatever
        // it was given.
        if ((dispid != 1 && dispid != 2) || kind != DISPATCH_METHOD)
            throw TXAuto(DISP_E_MEMBERNOTFOUND, "Rich-text editor: unknown member " + std::to_string(dispid));
        if (args.size() != 3)
            throw TXAuto(DISP_E_BADPARAMCOUNT, "Rich-text editor: member " + std::to_string(dispid) +
                                                   " takes 3 arguments");
        if (dispid == 1) {
            Expect(args[0], TAutoValue::I2, false, "the interface level");
            Expect(args[1], TAutoValue::I2, false, "the language");
            Expect(args[2], TAutoValue::BStr, false, "the help file");
            return TAutoValue::FromI2(0);
        }
        Expect(args[0], TAutoValue::I4, false, "the owner window");
        Expect(args[1], TAutoValue::BStr, false, "the text");
        Expect(args[2], TAutoValue::BStr, true, "the rich text");
        if (!Edit)
            return TAutoValue::FromI2(0);
        bool lossy = false;
        std::string rtf = WideToAnsi(args[2]->bstr, CP_ACP, &lossy);
        // The function works on the local copy, so a declined edit leaves the caller's text alone
        // even if the copy was changed.
        if (!Edit(LongToHwnd(args[0]->i4), rtf))
            return TAutoValue::FromI2(0);
        args[2]->bstr = AnsiToWide(rtf);
        return TAutoValue::FromI2(1);
    }

private:
    const TRichTextEditFunction Edit;
};

} // namespace

void RegisterRichTextEditorServer(TRichTextEditFunction edit)
{
    // The factory may run more than once, so it hands a copy of the function to the new server and
    // keeps its own.
    RegisterAutoClass(RichTextEditorProgId,
                      [edit = std::move(edit)] { return std::make_shared<TRichTextEditorServer>(edit); });
}

void UnregisterRichTextEditorServer()
{
    UnregisterAutoClass(RichTextEditorProgId);
}
