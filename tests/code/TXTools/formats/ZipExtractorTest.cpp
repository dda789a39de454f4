// Tests of archive extraction against archives made by Python's zipfile
// (fixtures/zip_reference.py): plain archives, hostile names, symbolic links
// in the archive and in the target, and damaged archives.
#include "TXTools/formats/ZipExtractor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "ZipReference.h"

namespace {

namespace fs = std::filesystem;

// Every path below root, relative to it ("/" after directories).
std::set<std::string> ListTree(const std::string& root)
{
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string path = fs::relative(entry.path(), root).string();
        // is_directory() follows links, so without the second check a link to a directory would be
        // listed like a real one. A link appears without the slash, and the iterator does not
        // descend into it.
        if (entry.is_directory() && !entry.is_symlink())
            path += "/";
        paths.insert(path);
    }
    return paths;
}

bool IsPlainFile(const std::string& path)
{
    struct stat status;
    // lstat looks at the name itself; stat would follow a link and report the file behind it as
    // regular.
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Gives each test its own scratch folder with the archive at upload.zip and the extraction folder
// at target. The target folder is not created here, so a test that needs something in it
// beforehand makes it first.
class ZipExtractorTest : public ::testing::Test {
protected:
    std::string MakeArchive(const std::vector<ZipFixtureEntry>& entries, const std::string& damage = "")
    {
        const std::string path = scratch / "upload.zip";
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_TRUE(MakeZipFixture(path, entries, damage));
        return path;
    }
    int Unzip(const std::vector<ZipFixtureEntry>& entries, const std::string& damage = "")
    {
        // The result is 1 when the whole archive was extracted and 0 when an entry was refused or
        // failed.
        return UnzipToDirectory(MakeArchive(entries, damage).c_str(), target.c_str());
    }

    // Must stay declared before target, whose initializer uses it; members are initialized in
    // order of declaration.
    ScratchDirectory scratch;
    const std::string target = scratch / "target";
};

TEST_F(ZipExtractorTest, ExtractsStoredDeflatedAndUTF8NamedEntries)
{
    const std::string longText(20000, 'q');
    ASSERT_EQ(1, Unzip({
                     {"top.txt", "top"},
                     {"folder/", ""},
                     {"folder/deflated.txt", longText, "deflated"},
                     {"日本語/ファイル.txt", "中身", "deflated"},
                     {"a/b/c.txt", "deep"},
                 }));
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces. The folders a/, a/b/ and 日本語/ have no entry of their own and come from the file
    // names.
    EXPECT_EQ((std::set<std::string>{"top.txt", "folder/", "folder/deflated.txt", "日本語/", "日本語/ファイル.txt",
                                     "a/", "a/b/", "a/b/c.txt"}),
              ListTree(target));
    EXPECT_EQ("top", ScratchDirectory::Read(target + "/top.txt"));
    EXPECT_EQ(longText, ScratchDirectory::Read(target + "/folder/deflated.txt"));
    EXPECT_EQ("中身", ScratchDirectory::Read(target + "/日本語/ファイル.txt"));
    EXPECT_EQ("deep", ScratchDirectory::Read(target + "/a/b/c.txt"));
}

TEST_F(ZipExtractorTest, FileTimeIsTheEntryDateAsLocalTime)
{
    ASSERT_EQ(1, Unzip({{"stamped.txt", "x"}}));
    struct stat status;
    ASSERT_EQ(0, stat((target + "/stamped.txt").c_str(), &status));
    const int* d = kFixtureDateTime;
    EXPECT_EQ(LocalTimeStamp(d[0], d[1], d[2], d[3], d[4], d[5]), status.st_mtime);
}

TEST_F(ZipExtractorTest, RefusesNamesThatLeaveTheTargetAndStopsThere)
{
    // Both kinds of slash count as separators, and a ".." part is refused even where the path
    // would end up inside, as in a/../b.txt.
    const char* const names[] = {
        "../evil",     "..\\evil",        "/abs",       "\\abs",         "a/..",     "a\\..", "..",
        "a/../../evil", "a\\..\\..\\evil", "a/../b.txt", "C:/drive.txt", "c:\\drive.txt",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ScratchDirectory local;
        const std::string archive = local / "upload.zip";
        const std::string into = local / "deep/target";
        // The target lies one level down, so a file that escaped by one step would land in deep/
        // and show up in the listing of the whole scratch folder.
        fs::create_directory(local / "deep");
        // The harmless entries on both sides show where extraction stops: first.txt stays on disk
        // and after.txt is never written.
        ASSERT_TRUE(MakeZipFixture(archive, {{"first.txt", "1"}, {name, "evil"}, {"after.txt", "2"}}));
        EXPECT_EQ(0, UnzipToDirectory(archive.c_str(), into.c_str()));
        EXPECT_EQ((std::set<std::string>{"upload.zip", "deep/", "deep/target/", "deep/target/first.txt"}),
                  ListTree(local.Path()));
    }
}

TEST_F(ZipExtractorTest, NameLengthIsLimitedTo256Bytes)
{
    // 128 + 1 + 127 = 256 bytes just fits, and one more b makes 257. Splitting the name in two
    // keeps each part short enough for the file system, so it is the extractor's limit that is
    // tested.
    const std::string fits = std::string(128, 'a') + "/" + std::string(127, 'b');
    const std::string tooLong = std::string(128, 'a') + "/" + std::string(128, 'b');
    EXPECT_EQ(1, Unzip({{fits, "x"}}));
    EXPECT_EQ("x", ScratchDirectory::Read(target + "/" + fits));
    EXPECT_EQ(0, Unzip({{tooLong, "x"}}));
    EXPECT_FALSE(fs::exists(target + "/" + tooLong));
}

TEST_F(ZipExtractorTest, SymbolicLinkEntryBecomesAPlainFile)
{
    // The last field marks the entry as a symbolic link, and its contents are the link's
    // destination. That text ends up as ordinary file contents.
    ASSERT_EQ(1, Unzip({{"link", "../outside", "stored", true}}));
    EXPECT_TRUE(IsPlainFile(target + "/link"));
    EXPECT_EQ("../outside", ScratchDirectory::Read(target + "/link"));
}

TEST_F(ZipExtractorTest, SymbolicLinkEntryCannotCarryALaterEntryOutside)
{
    const std::string outside = scratch / "outside";
    fs::create_directory(outside);
    // The first entry turns into a plain file, so the second finds no folder called link to go
    // into and the extraction fails.
    EXPECT_EQ(0, Unzip({{"link", outside, "stored", true}, {"link/evil.txt", "evil"}}));
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(ZipExtractorTest, LinkToADirectoryInTheTargetIsNotFollowed)
{
    const std::string outside = scratch / "outside";
    fs::create_directory(outside);
    // A link is refused as the direct parent of a file, higher up in the path, and as the
    // directory entry itself.
    const char* const names[] = {"sub/evil.txt", "sub/deeper/evil.txt", "sub/", "sub/deeper/"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // remove_all deletes the link of the previous round without touching the folder it points
        // to.
        fs::remove_all(target);
        fs::create_directory(target);
        fs::create_directory_symlink(outside, target + "/sub");
        EXPECT_EQ(0, Unzip({{name, "evil"}}));
        EXPECT_TRUE(fs::is_empty(outside));
    }
}

TEST_F(ZipExtractorTest, LinkAtAFileNameIsReplacedNotWrittenThrough)
{
    const std::string victim = scratch.Write("victim.txt", "original");
    fs::create_directory(target);
    // Opening f.txt for writing in place would follow this link and change the victim; the link
    // has to be replaced by a new file.
    fs::create_symlink(victim, target + "/f.txt");
    EXPECT_EQ(1, Unzip({{"f.txt", "new"}}));
    EXPECT_EQ("original", ScratchDirectory::Read(victim));
    EXPECT_TRUE(IsPlainFile(target + "/f.txt"));
    EXPECT_EQ("new", ScratchDirectory::Read(target + "/f.txt"));
}

TEST_F(ZipExtractorTest, DamagedEntryFailsAndLeavesTheOldFile)
{
    std::string text;
    // Gives varied but repeatable text: the first numbers are 0, 919 and 838.
    for (int i = 0; i < 3000; ++i)
        text += std::to_string(i * 7919 % 1000) + " ";
    const struct {
        const char* damage;
        const char* method;
    } cases[] = {
        {"truncate", "deflated"}, {"badcrc", "stored"},    {"badcrc", "deflated"},
        {"garbage", "deflated"},  {"longsize", "stored"},  {"longsize", "deflated"},
        {"", "bzip2"},  // a method this reader does not know
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.damage) + " " + c.method);
        fs::remove_all(target);
        fs::create_directory(target);
        scratch.Write("target/data.txt", "old");
        EXPECT_EQ(0, Unzip({{"data.txt", text, c.method}, {"after.txt", "after"}}, c.damage));
        // The exact listing also proves that no temporary file is left behind and that extraction
        // stopped before after.txt.
        EXPECT_EQ((std::set<std::string>{"data.txt"}), ListTree(target));
        EXPECT_EQ("old", ScratchDirectory::Read(target + "/data.txt"));
    }
}

