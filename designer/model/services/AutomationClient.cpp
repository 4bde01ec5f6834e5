/*
 * Turns automation failures into either a logged false or a framework exception that keeps the
 * HRESULT.
 */
#include "designer/model/services/AutomationClient.h"

#include "designer/model/services/RunLog.h"

TXAutomation::TXAutomation(const std::string& message, HRESULT code) : TXOwl(message), Code(code) {}

TXAutomation* TXAutomation::Clone() const
{
    return new TXAutomation(*this);
}

void TXAutomation::Throw()
{
    // Throws a copy typed as TXAutomation, so a handler for that type can still read the code.
    throw *this;
}

bool BindServer(TAutoProxy& proxy, const char* progId)
{
    try {
        proxy.Bind(progId);
        return true;
    } catch (const std::exception& e) {
        RunLog(".....Bind error for %s: %s\n", progId, e.what());
        return false;
    }
}

void RaiseAutomationError(const std::string& what, const TXAuto& error)
{
    throw TXAutomation(what + ": " + error.what(), error.Code());
}
