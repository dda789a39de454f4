// Path texts against a known current directory: splitting, normalising, the
// common leading path, directory and file parts.
#include "TXTools/files/PathNames.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "CurrentDirectory.h"
#include "ScratchDirectory.h"
#include "TXTools/strings/HStringList.h"

namespace {

std::vector<std::string> Items(const HStringList& list)
{
    std::vector<std::string> items;
    // GetNext returns the item at the position and moves the position on, and it becomes null
    // after the last item.
    for (auto* position = list.GetHeadPosition(); position;)
        items.emplace_back(list.GetNext(position).GetText());
    return items;
}

class PathNamesTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no path is compared against
    // the wrong directory.
    void SetUp() override { ASSERT_TRUE(inside.IsOk()); }

    // The order of these three members matters: each is initialised from the one before. They are
    // destroyed in reverse, so inside ends before the directory it refers to.
    ScratchDirectory scratch;
    std::string cwd = scratch.Path();
    CurrentDirectory inside{cwd};
};

// "/" succeeds with no parts, while an empty or null path is a failure; callers need the result to
// tell them apart.
TEST(SplitPathTest, NonEmptyPartsBetweenEitherSeparator)
{
    struct Case {
        const char* path;
        int result;
        std::vector<std::string> parts;
    } const cases[] = {
        {"a/b\\c", 1, {"a", "b", "c"}},
        {"//a//b/", 1, {"a", "b"}},
        {"/", 1, {}},
        {"name", 1, {"name"}},
        {"", 0, {}},
        {nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        HStringList parts;
        // The old item must be gone in every case, including the failing ones.
        parts.AddTail("stale");
        EXPECT_EQ(SplitPath(c.path, parts), c.result);
        // Streaming a null char pointer is not allowed, hence the substitute text.
        EXPECT_EQ(Items(parts), c.parts) << (c.path ? c.path : "(null)");
    }
}

// A ".." may lead up to the root, so "/a/.." gives "/", but not above it. "/a/../../b" fails even
// though a later part would lead down again, and the output keeps its old text.
TEST_F(PathNamesTest, FullPathResolvesDotsAgainstTheCurrentDirectory)
{
    struct Case {
        const char* path;
        int result;
        std::string full;
    } const cases[] = {
        {"a\\b\\..\\c", 1, cwd + "/a/c"},
        {"./x/./y", 1, cwd + "/x/y"},
        {".", 1, cwd},
        {"/p/./q/../r", 1, "/p/r"},
        {"/", 1, "/"},
        {"/a/..", 1, "/"},
        {"//a//b//", 1, "/a/b"},
        {"/..", 0, "unchanged"},
        {"/a/../../b", 0, "unchanged"},
    };
    for (const Case& c : cases) {
        HBasicString<> full("unchanged");
        EXPECT_EQ(GetFullPath(c.path, full), c.result) << c.path;
        EXPECT_STREQ(full.GetText(), c.full.c_str()) << c.path;
    }
}

// Unlike GetFullPath, which leaves its output alone, a failure here must not leave behind parts
// already collected.
TEST_F(PathNamesTest, SplitFullPathEmptiesThePartsOnFailure)
{
    HStringList parts;
    EXPECT_EQ(SplitFullPath("/a/../../b", parts), 0);
    EXPECT_EQ(parts.GetCount(), 0);
    EXPECT_EQ(SplitFullPath("/a/b/../c", parts), 1);
    EXPECT_EQ(Items(parts), (std::vector<std::string>{"a", "c"}));
}

// The result is 0 for equal paths, 2 if the second lies below the first, 3 if the first lies below
// the second, 1 if they merely share a beginning, and -1 if a path cannot be resolved. Case
// matters: "/a" and "/A" share just "/".
TEST_F(PathNamesTest, CommonPath)
{
    struct Case {
        const char* path1;
        const char* path2;
        int result;
        const char* common;
    } const cases[] = {
        {"/a/b", "/a/b/c", 2, "/a/b"},  {"/a/b/c", "/a/b", 3, "/a/b"}, {"/a/x", "/a/y", 1, "/a"},
        {"/a/b", "/a/./b/", 0, "/a/b"}, {"/a", "/A", 1, "/"},          {"/x", "/y/z", 1, "/"},
        {"sub", "sub/deeper", 2, nullptr},
    };
    for (const Case& c : cases) {
        HBasicString<> common;
        EXPECT_EQ(GetCommonPath(c.path1, c.path2, common), c.result) << c.path1 << " " << c.path2;
        // A null in the table stands for a path below the current directory, which is known only
        // at run time.
        const std::string expected = c.common ? c.common : cwd + "/sub";
        EXPECT_STREQ(common.GetText(), expected.c_str()) << c.path1 << " " << c.path2;
    }
    HBasicString<> common;
    EXPECT_EQ(GetCommonPath("/..", "/a", common), -1);
}

// Works on the text alone, so "dir/" gives "dir". For "/x" the root "/" is kept instead of an
// empty string, and without a separator the output is untouched.
TEST(GetDirectoryPartTest, TextBeforeTheLastSeparator)
{
    struct Case {
        const char* path;
        int result;
        const char* dir;
    } const cases[] = {
        {"a/b/c", 1, "a/b"}, {"/x", 1, "/"}, {"a\\b", 1, "a"}, {"dir/", 1, "dir"},
        {"/a/b/", 1, "/a/b"}, {"abc", 0, "unchanged"}, {"", 0, "unchanged"},
    };
    for (const Case& c : cases) {
        HBasicString<> dir("unchanged");
        EXPECT_EQ(GetDirectoryPart(c.path, dir), c.result) << c.path;
        EXPECT_STREQ(dir.GetText(), c.dir) << c.path;
        // The overload taking a string object must agree with the one for plain text.
        HBasicString<> fromString("unchanged");
        EXPECT_EQ(GetDirectoryPart(HBasicString<>(c.path), fromString), c.result);
        EXPECT_STREQ(fromString.GetText(), c.dir);
    }
}

// The result ends in a slash, so a file name can be appended directly. A bare program name, or an
// empty one, gives the current directory.
TEST_F(PathNamesTest, AbsoluteDirectoryOfAProgramPath)
{
    struct Case {
        const char* path;
        std::string dir;
    } const cases[] = {
        {"qv", cwd + "/"},
        {"./qv", cwd + "/"},
        {"./bin/qv", cwd + "/bin/"},
        {"bin/sub/qv", cwd + "/bin/sub/"},
        {"", cwd + "/"},
        {"/usr/lib/cgi-bin/qv", "/usr/lib/cgi-bin/"},
    };
    for (const Case& c : cases) {
        HBasicString<> dir("stale");
        EXPECT_EQ(GetAbsoluteDirectory(c.path, dir), 1);
        EXPECT_STREQ(dir.GetText(), c.dir.c_str()) << c.path;
    }
}

// Just the current directory is put in front and the ".." stays; GetFullPath would reduce the same
// text to "/x.txt" below it.
TEST_F(PathNamesTest, AbsolutePathIsNotNormalised)
{
    HBasicString<> out;
    ASSERT_EQ(GetAbsolutePath("data/../x.txt", out), 1);
    EXPECT_EQ(std::string(out.GetText()), cwd + "/data/../x.txt");
    ASSERT_EQ(GetAbsolutePath("/tmp/x", out), 1);
    EXPECT_STREQ(out.GetText(), "/tmp/x");
}

TEST_F(PathNamesTest, CurrentDirectoryIntoABuffer)
{
    char buffer[4096];
    ASSERT_NE(GetCurrentDirectoryUTF8(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(std::string(buffer), cwd);
    // One byte too small: the text would fit but not its terminator, so the call returns null and
    // does not shorten the path.
    EXPECT_EQ(GetCurrentDirectoryUTF8(buffer, static_cast<int>(cwd.size())), nullptr);
    EXPECT_EQ(GetCurrentDirectoryUTF8(buffer, 0), nullptr);
}

// The title stops at the last dot, so "report.tar.gz" gives "report.tar" and ".profile" gives an
// empty title. "dir/" succeeds with an empty name, while an empty or null path fails and changes
// nothing.
TEST(GetFileNameTest, NameAndTitle)
{
    struct Case {
        const char* path;
        int result;
        const char* name;
        const char* title;
    } const cases[] = {
        {"/a/b/report.tar.gz", 1, "report.tar.gz", "report.tar"},
        {"a\\b\\c.txt", 1, "c.txt", "c"},
        {"noext", 1, "noext", "noext"},
        {"dir/", 1, "", ""},
        {".profile", 1, ".profile", ""},
        {"", 0, "unchanged", "unchanged"},
        {nullptr, 0, "unchanged", "unchanged"},
    };
    for (const Case& c : cases) {
        HBasicString<> name("unchanged"), title("unchanged");
        EXPECT_EQ(GetFileName(c.path, name), c.result);
        EXPECT_EQ(GetFileTitle(c.path, title), c.result);
        EXPECT_STREQ(name.GetText(), c.name);
        EXPECT_STREQ(title.GetText(), c.title);
    }
}

}  // namespace
