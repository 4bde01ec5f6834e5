// A string of each thread, such as the text of a layer's last error.
//
// A C++ thread_local object with a destructor is registered on its first use
// in each thread, and the C library takes the dynamic loader's lock to
// register it: a thread that first sets such a text while another thread
// opens a library (holding that lock for milliseconds, while the library and
// what it needs are loaded) waits for the opening to end. A program that
// opens a library in the background while it starts lost its head start so.
// The string here is kept under a POSIX thread key instead, which frees it
// when the thread ends and takes no such lock.
//
// The object is made at compile time and never destroyed (declare it
// constinit at namespace scope): it serves from the program's first
// statement to its last.
#pragma once

#include <pthread.h>

#include <mutex>
#include <string>

class TThreadText {
public:
    constexpr TThreadText() = default;
    TThreadText(const TThreadText&) = delete;
    TThreadText& operator=(const TThreadText&) = delete;

    // The calling thread's string, empty at first.
    std::string& Get();

private:
    std::once_flag keyMade_;
    pthread_key_t key_{};
    bool haveKey_ = false;
};
