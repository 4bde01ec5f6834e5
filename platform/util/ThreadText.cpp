#include "platform/util/ThreadText.h"

namespace {

void FreeText(void* text)
{
    delete static_cast<std::string*>(text);
}

} // namespace

TThreadText::TThreadText()
{
    haveKey_ = pthread_key_create(&key_, FreeText) == 0;
}

std::string& TThreadText::Get()
{
    if (!haveKey_) {
        // No key left in the process: a thread_local string serves.
        thread_local std::string fallback;
        return fallback;
    }
    auto* text = static_cast<std::string*>(pthread_getspecific(key_));
    if (!text) {
        text = new std::string;
        if (pthread_setspecific(key_, text) != 0) {
            delete text;
            thread_local std::string fallback;
            return fallback;
        }
    }
    return *text;
}
