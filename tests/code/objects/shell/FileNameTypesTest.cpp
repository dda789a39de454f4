// File kinds by name: the extension after the last point, image and script
// extensions in any letter case.
#include "objects/shell/FileNameTypes.h"

#include <gtest/gtest.h>

// Runs a table of names through GetFileExtension, IsImageFileName and IsJavaScriptFileName, so
// that each row fixes all three answers for one name. The extension is expected back in the letter
// case of the name.
TEST(FileNameTypesTest, KindsByExtension)
{
    struct Case {
        const char* name;
        const char* extension;  // null: none
        bool image;
        bool script;
    } cases[] = {
        {"photo.JPEG", "JPEG", true, false},
        {"a.b.png", "png", true, false},
        {"x.Gif", "Gif", true, false},
        {"x.jpe", "jpe", true, false},
        {"x.pjpeg", "pjpeg", true, false},
        {"x.jpgx", "jpgx", false, false},
        {"code.JS", "JS", false, true},
        {"code.json", "json", false, false},
        {"noextension", nullptr, false, false},
        {"endsinpoint.", nullptr, false, false},
        {".png", "png", true, false},
        {"", nullptr, false, false},
        {nullptr, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // Filled beforehand to show that a name without an extension leaves the output alone and
        // does not empty it: for "endsinpoint." the call answers false and the text is still
        // "unchanged".
        HBasicString<> extension("unchanged");
        EXPECT_EQ(GetFileExtension(c.name, extension), c.extension != nullptr);
        EXPECT_STREQ(extension.GetText(), c.extension ? c.extension : "unchanged");
        EXPECT_EQ(IsImageFileName(c.name), c.image);
        EXPECT_EQ(IsJavaScriptFileName(c.name), c.script);
    }
}
