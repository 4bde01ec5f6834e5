#include "platform/util/ThreadText.h"

namespace {

void FreeText(void* text)
{
    delete static_cast<std::string*>(text);
}

} // namespace

std::string& TThreadText::Get()
{
    std::call_once(keyMade_, [this] { haveKey_ = pthread_key_create(&key_, FreeText) == 0; });
    auto* text = haveKey_ ? static_cast<std::string*>(pthread_getspecific(key_)) : nullptr;
    if (!text && haveKey_) {
        text = new std::string;
        if (pthread_setspecific(key_, text) != 0) {
            delete text;
            text = nullptr;
        }
    }
    if (text)
        return *text;
    // No key to be had in the process: a thread_local string serves.
    thread_local std::string fallback;
    return fallback;
}
