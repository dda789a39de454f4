// Template lookup in the page folder: exact names first, then names that
// differ in ASCII case, and nothing outside the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "script/HTemplateFolder.h"
#include "ScratchDirectory.h"

namespace {

std::string Load(HTemplateFolder& folder, const char* name)
{
    HBasicString<0, char> bytes;
    if (!folder.Load(name, bytes))
        return "<none>";
    return std::string(bytes.GetText(), static_cast<size_t>(bytes.GetLength()));
}

} // namespace

TEST(TemplateFolderTest, FindsNamesExactlyThenWithoutRegardToCase)
{
    ScratchDirectory outside;
    outside.Write("secret.html", "secret");
    ScratchDirectory root;
    std::filesystem::create_directory(root / "pages");
    std::filesystem::create_directory(root / "pages/Sub");
    root.Write("pages/Top.html", "top");
    root.Write("pages/top.html", "lower");
    root.Write("pages/Sub/Part.HTML", "part");
    root.Write("pages/Sub/page.html.bak", "backup");
    std::filesystem::create_symlink(outside / "secret.html", root / "pages/link.html");
    std::filesystem::create_directory_symlink(outside.Path(), root / "pages/out");
    std::filesystem::create_symlink(root / "pages/Top.html", root / "pages/inner.html");
    ASSERT_EQ(mkfifo((root / "pages/fifo.html").c_str(), 0600), 0);
    HTemplateFolder folder(root / "pages");

    struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"Top.html", "top"},
        {"top.html", "lower"},            // an exact match wins over a case-insensitive one
        {"Top", "top"},                   // ".html" appended when the name lacks it
        {"sub/part.html", "part"},        // each part of the path ignores case when it must
        {"SUB/PART", "part"},             // "PART.html" matches "Part.HTML" without regard to case
        {"Sub/page.html.bak", "backup"},  // a name holding ".html" is taken as it is
        {"./Top.html", "top"},
        {"", "<none>"},
        {"missing.html", "<none>"},
        {"../pages/Top.html", "<none>"},
        {"Sub/../Top.html", "<none>"},
        {"Sub\\..\\Top.html", "<none>"},
        {"/etc/passwd", "<none>"},
        {"link.html", "<none>"},          // a link to outside the folder
        {"out/secret.html", "<none>"},    // a linked folder
        {"inner.html", "<none>"},         // links are not followed at all
        {"fifo.html", "<none>"},          // not a regular file, and opening it does not block
        {"Sub", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Load(folder, c.name), c.content) << c.name;
}

TEST(TemplateFolderTest, ListsTheTemplatesOfAFolderPatternInWindowsOrder)
{
    ScratchDirectory outside;
    outside.Write("z.html", "outside");
    ScratchDirectory root;
    std::filesystem::create_directory(root / "Portlets");
    root.Write("Portlets/b.html", "b");
    root.Write("Portlets/A.html", "a");
    root.Write("Portlets/_c.html", "c");
    root.Write("Portlets/notes.txt", "n");
    std::filesystem::create_directory(root / "Portlets/dir.html");
    std::filesystem::create_symlink(outside / "z.html", root / "Portlets/z.html");
    HTemplateFolder folder(root.Path());
    struct {
        const char* pattern;
        const char* names;
    } cases[] = {
        {"portlets/*", "portlets/A.html|portlets/b.html|portlets/_c.html"},  // "_" sorts after the letters
        {"Portlets/?.html", "Portlets/A.html|Portlets/b.html"},
        {"Portlets/*.txt", ""},  // ".html" is appended, so "*.txt.html" matches nothing
        {"../*", ""},
        {"missing/*", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names{"stale"};
        folder.List(c.pattern, names);
        std::string joined;
        for (const auto& name : names)
            joined += (joined.empty() ? "" : "|") + name;
        EXPECT_EQ(joined, c.names) << c.pattern;
        for (const auto& name : names)
            EXPECT_NE(Load(folder, name.c_str()), "<none>") << name;
    }
}
