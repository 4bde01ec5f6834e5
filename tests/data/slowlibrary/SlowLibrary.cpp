// A library that takes its time to start: while it is being opened, its
// start tells the test so and waits until the test lets it go, holding the
// C library's loader all that time. The test names the two pipe ends in
// KAVEX_SLOW_LIBRARY_FDS ("started,release").
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

__attribute__((constructor)) void StartSlowly()
{
    const char* fds = std::getenv("KAVEX_SLOW_LIBRARY_FDS");
    int started = -1, release = -1;
    if (!fds || std::sscanf(fds, "%d,%d", &started, &release) != 2)
        return;
    char byte = 'S';
    if (write(started, &byte, 1) != 1)
        return;
    (void)!read(release, &byte, 1);
}

} // namespace
