// Template lookup in the page folder: exact names first, then names that
// differ in ASCII case, and nothing outside the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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
