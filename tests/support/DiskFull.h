// The disk refuses to grow files past a few bytes while a TDiskFull lives
// (the process's file size limit, with its signal ignored): writes fail as
// they do on a full disk.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace testsupport {

class TDiskFull {
public:
    TDiskFull()
    {
        getrlimit(RLIMIT_FSIZE, &Saved);
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = Saved;
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~TDiskFull()
    {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
    }
    TDiskFull(const TDiskFull&) = delete;
    TDiskFull& operator=(const TDiskFull&) = delete;

private:
    rlimit Saved {};
    void (*OldHandler)(int) = nullptr;
};

} // namespace testsupport
