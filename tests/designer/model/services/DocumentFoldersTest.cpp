/*
 * Checks how a document path from the settings becomes a real folder, and how the stored path of a
 * picture in a label is found again. Each folder test hands CheckFolder a path starting with the
 * documents prefix; the call rewrites the string in place, makes the folders and asks the
 * registered utilities class for shortcuts. Registry values and the class must be set up before
 * that call, since they steer its result. One fixture records the requests with a fake, a derived
 * one uses the program's own server and reads the links on disk, and a third tests
 * ResolveLabelFilePath with files it creates.
 */
#include "designer/model/services/DocumentFolders.h"

#include "components/lutil/LUtilServer.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TRegProfile.h"
#include "designer/model/services/Utilities.h"
#include "platform/win/automation/Automation.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace document_folders_test {

namespace fs = std::filesystem;

namespace {

// Stands in for the outside utilities component: records every shortcut it is
// asked for and leaves a file at the link path.
struct ShortcutCall {
    std::string link, source;
    // Held by value, because Invoke receives only pointers and the tests look at the arguments
    // after the call has returned.
    std::vector<TAutoValue> args;
};

// The vector belongs to the fixture, so no instance may be used after the test ends; TearDown
// removes the class registration for that reason too.
class FakeUtilities : public TAutoObject {
public:
    explicit FakeUtilities(std::vector<ShortcutCall>* calls, bool fail) : calls_(calls), fail_(fail) {}
    TAutoValue Invoke(int dispid, int kind, const std::vector<TAutoValue*>& args) override
    {
        // Only member 1, called as a method with exactly seven arguments, is answered. CheckFolder
        // lets shortcut failures pass, so a call of another shape shows up as a missing entry in
        // calls_ and not as an exception in the test.
        if (dispid != 1 || kind != DISPATCH_METHOD || args.size() != 7)
            throw TXAuto(DISP_E_MEMBERNOTFOUND, "unknown member");
        // Thrown before anything is recorded or written, so a failing fake leaves neither an entry
        // in calls_ nor a file.
        if (fail_)
            throw TXAuto(E_FAIL, "cannot write the shortcut");
        ShortcutCall call;
        call.link = WideToAnsi(args[0]->bstr);
        call.source = WideToAnsi(args[1]->bstr);
        for (TAutoValue* a : args)
            call.args.push_back(*a);
        calls_->push_back(call);
        // The link arrives in Windows form and needs converting before it can be written. The file
        // has to be real, as tests look for it on disk after a second CheckFolder.
        testsupport::WriteFile(ToNativePath(call.link), "shortcut to " + call.source);
        return TAutoValue();
    }

private:
    std::vector<ShortcutCall>* calls_;
    bool fail_;
};

// Gives each test an installation with sample folders and the resolved documents folder. The
// utilities class is not registered here; a test that expects shortcuts calls InstallUtilities
// first.
class DocumentFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_ = testsupport::HomePath("install");
        // Only Stocks and Graphics exist below Samples. The Export case depends on there being no
        // sample folder of its name.
        for (const char* sub : {"Samples", "Samples/Stocks", "Samples/Graphics"})
            fs::create_directories(install_ + "/" + sub);
        // CheckFolder finds the samples through this machine value: the shortcut sources are
        // expected below it, and an empty value means no shortcuts.
        SetMachineValue("DESTINATION", install_);
        documents_ = DocumentsFolder();
    }
    void TearDown() override
    {
        // The class registration, the log file name and the case setting are global to the
        // process, so they would carry over into the next test if left as they are.
        UnregisterAutoClass("ZUvodededo5.Utilities");
        RunLogFileName.clear();
        SetStringCaseSensitive(true);
    }

    void InstallUtilities(bool fail = false)
    {
        auto* calls = &calls_;
        // The factory captures the address of calls_, so every object it creates, however many
        // CheckFolder asks for, reports into the same list.
        RegisterAutoClass("ZUvodededo5.Utilities",
                          [calls, fail] { return std::make_shared<FakeUtilities>(calls, fail); });
    }
    static void SetMachineValue(const char* name, const std::string& value, const char* section = nullptr)
    {
        // Without a section the value goes directly under the designer's root key, as DESTINATION
        // does; with "DESKTOP" it goes into the subkey of that name.
        std::string key = DesignerRegistryRoot;
        if (section)
            key += std::string("\\") + section;
        TRegistryKey k;
        // A failed ASSERT leaves only this helper, not the test that called it; the test then runs
        // on without the value.
        ASSERT_EQ(k.Create(HKEY_LOCAL_MACHINE, key.c_str(), KEY_ALL_ACCESS), ERROR_SUCCESS);
        ASSERT_EQ(k.SetString(name, value), ERROR_SUCCESS);
    }
    static void SetUserDesktopValue(const char* name, const std::string& value)
    {
        TRegProfile desktop("DESKTOP", true, false);
        desktop.WriteString(name, value.c_str());
    }
    std::vector<std::string> Links() const
    {
        // Keeps the order of the calls, so comparing the result also fixes that the samples
        // shortcut is requested before the one in the subfolder.
        std::vector<std::string> links;
        for (const auto& c : calls_)
            links.push_back(c.link);
        return links;
    }
    static bool IsFolder(const std::string& windowsPath) { return fs::is_directory(ToNativePath(windowsPath)); }

    std::string install_, documents_;
    std::vector<ShortcutCall> calls_;
};

