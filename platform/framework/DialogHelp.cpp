/*
 * Routes a dialog's help topic through one callback that all dialogs share.
 */
#include "platform/framework/DialogHelp.h"

#include <utility>

namespace {

TDialogHelp::TRequest& Request()
{
    static TDialogHelp::TRequest request;
    return request;
}

} // namespace

void TDialogHelp::SetHelpRequest(TRequest request)
{
    Request() = std::move(request);
}

bool TDialogHelp::ShowDialogHelp(HWND owner) const
{
    // Calling an empty std::function throws, so it is tested first.
    return HelpContext > 0 && Request() && Request()(owner, HelpContext);
}
