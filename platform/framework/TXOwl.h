// Exceptions of the application framework. TXBase is the root; TXOwl carries
// a message text and the string identifier it was made from (0 when it was
// made from a text alone). Texts of identifiers come from the string loader
// that the program installs (its language module); without one, or when the
// loader has no text, the text says which identifier it was.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>

// Identifiers of the framework's own messages.
constexpr UINT IDS_OUTOFMEMORY = 32761;
constexpr UINT IDS_INVALIDMODULE = 32762;
constexpr UINT IDS_INVALIDMAINWINDOW = 32763;
constexpr UINT IDS_INVALIDWINDOW = 32764;
constexpr UINT IDS_UNHANDLEDXMSG = 32765;

// Finds the text of a string identifier; answers false when there is none.
using TStringLoader = std::function<bool(UINT id, std::string& text)>;
void SetFrameworkStringLoader(TStringLoader loader);
// The text of id through the installed loader, else a built-in text for the
// framework's own identifiers, else "Error <id>".
std::string LoadFrameworkString(UINT id);

class TXBase : public std::exception {
public:
    explicit TXBase(std::string message);
    ~TXBase() override = default;

    const char* what() const noexcept override { return Message.c_str(); }
    const std::string& why() const { return Message; }

    // A copy of the same dynamic type, and raising this exception as its
    // own dynamic type (so a copy kept as TXBase can be raised again).
    virtual TXBase* Clone() const;
    [[noreturn]] virtual void Throw();

protected:
    std::string Message;
};

class TXOwl : public TXBase {
public:
    // The text of resId.
    explicit TXOwl(UINT resId);
    // A text of its own; resId, when given, names the message it stands for.
    explicit TXOwl(const std::string& message, UINT resId = 0);

    UINT GetErrorCode() const { return ResId; }
    TXOwl* Clone() const override;
    [[noreturn]] void Throw() override;

protected:
    UINT ResId;
};

// A window that could not be made or is used without its window.
class TXWindow : public TXOwl {
public:
    explicit TXWindow(const std::string& detail = std::string(), UINT resId = IDS_INVALIDWINDOW);
    TXWindow* Clone() const override;
    [[noreturn]] void Throw() override;
};

// The application has no main window after InitMainWindow.
class TXInvalidMainWindow : public TXOwl {
public:
    TXInvalidMainWindow();
    TXInvalidMainWindow* Clone() const override;
    [[noreturn]] void Throw() override;
};

// A module (a resource file or a loaded library) could not be loaded; the
// text names it.
class TXInvalidModule : public TXOwl {
public:
    explicit TXInvalidModule(const std::string& name);
    TXInvalidModule* Clone() const override;
    [[noreturn]] void Throw() override;
};

class TXOutOfMemory : public TXOwl {
public:
    TXOutOfMemory();
    TXOutOfMemory* Clone() const override;
    [[noreturn]] void Throw() override;
};
