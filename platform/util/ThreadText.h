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
#pragma once

#include <pthread.h>

#include <string>

class TThreadText {
public:
    TThreadText();
    TThreadText(const TThreadText&) = delete;
    TThreadText& operator=(const TThreadText&) = delete;

    // The calling thread's string, empty at first.
    std::string& Get();

private:
    pthread_key_t key_{};
    bool haveKey_ = false;
};
