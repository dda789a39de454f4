// Content types by extension: the built-in table's order and letter case,
// the installation's overrides, and the one type never sent.
#include "QV/server/HMimeTypeTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Extensions go through Lookup, which joins the two output strings of GetMimeTypeByExtension into
// one "type/subtype" text, or gives "" on a miss, so that results compare as plain strings. Each
// test that looks up an extension builds its own table, so the overrides set in one test do not
// reach another. The row search and the checks on complete content types are static functions and
// are called without a table.
std::string Lookup(const HMimeTypeTable& table, const char* extension)
{
    // Both outputs start with a marker text, so a miss can be checked too: the type must then be
    // empty or untouched, not half filled.
    HBasicString<> type("stale", -1), subtype("stale", -1);
    if (!table.GetMimeTypeByExtension(extension, type, subtype)) {
        EXPECT_TRUE(type.IsEmpty() || std::string(type.GetText()) == "stale") << extension;
        return "";
    }
    return std::string(type.GetText()) + "/" + subtype.GetText();
}

TEST(HMimeTypeTable, BuiltInTable)
{
    // Letter case is ignored here ("JPG", "Jpe"), but the extension must come without its dot:
    // ".txt" is a miss, as are "" and an unknown name. Where rows share an extension the earlier
    // row answers, which is why "mpeg" and "mpg" differ in type.
    const struct {
        const char* extension;
        const char* expected;
    } cases[] = {
        {"txt", "text/plain"},
        {"JPG", "image/jpeg"},
        {"Jpe", "image/jpeg"},
        {"mpeg", "audio/mpeg"},  // audio comes before video
        {"mpg", "video/mpeg"},
        {"eml", "message/rfc822"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xlsb", "application/vnd.ms-excel.sheet.binary.macroEnabled.12"},
        {"tarvexquadensetting", "application/tarvexquaden-setting"},
        {"z", "application/x-compress"},
        {"vrml", "model/vrml"},
        {"movie", "video/x-sgi-movie"},
        {"", ""},
        {"unknownext", ""},
        {".txt", ""},
    };
    HMimeTypeTable table;
    for (const auto& c : cases)
        EXPECT_EQ(Lookup(table, c.extension), c.expected) << c.extension;
    EXPECT_EQ(Lookup(table, nullptr), "");
}

TEST(HMimeTypeTable, OverridesComeFirstWhenWellFormed)
{
    HMimeTypeTable table;
    table.SetMimeOverride("jpg", "image/x-custom");
    // This value and the next two lack a slash, the part before it or the part after it. Lookups
    // of their keys must fall through to the built-in types.
    table.SetMimeOverride("txt", "no-slash");
    table.SetMimeOverride("htm", "/html");
    table.SetMimeOverride("css", "text/");
    table.SetMimeOverride("log", "text/x-log");
    // A second override for the same key replaces the first, so "log" gives text/x-later.
    table.SetMimeOverride("log", "text/x-later");
    table.SetMimeOverride("svg", "image/svg+xml/extra");
    EXPECT_EQ(Lookup(table, "jpg"), "image/x-custom");
    EXPECT_EQ(Lookup(table, "JPG"), "image/jpeg");  // override keys are exact
    EXPECT_EQ(Lookup(table, "txt"), "text/plain");
    EXPECT_EQ(Lookup(table, "htm"), "text/html");
    EXPECT_EQ(Lookup(table, "css"), "text/css");
    EXPECT_EQ(Lookup(table, "log"), "text/x-later");
    EXPECT_EQ(Lookup(table, "svg"), "image/svg+xml/extra");  // split at the first "/"
}

TEST(HMimeTypeTable, FindExtensionInRow)
{
    // A pair holds the subtype, then the extension. "jpg" stands only in the second place of pair
    // 1, so the search must return 1.
    static const HMimeTypeTable::Pair pairs[] = {{"jpeg", "jpeg"}, {"jpeg", "jpg"}, {"png", "png"}};
    const HMimeTypeTable::Row row{"image", pairs, 3};
    EXPECT_EQ(HMimeTypeTable::FindExtensionInRow(row, "jpg"), 1);
    EXPECT_EQ(HMimeTypeTable::FindExtensionInRow(row, "PNG"), 2);
    // A miss is -1 because 0 is a valid index; test the result against -1, not for truth.
    EXPECT_EQ(HMimeTypeTable::FindExtensionInRow(row, "gif"), -1);
    EXPECT_EQ(HMimeTypeTable::FindExtensionInRow(row, nullptr), -1);
}

TEST(HMimeTypeTable, CrossDomainPolicyIsNeverAllowed)
{
    EXPECT_FALSE(HMimeTypeTable::IsAllowedContentType("text/x-cross-domain-policy"));
    EXPECT_FALSE(HMimeTypeTable::IsAllowedContentType("TEXT/X-Cross-Domain-Policy"));
    EXPECT_TRUE(HMimeTypeTable::IsAllowedContentType("text/x-cross-domain-policy; charset=x"));
    EXPECT_TRUE(HMimeTypeTable::IsAllowedContentType("text/plain"));
}

// The types a browser shows as a page of its own, and texts it might read
// as one, in any letter case and with parameters.
TEST(HMimeTypeTable, ActiveContentTypes)
{
    // A type that does not split into two non-empty parts counts as active, so "", "html", "text/"
    // and "text/plain/html" are all true. A "+xml" ending is enough, as in application/atom+xml,
    // while application/xml-dtd shows that a name merely beginning with "xml" is not.
    const struct {
        const char* type;
        bool active;
    } cases[] = {
        {"text/html", true},           {"Text/HTML; charset=utf-8", true}, {" text/html ", true},
        {"application/xhtml+xml", true}, {"image/svg+xml", true},         {"text/xml", true},
        {"application/xml", true},     {"text/xsl", true},                 {"application/atom+xml", true},
        {"text/html,image/png", true}, {"text/", true},                    {"/html", true},
        {"html", true},                {"", true},                         {"text/plain/html", true},
        {"image/png", false},          {"text/plain", false},              {"application/octet-stream", false},
        {"application/pdf", false},    {"text/csv; charset=Shift_JIS", false}, {"application/xml-dtd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HMimeTypeTable::IsActiveContentType(c.type), c.active) << '"' << c.type << '"';
}

// Only display-only media may be shown in the browser; the letter case and
// parameters of the type do not matter, and every other type is saved.
TEST(HMimeTypeTable, InlineContentTypes)
{
    // The default is the reverse of the active check: null, "" and malformed types are not shown.
    // Names must match in full, so "text/plainx" fails, and image/svg+xml is refused although
    // other image types pass.
    const struct {
        const char* type;
        bool shown;
    } cases[] = {
        {"image/png", true},           {"IMAGE/JPEG", true},          {"image/gif; name=x", true},
        {" application/pdf ", true},   {"text/plain; charset=Shift_JIS", true}, {"video/mp4", true},
        {"audio/mpeg", true},          {"image/svg+xml", false},      {"text/html", false},
        {"application/xhtml+xml", false}, {"text/css", false},        {"text/javascript", false},
        {"application/javascript", false}, {"application/octet-stream", false}, {"text/x-cross-domain-policy", false},
        {"application/x-shockwave-flash", false}, {"image/png/x", false}, {"", false},
        {nullptr, false},              {"image", false},              {"text/plainx", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HMimeTypeTable::IsInlineContentType(c.type), c.shown) << '"' << (c.type ? c.type : "(null)") << '"';
}

}  // namespace
