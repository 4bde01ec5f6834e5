// Replacing files whole and reading them whole.
#include "platform/win/files/AtomicFile.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(AtomicFile, AWriteReplacesTheWholeFileOrLeavesItAsItWas)
{
    const std::string path = testsupport::HomePath("data.txt");
    ASSERT_TRUE(AtomicWriteFile(path, "first"));
    ASSERT_TRUE(AtomicWriteFile(path, "second, longer"));
    EXPECT_EQ(testsupport::ReadFile(path), "second, longer");

    // A folder that is a file: reported, nothing written, the file kept.
    const std::string blocker = testsupport::HomePath("blocker");
    testsupport::WriteFile(blocker, "b");
    std::string error;
    EXPECT_FALSE(AtomicWriteFile(blocker + "/data.txt", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(testsupport::ReadFile(blocker), "b");
}

TEST(AtomicFile, ReadingRefusesWhatIsNoFileOrTooLarge)
{
    const std::string path = testsupport::HomePath("read.txt");
    testsupport::WriteFile(path, std::string(100, 'x'));
    std::string bytes = "old", error;
    ASSERT_TRUE(ReadWholeFile(path, &bytes, &error));
    EXPECT_EQ(bytes, std::string(100, 'x'));
    EXPECT_TRUE(ReadWholeFile(path, &bytes, nullptr, 100));

    const struct {
        const char* what;
        std::string path;
        size_t maxSize;
    } refused[] = {
        {"larger than allowed", path, 99},
        {"a folder", testsupport::HomePath(""), size_t(-1)},
        {"missing", testsupport::HomePath("missing.txt"), size_t(-1)},
    };
    for (const auto& r : refused) {
        bytes = "kept";
        error.clear();
        EXPECT_FALSE(ReadWholeFile(r.path, &bytes, &error, r.maxSize)) << r.what;
        EXPECT_EQ(bytes, "kept") << r.what;
        EXPECT_FALSE(error.empty()) << r.what;
    }
}

} // namespace
