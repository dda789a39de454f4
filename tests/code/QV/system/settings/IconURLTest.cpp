// Icon URLs resolved against a scratch document root.
#include <gtest/gtest.h>

#include "QV/system/settings/IconURL.h"
#include "ScratchDirectory.h"

// Builds a small document root on disk and runs a table of roots, image paths, icons and fallbacks
// through ResolveIconURL, comparing the URL left in its output string. There is no b.png anywhere,
// so an answer of "/img/b.png" also shows that the fallback is given without being looked for.
TEST(IconURL, ResolvesBelowTheDocumentRoot)
{
    ScratchDirectory root;
    std::filesystem::create_directories(root / "img");
    std::filesystem::create_directories(root / "x");
    // A folder with an image's name: it exists but is no file, so the fallback must win.
    std::filesystem::create_directories(root / "img/folder.png");
    root.Write("img/a.png", "png");
    // The same file name in two folders shows which folder an answer really came from.
    root.Write("x/a.png", "png");
    const std::string rootWithSlash = root.Path() + "/";
    // With img as the root, "/.." leads back to the scratch folder, where x/a.png does exist. A
    // lookup above the root would therefore succeed and be noticed.
    const std::string imageFolder = root / "img";
    const struct {
        const char* root;
        const char* imagePath;
        const char* icon;
        const char* fallback;
        const char* expected;
    } cases[] = {
        {root.Path().c_str(), "/img", "a.png", "b.png", "/img/a.png"},
        {root.Path().c_str(), "/img", "missing.png", "b.png", "/img/b.png"},
        {root.Path().c_str(), "/img/", "missing.png", "", ""},
        {rootWithSlash.c_str(), "/img", "/img/a.png", "b.png", "/img/a.png"},
        {rootWithSlash.c_str(), "/img/", "/img/a.png", "b.png", "/img/a.png"},
        // Only a file of the image folder, by its name: another folder of
        // the root is never probed.
        {rootWithSlash.c_str(), "/img", "/x/a.png", "b.png", "/img/b.png"},
        {root.Path().c_str(), "/img", "sub/a.png", "b.png", "/img/b.png"},
        {root.Path().c_str(), "/img", "..\\x\\a.png", "b.png", "/img/b.png"},
        {root.Path().c_str(), "/x", "a.png", "b.png", "/x/a.png"},
        // An image folder that is no plain path of the site gives nothing.
        {root.Path().c_str(), "/img/../x", "a.png", "b.png", ""},
        {root.Path().c_str(), "//evil.example/img", "a.png", "b.png", ""},
        {root.Path().c_str(), "/img\"><script>", "a.png", "b.png", ""},
        {root.Path().c_str(), "javascript:alert(1)//", "a.png", "b.png", ""},
        {root.Path().c_str(), "/img?x=1", "a.png", "b.png", ""},
        {root.Path().c_str(), "/img", "folder.png", "b.png", "/img/b.png"},
        {root.Path().c_str(), "/img", "https://cdn.example/i.png", "b.png", "https://cdn.example/i.png"},
        {root.Path().c_str(), "/img", "FILE:///i.png", "", "FILE:///i.png"},
        {root.Path().c_str(), "", "https://cdn.example/i.png", "", "https://cdn.example/i.png"},
        {nullptr, "/img", "a.png", "b.png", ""},
        {root.Path().c_str(), "", "a.png", "b.png", ""},
        {root.Path().c_str(), "/img", "", "b.png", "/img/b.png"},
        // Nothing outside the root is probed.
        {root.Path().c_str(), "/img", "../x/a.png", "b.png", "/img/b.png"},
        {imageFolder.c_str(), "/..", "x/a.png", "", ""},
    };
    for (const auto& c : cases) {
        // Starting with text makes the cases that expect "" prove that the output is cleared, not
        // merely left alone.
        HBasicString<> url = "stale";
        ResolveIconURL(url, c.root, c.imagePath, c.icon, c.fallback);
        EXPECT_STREQ(url.GetText(), c.expected) << c.icon << " " << c.imagePath;
    }
}
