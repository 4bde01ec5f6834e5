// A recording stand-in for the outside error-handler server, for tests of
// code that shows designer messages (ShowMessageById): while a recorder
// lives, every message shown is kept with its parameter and detail text.
#pragma once

#include "designer/model/services/Messages.h"
#include "platform/win/automation/Automation.h"
#include "platform/win/codepage/CodePage.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct TShownMessage {
    int number = 0;
    std::string parameter;
    std::string details;
    // The error codes added for the message: "<code> <text>" each.
    std::vector<std::string> codes;
};

class TMessageRecorder {
public:
    TMessageRecorder()
    {
        ReleaseErrorHandler();
        ReleaseSilentError();
        RegisterAutoClass("LLog5.ErrorHandler", [this] { return std::make_shared<Handler>(this); });
        RegisterAutoClass("LLog5.SilentError", [] { return std::make_shared<Silent>(); });
    }
    ~TMessageRecorder()
    {
        ReleaseErrorHandler();
        ReleaseSilentError();
        UnregisterAutoClass("LLog5.ErrorHandler");
        UnregisterAutoClass("LLog5.SilentError");
    }
    TMessageRecorder(const TMessageRecorder&) = delete;
    TMessageRecorder& operator=(const TMessageRecorder&) = delete;

    std::vector<TShownMessage> Shown;
    // The button the user presses (the server's answer code, 4 is Yes).
    int32_t Answer = MSG_ANSWER_OK;

    std::vector<int> Numbers() const
    {
        std::vector<int> numbers;
        for (const auto& m : Shown)
            numbers.push_back(m.number);
        return numbers;
    }

private:
    class Silent : public TAutoObject {
    public:
        TAutoValue Invoke(int dispid, int, const std::vector<TAutoValue*>&) override
        {
            if (dispid == 201)
                return TAutoValue::FromI4(0);
            return TAutoValue();
        }
    };
    class Handler : public TAutoObject {
    public:
        explicit Handler(TMessageRecorder* owner) : Owner(owner) {}
        TAutoValue Invoke(int dispid, int, const std::vector<TAutoValue*>& args) override
        {
            if (dispid == 203 && args.size() >= 7) {
                Owner->Shown.push_back(
                    {args[1]->i4, WideToUtf8(args[2]->bstr), WideToUtf8(args[3]->bstr), Pending});
                Pending.clear();
                if (args[6])
                    args[6]->i4 = Owner->Answer;
            } else if (dispid == 204) {
                Pending.clear();
            } else if (dispid == 205 && args.size() >= 2) {
                Pending.push_back(std::to_string(args[0]->i4) + " " + WideToUtf8(args[1]->bstr));
            }
            return TAutoValue::FromI4(0);
        }
        TMessageRecorder* Owner;
        std::vector<std::string> Pending;
    };
};

} // namespace testsupport
