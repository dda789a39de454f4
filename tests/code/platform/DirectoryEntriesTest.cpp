// Directory listings: wildcard filter, name order independent of the order
// the file system returns, kinds, and links never counted as directories.
#include "platform/DirectoryEntries.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ScratchDirectory.h"

namespace {

// Puts names, order and kinds into one string to compare, such as "a.txt sub/ ": a slash marks a
// directory and a space ends each entry.
std::string Describe(const std::vector<DirectoryEntry>& entries)
{
    std::string text;
    for (const DirectoryEntry& entry : entries)
        text += entry.name + (entry.isDirectory ? "/ " : " ");
    return text;
}

TEST(MatchesWildcardTest, WindowsWildcards)
{
    // Only * and ? are special. Brackets stand for themselves, a leading dot needs no special
    // pattern, and case counts. In "a*b*c" against "aXbYbZc" the first star takes X and the second
    // YbZ; without the final c no division works.
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } const cases[] = {
        {"*", "anything", true},        {"*", ".hidden", true},     {"*.log", "20240101.log", true},
        {"*.log", "a.log.bak", false},  {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYbZ", false},
        {"?.txt", "a.txt", true},       {"?.txt", "ab.txt", false}, {"a[1].txt", "a[1].txt", true},
        {"a[1].txt", "a1.txt", false},  {"", "", true},             {"", "a", false},
        {"**", "", true},               {"abc", "ABC", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(ReadDirectoryEntriesTest, SortedByNameWithKinds)
{
    ScratchDirectory dir;
    // Created out of order, so the sorted result must come from the listing itself.
    for (const char* name : {"b.txt", "A.txt", "a.txt", "c.log", "_x"})
        dir.Write(name, "");
    mkdir((dir / "sub").c_str(), 0777);
    mkdir((dir / "Sub2").c_str(), 0777);

    std::vector<DirectoryEntry> entries;
    ASSERT_EQ(ReadDirectoryEntries(dir.Path().c_str(), "*", entries), 0);
    // Case is ignored first and decides only between equal names, so A.txt precedes a.txt while
    // sub precedes Sub2. The underscore comes after the letters, as it does when they are compared
    // in upper case. The entries "." and ".." are not listed.
    EXPECT_EQ(Describe(entries), "A.txt a.txt b.txt c.log sub/ Sub2/ _x ");
    // The same vector is used again; its earlier entries must be replaced, not added to.
    ASSERT_EQ(ReadDirectoryEntries(dir.Path().c_str(), "*.txt", entries), 0);
    EXPECT_EQ(Describe(entries), "A.txt a.txt b.txt ");
}

TEST(ReadDirectoryEntriesTest, SymbolicLinkToADirectoryIsNotADirectory)
{
    ScratchDirectory dir;
    ScratchDirectory outside;
    ASSERT_EQ(symlink(outside.Path().c_str(), (dir / "link").c_str()), 0);
    std::vector<DirectoryEntry> entries;
    ASSERT_EQ(ReadDirectoryEntries(dir.Path().c_str(), "*", entries), 0);
    EXPECT_EQ(Describe(entries), "link ");
}

TEST(ReadDirectoryEntriesTest, EmptyDirectoryNameIsTheCurrentDirectory)
{
    ScratchDirectory dir;
    dir.Write("only", "");
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    std::vector<DirectoryEntry> entries;
    const int result = ReadDirectoryEntries("", "*", entries);
    // The current directory belongs to the whole process, so it is put back before the results are
    // checked and before the scratch directory goes away.
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Describe(entries), "only ");
}

TEST(ReadDirectoryEntriesTest, MissingDirectoryFailsWithErrno)
{
    ScratchDirectory dir;
    // The entry already in the list must be gone after a failed read, so a caller cannot take old
    // entries for a result.
    std::vector<DirectoryEntry> entries{{"stale", false}};
    errno = 0;
    EXPECT_EQ(ReadDirectoryEntries((dir / "missing").c_str(), "*", entries), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(entries.empty());
}

}  // namespace