TEST_F(DocumentFolders, OtherPathsStayAsTheyAreAndMakeNothing)
{
    InstallUtilities();
    // In turn: no prefix, an empty path, the name without its percent signs, and the prefix
    // somewhere other than at the start. None of them may be expanded.
    for (std::string path : {"C:\\Labels", "", "MyDocumentsDir\\x", "x%MyDocumentsDir%\\y"}) {
        std::string before = path;
        CheckFolder(path);
        EXPECT_EQ(path, before);
    }
    EXPECT_TRUE(calls_.empty());
}

TEST_F(DocumentFolders, PersonalFolderGetsLabelsAndStocksWithTheirShortcuts)
{
    InstallUtilities();
    std::string path = "%MyDocumentsDir%\\My Labels\\Stocks";
    CheckFolder(path);
    // The prefix is replaced by the documents folder and the rest is kept, so the caller can go on
    // with the same string.
    EXPECT_EQ(path, documents_ + "\\My Labels\\Stocks");
    EXPECT_TRUE(IsFolder(path));
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[0].link, documents_ + "\\My Labels\\KavexDesigner Samples.lnk");
    EXPECT_EQ(calls_[0].source, install_ + "\\Samples");
    // A stock folder made now gets the short name.
    EXPECT_EQ(calls_[1].link, documents_ + "\\My Labels\\Stocks\\Standard Stocks.lnk");
    EXPECT_EQ(calls_[1].source, install_ + "\\Samples\\Stocks");
    // The seven arguments of the call: link, source, "", source, 1, "", 0.
    const auto& a = calls_[1].args;
    EXPECT_EQ(a[2].bstr, u"");
    EXPECT_EQ(WideToAnsi(a[3].bstr), install_ + "\\Samples\\Stocks");
    EXPECT_EQ(a[4].type, TAutoValue::I4);
    EXPECT_EQ(a[4].i4, 1);
    EXPECT_EQ(a[5].bstr, u"");
    EXPECT_EQ(a[6].i4, 0);

    // At the next start the folders exist; the stock folder now receives the
    // shortcut with the long name as well.
    calls_.clear();
    std::string again = "%MyDocumentsDir%\\My Labels\\Stocks";
    CheckFolder(again);
    EXPECT_EQ(again, path);
    // The samples shortcut is requested again although it is already there. For the stock folder
    // the request now carries the long name, because the folder was found and not made.
    EXPECT_EQ(Links(), (std::vector<std::string>{documents_ + "\\My Labels\\KavexDesigner Samples.lnk",
                                                  path + "\\KavexDesigner Standard Stocks.lnk"}));
    EXPECT_TRUE(fs::exists(ToNativePath(path + "\\Standard Stocks.lnk")));
    EXPECT_TRUE(fs::exists(ToNativePath(path + "\\KavexDesigner Standard Stocks.lnk")));
}

