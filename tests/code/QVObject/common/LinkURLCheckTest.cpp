// The link-URL check: the fixed schemes as a table, then the administrator's
// extra schemes read from the system's "Config" "ExtraWhiteList" of a real
// store.
#include "QVObject/common/LinkURLCheck.h"

#include <picojson.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PythonReference.h"
#include "objects/model/HContainerList.h"
#include "schedule/ScheduleAccessFixture.h"

TEST(LinkURLCheck, FixedSchemes)
{
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://example.com/", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"http://example.com/", true},
        {"ftp://example.com/a", false},
        {"FTP://example.com/a", false},
        {"file://server/share", false},
        {"File:///etc/passwd", false},
        {"  mailto:a@example.com", true},
        {"\tmailto:a@example.com", true},
        {"page.html", true},
        {"", true},
        {"/relative/path?x=1", true},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {" \x01javascript:alert(1)", false},
        {"java\tscript:alert(1)", false},
        {"data:text/html,<script>", false},
        {"vbscript:x", false},
        {"httpx://example.com", false},
        {"http ://example.com", false},
        {":relative", false},
        {"page.html?at=10:30", false},
        {"notes://server/db", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAllowedLinkURL(c.url, false), c.allowed) << c.url;
    EXPECT_FALSE(IsAllowedLinkURL(nullptr, false));
}

namespace {

class ExtraLinkSchemes : public ScheduleAccess {
protected:
    void SetUp() override
    {
        ScheduleAccess::SetUp();
        auto* config = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        ASSERT_EQ(collections->SetObject("Config", config), 1);
        extras = dynamic_cast<HContainerList*>(store.CreateObject("List"));
        ASSERT_EQ(config->SetObject("ExtraWhiteList", extras), 1);
    }
    void AddExtra(const char* name)
    {
        auto* entry = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        entry->SetProperty("Name", name);
        entry->SetProperty("Desc", "extra");
        ASSERT_EQ(extras->Add(entry), 1);
    }

    HContainerList* extras = nullptr;
};

}  // namespace

TEST_F(ExtraLinkSchemes, OnlyWhenAskedAndOnlyListedSchemes)
{
    AddExtra("notes");
    AddExtra("");
    AddExtra("java script");
    // Entries an older list may hold: a scheme that runs script stays out.
    AddExtra("JavaScript");
    AddExtra("data");
    AddExtra("vbscript");
    const struct {
        const char* url;
        bool withExtra;
    } cases[] = {
        {"notes://server/db", true},
        {"NOTES://server/db", true},
        {"note://server/db", false},
        {"javascript:alert(1)", false},
        {"JAVASCRIPT:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"vbscript:msgbox(1)", false},
        {":anything", false},
        {"java script:alert(1)", false},
        {"https://example.com", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAllowedLinkURL(c.url, true), c.withExtra) << c.url;
        EXPECT_EQ(IsAllowedLinkURL(c.url, false), c.withExtra && std::string(c.url).rfind("https", 0) == 0) << c.url;
    }
}

TEST_F(ExtraLinkSchemes, MissingListAllowsNoExtra)
{
    collections->RemoveObject("Config");
    EXPECT_FALSE(IsAllowedLinkURL("notes://server/db", true));
    EXPECT_TRUE(IsAllowedLinkURL("http://example.com", true));
}

namespace {

// Link texts from the WHATWG URL test data (urltestdata.json) that bear on
// the scheme, cited by their inputs: leading C0 controls and blanks are
// stripped, tab and line breaks inside are removed, and scheme letters are
// read in any case. A browser that reads "java\tscript:" as "javascript:"
// must never find it let through.
struct URLCase {
    const char* url;
    bool allowed;
};
constexpr URLCase kWhatwgCases[] = {
    {"\x01\x1f http://example.com/ \x01\x1f", true},   // "\u0000\u001F http://..."-style leading controls
    {"HTTP://example.com/", true},                      // "HTTP://www.example.com/test"
    {"h\tt\nt\rp://h\to\ns\rt:9\t0\n0\r0/", false},     // read as http, but not the scheme as written
    {"ja\nva\tscript:alert(1)", false},                  // tabs and line breaks removed by browsers
    {"JaVaScRiPt:alert(1)", false},
    {"\x0e\x0fjavascript:alert(1)", false},
    {"  \t javascript:alert(1)", false},
    {"javascript:/../", false},                          // "javascript:/../"
    {"javascript://example.com/%0aalert(1)", false},
    {"data:text/html,test", false},                      // "data:text/html,test#test"
    {"vbscript:msgbox(1)", false},
    {"blob:https://example.com/", false},
    {"about:blank", false},
    {"mailto:a@example.com", true},
    {"file:///C:/", false},                              // "file:///C:/"
    {"ftp://example.com/", false},
    {"//example.com/path", true},                        // "//www.example2.com" (scheme-relative)
    {"/a/b/c", true},
    {"?x", true},
    {"#β", true},                                        // "#β"
    {"\\\\server\\file", true},                          // "\\\\server\\file"
    {"sc:\\../", false},                                 // "sc:\\../"
    {"a:\t foo.com", false},                             // "a:\t foo.com"
    {"http:foo.com", true},                              // "http:foo.com"
};

} // namespace

TEST(LinkURLCheck, WhatwgSchemeCases)
{
    for (const URLCase& c : kWhatwgCases)
        EXPECT_EQ(IsAllowedLinkURL(c.url, false), c.allowed) << c.url;
}

// Whatever the check lets through, Python's URL parser reads as a relative
// link or one of the fixed schemes: no text passes that a parser reads as
// another scheme.
TEST(LinkURLCheck, WhatPassesIsReadAsAnAllowedSchemeByPython)
{
    std::vector<std::string> texts;
    for (const URLCase& c : kWhatwgCases)
        texts.emplace_back(c.url);
    for (const char* extra : {" \x01javascript:alert(1)", "java\tscript:alert(1)", "page.html", "\t\nmailto:x",
                              "jav&#x09;ascript:alert(1)", "  HtTpS://x", "\x7fjavascript:x", " \tfile:///etc/passwd",
                              "fTp://example.com/"})
        texts.emplace_back(extra);
    picojson::array list;
    for (const std::string& text : texts)
        list.emplace_back(text);
    std::istringstream schemes(RunPythonReference("url_scheme_reference.py", picojson::value(list).serialize()));
    const std::set<std::string> fixed = {"", "http", "https", "mailto"};
    size_t read = 0;
    for (std::string scheme; std::getline(schemes, scheme); ++read) {
        ASSERT_LT(read, texts.size());
        if (IsAllowedLinkURL(texts[read].c_str(), false)) {
            EXPECT_EQ(fixed.count(scheme), 1u) << texts[read] << " read as " << scheme;
        }
    }
    EXPECT_EQ(read, texts.size());
}
