// Temporary files: a new file in the given directory whose name starts with
// the process id and a random number in fixed-width hexadecimal; exclusive
// creation; the file stays after Close unless opened with DeleteOnClose.
#include "TXTools/files/HTempFile.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

#include "CurrentDirectory.h"
#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"

namespace fs = std::filesystem;

namespace {

TEST(HTempFileTest, NewFileNamedByProcessAndRandomNumber)
{
    ScratchDirectory dir;
    // TMP must neither steer the file elsewhere nor be changed by the open.
    ScratchDirectory elsewhere;
    const char* savedTmp = getenv("TMP");
    // The text is copied at once, because setenv may invalidate the pointer from getenv. Later
    // savedTmp serves only to tell an unset variable from an empty one.
    const std::string saved = savedTmp ? savedTmp : "";
    setenv("TMP", elsewhere.Path().c_str(), 1);
    HTempFile file;
    // The flags name just reading and writing, and a new file is created all the same.
    const int opened = file.Open(dir.Path().c_str(), HFile::OpenRead | HFile::OpenWrite);
    const std::string tmpAfter = getenv("TMP");
    savedTmp ? setenv("TMP", saved.c_str(), 1) : unsetenv("TMP");
    // Checked after TMP is restored: a failing ASSERT leaves the test at once and would otherwise
    // pass the changed variable on to later tests.
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(tmpAfter, elsewhere.Path());
    const std::string path = file.GetFilePath().GetText();
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir.Path()));
    char pid[16];
    // At least five digits: a process id of 0x1a2b gives "01a2b". A larger id can take more, so
    // the name is cut by the actual length below.
    snprintf(pid, sizeof pid, "%05x", static_cast<unsigned>(getpid()));
    const std::string name = fs::path(path).filename();
    EXPECT_EQ(name.substr(0, std::string(pid).size()), pid);
    // Ten hexadecimal digits must follow, with a value of at most 0x7ffff, and then at least one
    // more digit or lowercase letter.
    EXPECT_TRUE(std::regex_match(name.substr(std::string(pid).size()), std::regex("0{5}[0-7][0-9a-f]{4}[0-9a-z]+")))
        << name;
    file.Write("data", 4);
    file.Close();
    EXPECT_EQ(ScratchDirectory::Read(path), "data");
}

// Both files are open at once in one directory, given with and without a trailing slash, so the
// second open must find another name.
TEST(HTempFileTest, EveryOpenMakesAnotherFile)
{
    ScratchDirectory dir;
    HTempFile first, second;
    ASSERT_EQ(first.Open((dir.Path() + "/").c_str(), 0x21003), 1);
    ASSERT_EQ(second.Open(dir.Path().c_str(), 0x21003), 1);
    EXPECT_STRNE(first.GetFilePath().GetText(), second.GetFilePath().GetText());
}

TEST(HTempFileTest, DeleteOnCloseRemovesTheFile)
{
    ScratchDirectory dir;
    HTempFile file;
    ASSERT_EQ(file.Open(dir.Path().c_str(), 0x29003 | HFile::DeleteOnClose), 1);
    // The path is copied before Close, which resets it on an HFile.
    const std::string path = file.GetFilePath().GetText();
    EXPECT_TRUE(fs::exists(path));
    file.Close();
    EXPECT_FALSE(fs::exists(path));
}

TEST(HTempFileTest, RelativeDirectoryGivesAnAbsolutePath)
{
    ScratchDirectory dir;
    fs::create_directory(dir / "sub");
    CurrentDirectory inside(dir.Path());
    HTempFile file;
    ASSERT_EQ(file.Open("sub", 0x21003), 1);
    // Comparing the parent shows that "sub" was resolved against the current directory and not
    // merely stored.
    EXPECT_EQ(fs::path(file.GetFilePath().GetText()).parent_path(), fs::path(dir / "sub"));
}

// An empty directory name is a bad path and does not stand for the current directory.
TEST(HTempFileTest, FailuresReportTheirCause)
{
    ScratchDirectory dir;
    struct Case {
        std::string directory;
        int cause;
    } const cases[] = {
        {"", HFileException::badPath},
        {dir / "missing", HFileException::fileNotFound},
    };
    for (const Case& c : cases) {
        HTempFile file;
        HFileException error;
        EXPECT_EQ(file.Open(c.directory.c_str(), 0x21003, &error), 0);
        EXPECT_EQ(error.GetCause(), c.cause) << c.directory;
        EXPECT_TRUE(file.GetFilePath().IsEmpty());
    }
    HTempFile file;
    ASSERT_EQ(file.Open(dir.Path().c_str(), 0x21003), 1);
    HFileException error;
    // With this seed, none can only come from the refused second open.
    error.SetCause(-1);
    EXPECT_EQ(file.Open(dir.Path().c_str(), 0x21003, &error), 0);
    EXPECT_EQ(error.GetCause(), HFileException::none);
}

}  // namespace