TEST_F(DocumentFolders, OtherSubfoldersGetASampleShortcutOfTheirName)
{
    InstallUtilities();
    std::string path = "%MyDocumentsDir%\\My Labels\\Graphics";
    CheckFolder(path);
    // A subfolder other than Stocks gets "KavexDesigner Sample " plus its own name, here Graphics,
    // and the same name picks the source below Samples.
    EXPECT_EQ(Links(), (std::vector<std::string>{documents_ + "\\My Labels\\KavexDesigner Samples.lnk",
                                                  path + "\\KavexDesigner Sample Graphics.lnk"}));
    EXPECT_EQ(calls_[1].source, install_ + "\\Samples\\Graphics");

    // Without a sample folder of that name no shortcut is made.
    calls_.clear();
    std::string exports = "%MyDocumentsDir%\\My Labels\\Export";
    CheckFolder(exports);
    EXPECT_TRUE(IsFolder(exports));
    EXPECT_EQ(Links(), (std::vector<std::string>{documents_ + "\\My Labels\\KavexDesigner Samples.lnk"}));
}

TEST_F(DocumentFolders, CommonFolderDropsMyLabels)
{
    InstallUtilities();
    std::string common = testsupport::HomePath("common");
    SetUserDesktopValue("DefaultDocLocation", "COMMON");
    SetUserDesktopValue("DefaultDocPath", common);
    std::string path = "%MyDocumentsDir%\\My Labels\\Stocks";
    CheckFolder(path);
    // With a common folder the "My Labels" step is left out: the prefix and that step together
    // become the common folder. The samples shortcut therefore sits directly in it.
    EXPECT_EQ(path, common + "\\Stocks");
    EXPECT_TRUE(IsFolder(path));
    EXPECT_EQ(Links(), (std::vector<std::string>{common + "\\KavexDesigner Samples.lnk",
                                                  common + "\\Stocks\\Standard Stocks.lnk"}));
}

TEST_F(DocumentFolders, CommonLocationMayComeFromTheMachine)
{
    std::string common = testsupport::HomePath("shared-docs");
    SetMachineValue("DefaultDocLocation", "COMMON", "DESKTOP");
    SetMachineValue("DefaultDocPath", common, "DESKTOP");
    // Starts as false, so the first check shows that the call sets it. It is then true, so the
    // second check shows that the call also clears it.
    bool isCommon = false;
    EXPECT_EQ(DefaultDocumentFolder(isCommon), common);
    EXPECT_TRUE(isCommon);

    // The word is compared exactly: anything else means the personal folder.
    SetUserDesktopValue("DefaultDocLocation", "common");
    EXPECT_EQ(DefaultDocumentFolder(isCommon), documents_);
    EXPECT_FALSE(isCommon);
}

TEST_F(DocumentFolders, AFolderDirectlyInTheDocumentsGetsNoSamplesShortcut)
{
    InstallUtilities();
    std::string path = "%MyDocumentsDir%\\Stocks";
    CheckFolder(path);
    EXPECT_EQ(path, documents_ + "\\Stocks");
    // The samples shortcut belongs to "My Labels"; this path has no such step, so only the stock
    // folder gets its own link.
    EXPECT_EQ(Links(), (std::vector<std::string>{documents_ + "\\Stocks\\Standard Stocks.lnk"}));
}

TEST_F(DocumentFolders, ThePrefixAloneIsTheDocumentsFolder)
{
    std::string path = "%MyDocumentsDir%";
    CheckFolder(path);
    // The result ends in a separator whether or not the given path had one after the prefix.
    EXPECT_EQ(path, documents_ + "\\");
    std::string withSeparator = "%MyDocumentsDir%\\";
    CheckFolder(withSeparator);
    EXPECT_EQ(withSeparator, documents_ + "\\");
}

TEST_F(DocumentFolders, LetterCaseFollowsTheProgramSetting)
{
    InstallUtilities();
    std::string path = "%mydocumentsdir%\\my labels\\STOCKS";
    CheckFolder(path);
    EXPECT_EQ(path, "%mydocumentsdir%\\my labels\\STOCKS"); // case counts at first

    // The path still holds its unexpanded text, because the first call left it alone, so the same
    // string can be tried again.
    SetStringCaseSensitive(false);
    fs::create_directories(install_ + "/Samples/STOCKS"); // file names keep their case here
    CheckFolder(path);
    EXPECT_EQ(path, documents_ + "\\my labels\\STOCKS");
    ASSERT_EQ(calls_.size(), 2u);
    // The name STOCKS is still recognised as the stock folder. Otherwise the link would be named
    // after the folder, as with Graphics.
    EXPECT_EQ(calls_[1].link, path + "\\Standard Stocks.lnk");
}

