// Client proxies of the outside error-handler server: the error handler
// ("LLog5.ErrorHandler") that shows messages, and its silent-error object
// ("LLog5.SilentError") that receives them in silent runs. Each member calls
// the server by its dispatch identifier; a failed call raises TXAuto.
#pragma once

#include "platform/win/automation/Automation.h"

#include <cstdint>
#include <memory>
#include <string>

class TIErrorHandlerProxy : public TAutoProxy {
public:
    // 201: interface level (always 6), user-interface language id, HTML Help file.
    int32_t Initialize(int32_t level, int32_t languageId, const std::u16string& helpFile);
    // 203: shows message number over the owner window with its parameter and
    // details; silentError (or null) receives it instead in silent runs;
    // second is always null. The server writes the button pressed into answer.
    int32_t ShowMessage(int32_t owner, int32_t number, const std::u16string& parameter,
                        const std::u16string& details, std::shared_ptr<TAutoObject> silentError,
                        std::shared_ptr<TAutoObject> second, int32_t& answer);
    // 204: forgets the error codes of the previous message.
    int32_t Reset();
    // 205: adds an error code with its text to the next message.
    int32_t AddErrorCode(int32_t code, const std::u16string& text);
    // 206: the server's working mode (always 3).
    void SetMode(int32_t mode);
};

class TISilentErrorProxy : public TAutoProxy {
public:
    // 201, property: the number of the last message received.
    int32_t GetErrorNumber();
    // 206 and 207: the text and the details of the last message received.
    std::u16string GetErrorText(int32_t kind);
    std::u16string GetErrorDetail(int32_t kind);
};
