/*
 * Makes the texts of the framework's exceptions and lets each class copy and raise itself. A
 * constructor given an identifier asks LoadFrameworkString at once, so the text is fixed when the
 * exception is made and a loader installed later does not change it. Clone and Throw are repeated
 * in each class because both use the static type of *this: an inherited version would slice the
 * object down to its base.
 */
#include "platform/framework/TXOwl.h"

#include <utility>

namespace {

TStringLoader& Loader()
{
    // Made on first use, so an exception built during static initialisation already finds it,
    // empty.
    static TStringLoader loader;
    return loader;
}

const char* BuiltInText(UINT id)
{
    switch (id) {
    case IDS_OUTOFMEMORY:
        return "Out of memory.";
    case IDS_INVALIDMODULE:
        return "Invalid module specified for window.";
    case IDS_INVALIDMAINWINDOW:
        return "Invalid MainWindow.";
    case IDS_INVALIDWINDOW:
        return "Invalid window.";
    case IDS_UNHANDLEDXMSG:
        return "Unhandled exception.";
    default:
        return nullptr;
    }
}

// An empty detail adds no trailing space: "Invalid window." stays as it is, while the detail
// "Edit" gives "Invalid window. Edit".
std::string Joined(const std::string& head, const std::string& detail)
{
    return detail.empty() ? head : head + " " + detail;
}

} // namespace

void SetFrameworkStringLoader(TStringLoader loader)
{
    Loader() = std::move(loader);
}

std::string LoadFrameworkString(UINT id)
{
    std::string text;
    // A loader that answers true but leaves the text empty counts as having none.
    if (Loader() && Loader()(id, text) && !text.empty())
        return text;
    if (const char* builtIn = BuiltInText(id))
        return builtIn;
    return "Error " + std::to_string(id);
}

TXBase::TXBase(std::string message) : Message(std::move(message)) {}

TXBase* TXBase::Clone() const
{
    return new TXBase(*this);
}

void TXBase::Throw()
{
    throw *this;
}

TXOwl::TXOwl(UINT resId) : TXBase(LoadFrameworkString(resId)), ResId(resId) {}

TXOwl::TXOwl(const std::string& message, UINT resId) : TXBase(message), ResId(resId) {}

TXOwl* TXOwl::Clone() const
{
    return new TXOwl(*this);
}

void TXOwl::Throw()
{
    throw *this;
}

TXWindow::TXWindow(const std::string& detail, UINT resId) : TXOwl(Joined(LoadFrameworkString(resId), detail), resId)
{
}

TXWindow* TXWindow::Clone() const
{
    return new TXWindow(*this);
}

void TXWindow::Throw()
{
    throw *this;
}

TXInvalidMainWindow::TXInvalidMainWindow() : TXOwl(IDS_INVALIDMAINWINDOW) {}

TXInvalidMainWindow* TXInvalidMainWindow::Clone() const
{
    return new TXInvalidMainWindow(*this);
}

void TXInvalidMainWindow::Throw()
{
    throw *this;
}

TXInvalidModule::TXInvalidModule(const std::string& name)
    : TXOwl(Joined(LoadFrameworkString(IDS_INVALIDMODULE), name), IDS_INVALIDMODULE)
{
}

TXInvalidModule* TXInvalidModule::Clone() const
{
    return new TXInvalidModule(*this);
}

void TXInvalidModule::Throw()
{
    throw *this;
}

TXOutOfMemory::TXOutOfMemory() : TXOwl(IDS_OUTOFMEMORY) {}

TXOutOfMemory* TXOutOfMemory::Clone() const
{
    return new TXOutOfMemory(*this);
}

void TXOutOfMemory::Throw()
{
    throw *this;
}