TEST_F(DocumentFolders, WithoutTheUtilitiesComponentFoldersAreMadeAndTheFailureLogged)
{
    // Set before the call so that the bind error has a file to go to. InstallUtilities is left out
    // on purpose, which makes the binding fail.
    RunLogFileName = testsupport::HomePath("LUMORUN.LOG");
    std::string path = "%MyDocumentsDir%\\My Labels\\Stocks";
    CheckFolder(path);
    EXPECT_EQ(path, documents_ + "\\My Labels\\Stocks");
    EXPECT_TRUE(IsFolder(path));
    EXPECT_FALSE(fs::exists(ToNativePath(path + "\\Standard Stocks.lnk")));
    std::string log = testsupport::ReadFile(RunLogFileName);
    EXPECT_NE(log.find(".....Bind error for ZUvodededo5.Utilities: "), std::string::npos) << log;
}

TEST_F(DocumentFolders, AFailingShortcutIsPassedOverQuietly)
{
    // The class can be bound here, but its method throws E_FAIL. This differs from the case above,
    // where no object could be created at all.
    InstallUtilities(true);
    std::string path = "%MyDocumentsDir%\\My Labels\\Stocks";
    EXPECT_NO_THROW(CheckFolder(path));
    EXPECT_TRUE(IsFolder(path));
}

TEST_F(DocumentFolders, WithoutInstallationFolderNoShortcutIsMade)
{
    // The fake is registered so that an empty list can only come from the missing installation
    // folder, not from a failed binding.
    InstallUtilities();
    SetMachineValue("DESTINATION", "");
    std::string path = "%MyDocumentsDir%\\My Labels\\Stocks";
    CheckFolder(path);
    EXPECT_TRUE(IsFolder(path));
    EXPECT_TRUE(calls_.empty());
}

TEST_F(DocumentFolders, AFolderThatCannotBeMadeStillGivesThePath)
{
    InstallUtilities();
    // The common folder lies below a plain file, so nothing can be made.
    std::string blocker = testsupport::HomePath("blocker");
    // A directory cannot be created below a regular file, so making "blocker\docs\Stocks" must
    // fail.
    testsupport::WriteFile(blocker, "x");
    SetUserDesktopValue("DefaultDocLocation", "COMMON");
    SetUserDesktopValue("DefaultDocPath", blocker + "\\docs");
    std::string path = "%MyDocumentsDir%\\My Labels\\Stocks";
    CheckFolder(path);
    // The path is expanded even though the folder is missing, and no shortcut is requested for a
    // folder that does not exist.
    EXPECT_EQ(path, blocker + "\\docs\\Stocks");
    EXPECT_FALSE(IsFolder(path));
    EXPECT_TRUE(calls_.empty());
}

// ---------------------------------------------------------------- with the utilities server
// The same steps with the program's own utilities server: the shortcuts are
// links to the sample folders.
class DocumentFoldersWithServer : public DocumentFolders {
protected:
    void SetUp() override
    {
        // The base part comes first: it creates the sample folders and sets DESTINATION, which the
        // links need. TearDown is inherited.
        DocumentFolders::SetUp();
        RegisterUtilitiesServer();
    }
    // The folder a link points at, or "" when path is no link.
    static std::string LinkTarget(const std::string& windowsPath)
    {
        const fs::path p = ToNativePath(windowsPath);
        // read_symlink returns the target as stored in the link without resolving it, so tests
        // compare it with the exact native path.
        return fs::is_symlink(p) ? fs::read_symlink(p).string() : std::string();
    }
    // Every link below the test's home.
    static std::vector<std::string> AllLinks()
    {
        std::vector<std::string> links;
        for (const auto& e : fs::recursive_directory_iterator(testsupport::Home()))
            if (fs::is_symlink(e.symlink_status()))
                links.push_back(e.path().string());
        // The iterator gives entries in no particular order; sorting makes the list comparable.
        std::sort(links.begin(), links.end());
        return links;
    }
};