TEST_F(ZipExtractorTest, DirectoryEntryMakesOneLevelAndFilesMakeTheirFolders)
{
    // The entry orphan/child/ has no parent folder, so it is passed over without failing the
    // archive: the result is still 1 and no orphan/ appears. A file entry such as x/y/z.txt does
    // create its missing parents.
    ASSERT_EQ(1, Unzip({{"a/", ""}, {"a/b/", ""}, {"orphan/child/", ""}, {"x/y/z.txt", "z"}}));
    EXPECT_EQ((std::set<std::string>{"a/", "a/b/", "x/", "x/y/", "x/y/z.txt"}), ListTree(target));
}

TEST_F(ZipExtractorTest, EntryThatCannotBeCreatedFails)
{
    fs::create_directory(target);
    fs::create_directory(target + "/taken");
    EXPECT_EQ(0, Unzip({{"taken", "file over a directory"}}));
    EXPECT_TRUE(fs::is_directory(target + "/taken"));
    // The first entry is extracted and stays; the second needs a folder where that file now
    // stands.
    EXPECT_EQ(0, Unzip({{"plain", "x"}, {"plain/below.txt", "y"}}));
    EXPECT_EQ((std::set<std::string>{"taken/", "plain"}), ListTree(target));
}

TEST_F(ZipExtractorTest, OverwritesExistingFiles)
{
    fs::create_directory(target);
    scratch.Write("target/top.txt", "old contents");
    EXPECT_EQ(1, Unzip({{"top.txt", "new"}}));
    EXPECT_EQ("new", ScratchDirectory::Read(target + "/top.txt"));
}

