// A recording stand-in for an outside automation server: it keeps every call
// (dispatch identifier, kind, whether a result was asked for, and the
// arguments as a signature), answers with a set value, and writes a set text
// through a text passed by reference.
#pragma once

#include "platform/win/automation/Automation.h"
#include "platform/win/codepage/CodePage.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct TRecordedCall {
    int dispid = 0;
    int kind = 0;
    bool resultWanted = true;
    // "I4 5|I2 6|BStr text|&BStr text|Unknown null" in argument order.
    std::string args;
};

// The signature of one argument.
inline std::string ArgSignature(const TAutoValue& v)
{
    std::string s = v.byRef ? "&" : "";
    switch (v.type) {
    case TAutoValue::I4: return s + "I4 " + std::to_string(v.i4);
    case TAutoValue::I2: return s + "I2 " + std::to_string(v.i4);
    case TAutoValue::Bool: return s + (v.b ? "Bool true" : "Bool false");
    case TAutoValue::BStr: return s + "BStr " + WideToUtf8(v.bstr);
    case TAutoValue::Unknown: return s + (v.dispatch ? "Unknown set" : "Unknown null");
    case TAutoValue::Dispatch: return s + (v.dispatch ? "Dispatch set" : "Dispatch null");
    case TAutoValue::R8: return s + "R8";
    case TAutoValue::Empty: return s + "Empty";
    }
    return s;
}

class TRecordingServer : public TAutoObject {
public:
    std::vector<TRecordedCall> Calls;
    TAutoValue Answer = TAutoValue::FromI4(0);
    // Answers of single members, in place of Answer.
    std::map<int, TAutoValue> Answers;
    // When set, every text passed by reference is replaced by it.
    bool WriteBack = false;
    std::u16string WrittenText;

    TAutoValue Invoke(int dispid, int kind, const std::vector<TAutoValue*>& args) override
    {
        return InvokeCall(dispid, kind, args, true);
    }
    TAutoValue InvokeCall(int dispid, int kind, const std::vector<TAutoValue*>& args, bool resultWanted) override
    {
        TRecordedCall call{dispid, kind, resultWanted, {}};
        for (size_t i = 0; i < args.size(); ++i) {
            if (i)
                call.args += '|';
            call.args += ArgSignature(*args[i]);
        }
        Calls.push_back(call);
        if (WriteBack)
            for (TAutoValue* a : args)
                if (a->byRef && a->type == TAutoValue::BStr)
                    a->bstr = WrittenText;
        const auto answer = Answers.find(dispid);
        return answer == Answers.end() ? Answer : answer->second;
    }
};

// Registers a recording server under progId for the life of the object;
// every binding gets the same server.
class TRecordingClass {
public:
    explicit TRecordingClass(std::string progId) : progId_(std::move(progId))
    {
        auto server = Server;
        RegisterAutoClass(progId_, [server] { return server; });
    }
    ~TRecordingClass() { UnregisterAutoClass(progId_); }
    TRecordingClass(const TRecordingClass&) = delete;
    TRecordingClass& operator=(const TRecordingClass&) = delete;

    std::shared_ptr<TRecordingServer> Server = std::make_shared<TRecordingServer>();

private:
    std::string progId_;
};

} // namespace testsupport