TEST_F(DocumentFoldersWithServer, LabelAndStockFoldersGetLinksToTheSamples)
{
    std::string path = "%MyDocumentsDir%\\My Labels\\Stocks";
    CheckFolder(path);
    EXPECT_EQ(path, documents_ + "\\My Labels\\Stocks");
    EXPECT_EQ(LinkTarget(documents_ + "\\My Labels\\KavexDesigner Samples.lnk"), install_ + "/Samples");
    EXPECT_EQ(LinkTarget(path + "\\Standard Stocks.lnk"), install_ + "/Samples/Stocks");
    // is_directory follows the link, so this also proves that the target can be reached through
    // it.
    EXPECT_TRUE(fs::is_directory(ToNativePath(path + "\\Standard Stocks.lnk")));
    EXPECT_EQ(AllLinks().size(), 2u);

    // The next start finds the folders and adds the stock link's long name.
    CheckFolder(path = "%MyDocumentsDir%\\My Labels\\Stocks");
    EXPECT_EQ(LinkTarget(path + "\\KavexDesigner Standard Stocks.lnk"), install_ + "/Samples/Stocks");
    EXPECT_EQ(LinkTarget(path + "\\Standard Stocks.lnk"), install_ + "/Samples/Stocks");
    // The samples link, the short stock link and the long one; repeating the samples request adds
    // no second link.
    EXPECT_EQ(AllLinks().size(), 3u);
}

TEST_F(DocumentFoldersWithServer, TheUsersOwnFilesUnderALinkNameStay)
{
    fs::create_directories(ToNativePath(documents_ + "\\My Labels"));
    // An ordinary file takes the place of the samples link before CheckFolder runs.
    testsupport::WriteFile(ToNativePath(documents_ + "\\My Labels\\KavexDesigner Samples.lnk"), "mine");
    std::string path = "%MyDocumentsDir%\\My Labels\\Graphics";
    EXPECT_NO_THROW(CheckFolder(path));
    EXPECT_EQ(testsupport::ReadFile(ToNativePath(documents_ + "\\My Labels\\KavexDesigner Samples.lnk")), "mine");
    // The refused samples link does not stop the work: the link in the subfolder is still made.
    EXPECT_EQ(LinkTarget(path + "\\KavexDesigner Sample Graphics.lnk"), install_ + "/Samples/Graphics");
}

TEST_F(DocumentFoldersWithServer, AFolderNameThatClimbsOutGetsNoLink)
{
    // A sample folder reached by climbing out of the samples exists.
    fs::create_directories(install_ + "/Escaped");
    // The paths climb out in the middle, end in "..", and hide a ".." behind forward slashes.
    for (std::string path : {"%MyDocumentsDir%\\My Labels\\..\\..\\Escaped",
                             "%MyDocumentsDir%\\My Labels\\..",
                             "%MyDocumentsDir%\\My Labels\\Stocks/../Stocks"}) {
        CheckFolder(path);
    }
    // Nor does a sample target that is a path.
    fs::create_directories(ToNativePath(documents_ + "\\Direct"));
    // Calls the shortcut function directly, without the checks of CheckFolder before it. The link
    // folder exists, so a missing link can only be due to the target name.
    for (const char* target : {"..", ".", "..\\Escaped", "Stocks/..", ""})
        CreateSampleShortcut(documents_ + "\\Direct\\x.lnk", target);
    // Only the samples link of "My Labels" is made.
    EXPECT_EQ(AllLinks(), (std::vector<std::string>{ToNativePath(documents_ + "\\My Labels\\KavexDesigner Samples.lnk")}));
}

TEST_F(DocumentFoldersWithServer, WithoutTheServerFoldersAreStillMade)
{
    // Takes back the registration made in SetUp, so the binding fails as it does without the fake.
    UnregisterUtilitiesServer();
    RunLogFileName = testsupport::HomePath("LUMORUN.LOG");
    std::string path = "%MyDocumentsDir%\\My Labels\\Stocks";
    CheckFolder(path);
    EXPECT_TRUE(IsFolder(path));
    EXPECT_TRUE(AllLinks().empty());
    EXPECT_NE(testsupport::ReadFile(RunLogFileName).find(".....Bind error for ZUvodededo5.Utilities: "),
              std::string::npos);
}

