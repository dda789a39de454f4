// The link-URL check: the fixed schemes as a table, then the administrator's
// extra schemes read from the system's "Config" "ExtraWhiteList" of a real
// store.
#include "QVObject/common/LinkURLCheck.h"

#include "objects/HContainerList.h"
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
        {"ftp://example.com/a", true},
        {"file://server/share", true},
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
    const struct {
        const char* url;
        bool withExtra;
    } cases[] = {
        {"notes://server/db", true},
        {"NOTES://server/db", true},
        {"note://server/db", false},
        {"javascript:alert(1)", false},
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