TEST_F(ZipExtractorTest, RelativeArchivePathIsTakenFromTheTarget)
{
    fs::create_directory(target);
    // The archive is placed inside the target, so its bare name is found only when it is resolved
    // from there.
    ASSERT_TRUE(MakeZipFixture(target + "/inner.zip", {{"inside.txt", "in"}}));
    EXPECT_EQ(1, UnzipToDirectory("inner.zip", target.c_str()));
    EXPECT_EQ("in", ScratchDirectory::Read(target + "/inside.txt"));
}

TEST_F(ZipExtractorTest, FailsWhenArchiveOrTargetIsMissing)
{
    EXPECT_EQ(0, UnzipToDirectory((scratch / "missing.zip").c_str(), target.c_str()));
    const std::string archive = MakeArchive({{"x.txt", "x"}});
    // The extractor makes the target folder itself but not the parent above it, so nothing called
    // no may appear.
    const std::string orphan = scratch / "no/parent";
    EXPECT_EQ(0, UnzipToDirectory(archive.c_str(), orphan.c_str()));
    EXPECT_FALSE(fs::exists(scratch / "no"));
    scratch.Write("not-a-directory", "");
    EXPECT_EQ(0, UnzipToDirectory(archive.c_str(), (scratch / "not-a-directory").c_str()));
}

// Runs ExtractZipArchive with the target as the current directory.
int ExtractInDirectory(const std::string& archive, const std::string& directory, bool withoutPaths)
{
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow.
    const fs::path previous = fs::current_path();
    // Does nothing when the folder already exists, as in the last call of the test below.
    fs::create_directory(directory);
    fs::current_path(directory);
    const int result = ExtractZipArchive(archive.c_str(), withoutPaths);
    fs::current_path(previous);
    return result;
}

TEST_F(ZipExtractorTest, ExtractsIntoTheCurrentDirectoryWithOrWithoutPaths)
{
    const std::string archive = MakeArchive({{"top.txt", "t"}, {"d/", ""}, {"d/e/f.txt", "f"}});
    const struct {
        bool withoutPaths;
        std::set<std::string> tree;
    } cases[] = {
        {false, {"top.txt", "d/", "d/e/", "d/e/f.txt"}},
        {true, {"top.txt", "f.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.withoutPaths);
        fs::remove_all(target);
        EXPECT_EQ(1, ExtractInDirectory(archive, target, c.withoutPaths));
        EXPECT_EQ(c.tree, ListTree(target));
    }
    // The name is refused even though dropping its path would have left a harmless "evil".
    EXPECT_EQ(0, ExtractInDirectory(MakeArchive({{"../evil", "e"}}), target, true));
    EXPECT_FALSE(fs::exists(scratch / "evil"));
}

}  // namespace
