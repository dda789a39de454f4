// The MIME file object: types from the built-in table and the overrides,
// only the last extension of the whole name counted, unknown extensions
// dropped, and an empty name leaving every property empty.
#include <gtest/gtest.h>

#include <string>

#include "QV/server/HMimeTypeTable.h"
#include "QV/system/root/HMIMEFile.h"

namespace {

// Gives a MIME file object one file name after another and reads back the properties it derives
// from them. Read turns a property into text and shows a value without content as "<empty>", so
// that it stays distinct from an empty string: "README" has the extension "", while an object
// without a name has "<empty>".
std::string Read(HMIMEFile& mime, const char* property)
{
    const HValue* value = mime.GetProperty(property);
    return value->GetTag() == HValue::kEmpty ? "<empty>" : value->GetText();
}

TEST(HMIMEFileTest, TypeAndExtensionOfFileNames)
{
    HMimeTypeTable table;
    // An extension that only the override supplies, so the "report.qvx" row fails unless overrides
    // are consulted.
    table.SetMimeOverride("qvx", "application/x-qv");
    HMIMEFile mime(table);
    const struct {
        const char* name;
        const char* type;
        const char* mainType;
        const char* subType;
        const char* ext;
    } cases[] = {
        {"photo.JPG", "image/jpeg", "image", "jpeg", "JPG"},
        {"archive.tar.gz", "application/x-gzip", "application", "x-gzip", "gz"},
        {"README", "application/octet-stream", "application", "octet-stream", ""},
        {"trailing.", "application/octet-stream", "application", "octet-stream", ""},
        {"data.unknownext", "application/octet-stream", "application", "octet-stream", ""},
        {"old.files/readme", "application/octet-stream", "application", "octet-stream", ""},
        {"report.qvx", "application/x-qv", "application", "x-qv", "qvx"},
    };
    // One object serves all rows, so each new name must also replace what the previous one left:
    // "README" after "archive.tar.gz" has to lose "gz".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HValue name;
        ASSERT_EQ(mime.SetProperty("FileName", name.SetString(c.name)), 1);
        EXPECT_EQ(Read(mime, "Type"), c.type);
        EXPECT_EQ(Read(mime, "MAINTYPE"), c.mainType);
        EXPECT_EQ(Read(mime, "subtype"), c.subType);
        EXPECT_EQ(Read(mime, "Ext"), c.ext);
        // The name can be set but not read back, and no size is derived from it.
        EXPECT_EQ(Read(mime, "FileName"), "<empty>");
        EXPECT_EQ(Read(mime, "Size"), "<empty>");
    }
}

TEST(HMIMEFileTest, EmptyNameLeavesTheObjectInvalid)
{
    HMimeTypeTable table;
    HMIMEFile mime(table);
    for (const char* property : {"Type", "MainType", "SubType", "Ext"})
        EXPECT_EQ(Read(mime, property), "<empty>") << property;
    // A valid name first, so that the empty one below has to clear filled properties and not
    // merely leave them unset.
    mime.SetFileName("a.txt");
    EXPECT_TRUE(mime.IsValid());
    HValue empty;
    mime.SetProperty("FileName", empty.SetString(""));
    EXPECT_FALSE(mime.IsValid());
    for (const char* property : {"Type", "MainType", "SubType", "Ext"})
        EXPECT_EQ(Read(mime, property), "<empty>") << property;
}

TEST(HMIMEFileTest, NumbersAreNamedByTheirTextForm)
{
    HMimeTypeTable table;
    HMIMEFile mime(table);
    HValue number;
    // The number becomes the name "42", which has no dot and so gets the default type.
    mime.SetProperty("filename", number.SetInt(42));
    EXPECT_EQ(Read(mime, "Type"), "application/octet-stream");
    // The derived type cannot be set directly; the result is 0, where setting a file name gives 1.
    EXPECT_EQ(mime.SetProperty("Type", number), 0);
}

} // namespace
