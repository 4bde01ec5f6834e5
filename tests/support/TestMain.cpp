// Test entry shared by every test executable. Each test runs with its own
// empty KAVEX_HOME (and the desktop's data folder XDG_DATA_HOME inside it),
// so no test sees the settings, registry hives or files of another test or
// of the user running it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class FreshHomePerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kavex-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        home_ = tmpl;
        setenv("KAVEX_HOME", home_.c_str(), 1);
        // The desktop's files that registration runs write go there too.
        setenv("XDG_DATA_HOME", (home_ + "/xdg-data").c_str(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
        unsetenv("KAVEX_HOME");
        unsetenv("XDG_DATA_HOME");
    }

private:
    std::string home_;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHomePerTest);
    return RUN_ALL_TESTS();
}
