// Names and paths from outside: every form of ".." and every absolute path
// is refused, ordinary names with dots pass.
#include "TXTools/files/PathChecks.h"

#include <gtest/gtest.h>

namespace {

// A path is refused for a component that is exactly "..", between separators of either kind, even
// mixed as in "a/..\\b". Dots within a longer name, as in "a..b" or "...", pass, and so does
// "C:/x".
TEST(IsSafePathTest, RefusesParentComponentsAndAbsolutePaths)
{
    struct Case {
        const char* path;
        bool safe;
    } const cases[] = {
        {"a/b/c.txt", true},   {"a\\b", true},        {"", true},           {"file", true},
        {"a..b/c", true},      {".../x", true},       {"a/...", true},      {"./a", true},
        {"a/.b/..c", true},    {"C:/x", true},        {"..", false},        {"../a", false},
        {"..\\a", false},      {"a/../b", false},     {"a\\..\\b", false},  {"a/..", false},
        {"a\\..", false},      {"a/b/..", false},     {"/a", false},        {"\\a", false},
        {"/", false},          {"a/..\\b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafePath(c.path), c.safe) << c.path;
    // Null is refused although the empty path is accepted.
    EXPECT_FALSE(IsSafePath(nullptr));
}

// Stricter than the path check: two dots in a row are refused even inside a name, as are ".",
// control characters such as a tab, and non-ASCII bytes. The empty name passes, so a caller that
// needs a name must test for that itself.
TEST(IsSafeFileNameTest, SingleNamesOnly)
{
    struct Case {
        const char* name;
        bool safe;
    } const cases[] = {
        {"report.txt", true}, {".hidden", true}, {"a.b.c", true}, {"", true},      {"..", false},
        {".", false},         {"a..b", false},   {"a/b", false},  {"a\\b", false}, {"tab\there", false},
        {"\xE3\x81\x82", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeFileName(c.name), c.safe) << c.name;
    EXPECT_FALSE(IsSafeFileName(nullptr));
}

}  // namespace

// Backslashes become slashes, while "." parts, repeated and trailing separators vanish:
// "sub/./Page/" gives "sub/Page". An empty result with true means the folder itself.
TEST(NormaliseRelativePathTest, GivesTheNameTheFolderResolves)
{
    const struct {
        const char* path;
        bool safe;
        const char* normalised;
    } cases[] = {
        {"Page", true, "Page"},
        {"./Scriptlet", true, "Scriptlet"},
        {".//./Library", true, "Library"},
        {".\\Template", true, "Template"},
        {"sub/./Page/", true, "sub/Page"},
        {"sub\\\\Page", true, "sub/Page"},
        {"", true, ""},
        {".", true, ""},
        {"..", false, ""},
        {"a/../Scriptlet", false, ""},
        {"/etc/passwd", false, ""},
        {"\\Page", false, ""},
        {"...Page", true, "...Page"},
    };
    for (const auto& c : cases) {
        // The old text shows that a refusal clears the output and leaves no partly built path.
        HBasicString<> out = "stale";
        EXPECT_EQ(NormaliseRelativePath(c.path, out), c.safe) << c.path;
        EXPECT_STREQ(out.GetText(), c.normalised) << c.path;
    }
    HBasicString<> out;
    EXPECT_FALSE(NormaliseRelativePath(nullptr, out));
}
