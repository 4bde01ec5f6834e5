/*
 * Opens a library in the constructor and finds its functions by name; the first failure leaves its
 * text in error_, after which Symbol answers null at once.
 */
#include "platform/util/SystemLibrary.h"

#include <dlfcn.h>

TSystemLibrary::TSystemLibrary(const char* fileName) : fileName_(fileName)
{
    handle_ = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* error = dlerror();
        // A null or empty dlerror text would leave Ok() true.
        error_ = error && *error ? error : fileName_ + " cannot be opened";
    }
}

void* TSystemLibrary::Symbol(const char* name)
{
    if (!Ok())
        return nullptr;
    void* symbol = dlsym(handle_, name);
    if (!symbol)
        error_ = fileName_ + " has no function " + name;
    return symbol;
}
