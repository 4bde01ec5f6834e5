// The texts of a thread's last error: each thread has its own, and setting
// one does not wait for a library that another thread is opening (a C++
// thread_local string did, on its first use in a thread: registering its
// destructor takes the loader's lock, which an opening holds while the
// library starts).
#include "platform/util/ThreadText.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/profile/PrivateProfile.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

namespace thread_text_test {

namespace {

// The test library, built beside the test programs.
std::string SlowLibrary()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libkavex_test_slowlibrary.so").string();
}

TEST(ThreadText, EachThreadHasItsOwn)
{
    static TThreadText texts;
    texts.Get() = "main";
    std::string other;
    std::thread([&] {
        other = "[" + texts.Get() + "]";
        texts.Get() = "other";
    }).join();
    EXPECT_EQ(other, "[]");
    EXPECT_EQ(texts.Get(), "main");
}

TEST(ThreadText, AnErrorTextDoesNotWaitForALibraryBeingOpened)
{
    // Converting the file's name may load the code page's converter, which
    // does wait for the loader: that is done first.
    PrepareCodePage(CP_ACP);
    int started[2], release[2];
    ASSERT_EQ(pipe(started), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string fds = std::to_string(started[1]) + "," + std::to_string(release[0]);
    setenv("KAVEX_SLOW_LIBRARY_FDS", fds.c_str(), 1);
    const std::string path = SlowLibrary();
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    std::thread opener([&path] {
        if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            dlclose(library);
    });
    char byte = 0;
    ASSERT_EQ(read(started[0], &byte, 1), 1);

    // A thread of its own: its first error text.
    auto text = std::async(std::launch::async, [] {
        char value[8];
        GetPrivateProfileString("Section", "Key", "", value, sizeof value, "/nonexistent-kavex/Missing.ini");
        return std::string(ProfileLastErrorText());
    });
    const bool quick = text.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    ASSERT_EQ(write(release[1], "x", 1), 1);
    opener.join();
    unsetenv("KAVEX_SLOW_LIBRARY_FDS");
    for (int fd : {started[0], started[1], release[0], release[1]})
        close(fd);
    EXPECT_TRUE(quick) << "the error text waited for the library's start";
    EXPECT_NE(text.get().find("Missing.ini"), std::string::npos);
}

} // namespace

}  // namespace thread_text_test
