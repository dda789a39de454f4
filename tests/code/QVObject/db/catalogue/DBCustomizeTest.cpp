// The customize object of a database: its defaults (six menu entries, no
// "xml"), the page's answers replacing what is shown and the menus, and the
// design right of a change.
#include <gtest/gtest.h>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/catalogue/DBCustomize.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"

namespace {

// Gives the menu names in stored order, which the tests compare as well as the names. Without a
// list the result is empty.
std::vector<std::string> Menus(HObject* customize)
{
    std::vector<std::string> menus;
    HVector* list = InterfaceOf<HVector>(customize->GetObject("Menus"));
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        menus.emplace_back(list->GetAt(i)->GetText());
    return menus;
}

class DBCustomizeTest : public DBDesignRightTest {};

TEST_F(DBCustomizeTest, DefaultsShowEverythingAndSixMenus)
{
    HObject* customize = GetCustomizeByDID(did);
    EXPECT_EQ(Menus(customize), (std::vector<std::string>{"csv", "replace", "delete", "lookup", "recordcopy", "feed"}));
    EXPECT_STREQ(customize->GetProperty("Header")->GetText(), "Icon");
    EXPECT_STREQ(customize->GetProperty("FieldLayout")->GetText(), "on");
    EXPECT_TRUE(customize->GetProperty("LogoURL")->IsEmpty());
    // The lookup by database id and the one by inner object must lead to the same object.
    EXPECT_EQ(GetCustomize(inner), customize) << "made once";
    // Letter case does not matter, and xml is known although the defaults leave it out.
    struct Case {
        const char* name;
        bool known;
    } cases[] = {{"CSV", true}, {"xml", true}, {"feed", true}, {"print", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsKnownMenu(c.name), c.known) << c.name;
}

TEST_F(DBCustomizeTest, ThePageReplacesWhatIsShownAndTheMenus)
{
    HProperties parameters;
    parameters.Add("Memo")->GetValue().SetString("on");
    parameters.Add("Sort")->GetValue().SetString("1");
    // A name sent twice is kept once, at its first place, and the order of the page is stored. The
    // name 12 is kept too, although it is not among the defaults.
    for (const char* menu : {"xml", "12", "xml", "csv"})
        parameters.Add("Menus")->GetValue().SetString(menu);
    SetCustomizeMenus(did, parameters);
    HObject* customize = GetCustomizeByDID(did);
    EXPECT_STREQ(customize->GetProperty("Memo")->GetText(), "on");
    EXPECT_TRUE(customize->GetProperty("View")->IsEmpty()) << "an absent answer stores nothing";
    // The No properties store the opposite of the answer: Inline was not sent, so NoInline is on,
    // while Sort was sent, so NoSort stays empty.
    EXPECT_STREQ(customize->GetProperty("NoInline")->GetText(), "on");
    EXPECT_TRUE(customize->GetProperty("NoSort")->IsEmpty());
    EXPECT_EQ(Menus(customize), (std::vector<std::string>{"xml", "12", "csv"}));
    // The change also stamps the inner object with the time of the request.
    EXPECT_EQ(inner->GetProperty("MTime")->GetInt(), system.requestTime);
}

TEST_F(DBCustomizeTest, ChangesNeedTheDatabasesDesignRight)
{
    // The object is made on first request, so it is requested here and already exists when the
    // table runs the change.
    GetCustomizeByDID(did);
    ExpectDesignRightTable({{"SetCustomizeMenus", [&] { SetCustomizeMenus(did, HProperties()); }}});
}

} // namespace
