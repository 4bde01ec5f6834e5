// A library of the system opened when it is first needed rather than when
// the program starts, with its functions found by name (dlopen, dlsym). It
// stays open for the rest of the run.
//
//     TSystemLibrary library("libcups.so.2");
//     library.Find(functions.cupsCreateJob, "cupsCreateJob");
//     if (!library.Ok()) ... library.Error()
#pragma once

#include <string>

class TSystemLibrary {
public:
    // Opens the library by its file name (its soname) with its symbols kept
    // to itself.
    explicit TSystemLibrary(const char* fileName);

    // Sets function to the library's function of that name, typed as the
    // header that declares it does. Once a function was missing, or the
    // library could not be opened, nothing more is looked for.
    template <typename Function>
    void Find(Function*& function, const char* name)
    {
        function = reinterpret_cast<Function*>(Symbol(name));
    }

    // Whether the library is open and every function asked for was found;
    // if not, why.
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

private:
    void* Symbol(const char* name);

    std::string fileName_;
    void* handle_ = nullptr;
    std::string error_;
};
