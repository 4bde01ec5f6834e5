// Replacing files whole and reading them whole.
#include "platform/win/files/AtomicFile.h"
#include "platform/win/files/SavedFile.h"
#include "tests/support/DeepFolder.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace atomic_file_test {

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

// A write under a symbolic link's name writes the file at the end of its
// chain and leaves every link as it was; a link to a file not made yet makes
// that file. A loop of links is refused and changes nothing.
TEST(AtomicFile, AWriteThroughSymbolicLinksWritesTheirTargetAndKeepsTheLinks)
{
    namespace fs = std::filesystem;
    const std::string folder = testsupport::HomePath("links");
    fs::create_directories(folder + "/real");
    struct TCase {
        const char* link;
        const char* leadsTo;  // relative to the link's folder
        const char* written;  // the file that takes the bytes; null: refused
    };
    const TCase cases[] = {
        {"relative", "real/one", "real/one"},
        {"chain", "relative", "real/one"},
        {"absolute", nullptr, "real/two"},
        {"not-made-yet", "real/three", "real/three"},
        {"loop-a", "loop-b", nullptr},
        {"loop-b", "loop-a", nullptr},
    };
    testsupport::WriteFile(folder + "/real/one", "old");
    testsupport::WriteFile(folder + "/real/two", "old");
    for (const TCase& c : cases)
        fs::create_symlink(c.leadsTo ? std::string(c.leadsTo) : folder + "/" + c.written, folder + "/" + c.link);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string link = folder + "/" + c.link;
        const std::string before = fs::read_symlink(link).string();
        std::string error;
        EXPECT_EQ(AtomicWriteFile(link, std::string("via ") + c.link, &error), c.written != nullptr) << error;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link).string(), before);
        if (c.written)
            EXPECT_EQ(testsupport::ReadFile(folder + "/" + c.written), std::string("via ") + c.link);
        else
            EXPECT_NE(error.find("symbolic links"), std::string::npos) << error;
    }
    // Nothing left beside the files.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder + "/real"))
        files += entry.path().filename().string().find('.') == std::string::npos ? 1 : 100;
    EXPECT_EQ(files, 3u);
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

// A job's output of several megabytes, written in pieces as the PDF writer
// writes it and flushed to disk as it goes: the old file stays whole until
// commit() puts the new one in its place, and a cancelled one leaves it.
TEST(AtomicFile, ASavedFileOfSeveralMegabytesReplacesItsTargetOnlyWhenCommitted)
{
    const std::string folder = testsupport::HomePath("jobs");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/job.pdf";
    testsupport::WriteFile(path, "old job");
    std::string expected;
    for (int i = 0; expected.size() < (5u << 20) / 2; ++i)
        expected += "page " + std::to_string(i) + std::string(size_t(i % 997), char('a' + i % 26)) + "\n";
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "cancelled");
        TSavedFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (size_t at = 0; at < expected.size(); at += 1000)
            ASSERT_EQ(file.write(expected.data() + at, qint64(std::min<size_t>(1000, expected.size() - at))),
                      qint64(std::min<size_t>(1000, expected.size() - at)));
        EXPECT_EQ(testsupport::ReadFile(path), "old job");
        if (commit)
            EXPECT_TRUE(file.commit()) << file.errorString().toStdString();
        else
            file.cancelWriting();
        EXPECT_EQ(testsupport::ReadFile(path), commit ? expected : "old job");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

// Files whose paths are near the system's limit of 4,095 bytes, in a folder
// so deep that no temporary name fits beside them: each writer still puts
// its temporary in the target's folder (through the folder's descriptor) and
// renames it over the target, and leaves nothing else there.
TEST(AtomicFile, TargetsNearThePathLimitAreWrittenWithTheirTemporaryBesideThem)
{
    const std::string folder = testsupport::DeepFolder("deep", 4083);
    const struct {
        const char* writer;
        bool (*write)(const std::string& path, const std::string& bytes, std::string* error);
    } writers[] = {
        {"AtomicWriteFile", [](const std::string& path, const std::string& bytes, std::string* error) {
             return AtomicWriteFile(path, bytes, error);
         }},
        {"TSavedFile", [](const std::string& path, const std::string& bytes, std::string* error) {
             TSavedFile file(path);
             const bool ok = file.open(QIODevice::WriteOnly) &&
                             file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) && file.commit();
             *error = file.errorString().toStdString();
             return ok;
         }},
    };
    for (const size_t length : {4086u, 4090u, 4095u}) {
        const std::string path = folder + "/" + std::string(length - folder.size() - 1, 'n');
        ASSERT_EQ(path.size(), length);
        for (const auto& w : writers) {
            SCOPED_TRACE(std::string(w.writer) + " at " + std::to_string(length) + " bytes");
            std::string error;
            EXPECT_TRUE(w.write(path, "old " + std::string(w.writer), &error)) << error;
            EXPECT_TRUE(w.write(path, "new " + std::string(w.writer), &error)) << error;
            EXPECT_EQ(testsupport::ReadFile(path), "new " + std::string(w.writer));
            std::filesystem::remove(path);
            EXPECT_TRUE(std::filesystem::is_empty(folder));
        }
    }
}

} // namespace

}  // namespace atomic_file_test