// ---------------------------------------------------------------- label file paths
class ResolveLabelFile : public ::testing::Test {
protected:
    // A Windows-form path below the test's home folder.
    static std::string At(const std::string& relative) { return testsupport::Home() + "\\" + relative; }
    static void Touch(const std::string& windowsPath)
    {
        testsupport::WriteFile(ToNativePath(windowsPath), "picture");
    }
};

TEST_F(ResolveLabelFile, AnExistingPathIsKept)
{
    Touch(At("pics\\logo.bmp"));
    std::string folder = At("elsewhere");
    EXPECT_EQ(ResolveLabelFilePath(At("pics\\logo.bmp"), At("labels\\a.lbl"), "Graphics", folder),
              At("pics\\logo.bmp"));
    // The folder is passed by reference and may be changed; a path that already exists leaves it
    // untouched.
    EXPECT_EQ(folder, At("elsewhere"));
}

TEST_F(ResolveLabelFile, ARelativeNameIsLookedForBelowTheFolder)
{
    Touch(At("pics\\sub\\logo.bmp"));
    std::string folder = At("pics");
    EXPECT_EQ(ResolveLabelFilePath("sub\\logo.bmp", "", "Graphics", folder), At("pics") + "\\sub\\logo.bmp");
}

TEST_F(ResolveLabelFile, TheNameIsLookedForInTheFolder)
{
    Touch(At("pics\\logo.bmp"));
    std::string folder = At("pics\\");
    // Only the file name of the stored path is used, joined to the folder. The folder's own
    // trailing separator is not doubled.
    EXPECT_EQ(ResolveLabelFilePath("D:\\old\\place\\logo.bmp", "", "Graphics", folder), At("pics\\logo.bmp"));
}

TEST_F(ResolveLabelFile, AMissingRelativeNameWithoutFolderEndsInTheRootOfC)
{
    std::string folder;
    EXPECT_EQ(ResolveLabelFilePath("kavex-missing-logo.bmp", "", "Graphics", folder), "C:\\kavex-missing-logo.bmp");
    // The empty folder is replaced by "C:\" and that value is handed back to the caller.
    EXPECT_EQ(folder, "C:\\");
}

TEST_F(ResolveLabelFile, APictureThatMovedWithItsLabelIsFoundBesideIt)
{
    Touch(At("moved\\logo.bmp"));
    std::string folder = At("pics");
    // Nothing lies in pics, so the search goes on to the label's own folder, moved.
    EXPECT_EQ(ResolveLabelFilePath("D:\\old\\logo.bmp", At("moved\\label.lbl"), "Graphics", folder),
              At("moved\\logo.bmp"));
}

TEST_F(ResolveLabelFile, APictureInTheSubfolderBesideTheLabelFolderIsFound)
{
    Touch(At("Graphics\\logo.bmp"));
    std::string folder = At("pics");
    // The subfolder is looked for beside the label's folder, not in it: for labels\label.lbl the
    // step goes up from labels and down into Graphics.
    EXPECT_EQ(ResolveLabelFilePath("D:\\old\\logo.bmp", At("labels\\label.lbl"), "Graphics", folder),
              At("Graphics\\logo.bmp"));
}

TEST_F(ResolveLabelFile, WithNothingFoundTheLastCandidateIsAnswered)
{
    std::string folder = At("pics");
    // No file exists here. With a label the last place tried is the Graphics folder beside it;
    // without one, in the next call, the search ends at the given folder.
    EXPECT_EQ(ResolveLabelFilePath("D:\\old\\logo.bmp", At("labels\\label.lbl"), "Graphics", folder),
              At("Graphics\\logo.bmp"));
    EXPECT_EQ(ResolveLabelFilePath("D:\\old\\logo.bmp", "", "Graphics", folder), At("pics\\logo.bmp"));
    // A label in a root folder has no parent: the subfolder goes below the root.
    EXPECT_EQ(ResolveLabelFilePath("D:\\old\\logo.bmp", "E:\\label.lbl", "Graphics", folder),
              "E:\\Graphics\\logo.bmp");
}

} // namespace

}  // namespace document_folders_test
