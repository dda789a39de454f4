// The calendar days and the user's portal settings in a real store: years
// and days filed, a day reused with its new name, the calendars of earlier
// years emptied, bad documents refused, the news category look-up, and
// the calendar and news choices with the old area numbering, only for the
// signed-in user.
#include "QVObject/portal/RokuyoDays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PortalServer.h"
#include "PortalTestSystem.h"
#include "QVObject/portal/BizLogic.h"
#include "QVObject/portal/PortalSubscriptions.h"
#include "QVObject/portal/WeatherForecasts.h"
#include "ThrownCode.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Calendar-day documents go through HBizLogic::StoreRokuyo, and the results are read back from the
// portal calendar, by key and through the "Calendar" relation of a year's category. Rokuyo builds
// the XML from Year values, RokuyoStore stores and looks up, and RokuyoFetch sends the same
// documents through the loopback server. Objects are looked up again after Commit, because it
// reloads the store. The later tests leave the calendar for the news categories under "Biz" and
// for the settings under the signed-in user's "Personal".
struct Year {
    std::string id;
    std::vector<std::pair<std::string, std::string>> days;  // day, name
};

// The texts go into the XML unescaped, which lets a test pass "&e;" as a name and get an entity
// reference. The id parameter exists for the test that spells the document id in another case.
std::string Rokuyo(const std::vector<Year>& years, const std::string& id = "Rokuyo")
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<event><id>" + id + "</id>";
    for (const Year& year : years) {
        xml += "<eventproperty><id>" + year.id + "</id>";
        for (const auto& [day, name] : year.days)
            xml += "<date><day>" + day + "</day><six_kinds_of_day>" + name + "</six_kinds_of_day></date>";
        xml += "</eventproperty>";
    }
    return xml + "</event>\n";
}

// A null string reads as "", so an unset property compares like an empty one. The object itself
// must not be null.
std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

class RokuyoStore : public PortalStoreTest {
protected:
    void Store(const std::string& xml) { HBizLogic::StoreRokuyo(HBasicString<>(xml.c_str())); }
    HObject* Message(const char* id) { return HBizLogic::LookupKey(HBizLogic::GetPortalCalendar().messages, id); }
    HObject* Category(const char* id) { return HBizLogic::LookupKey(HBizLogic::GetPortalCalendar().categories, id); }
    // Goes through the year's relation and not through the messages map, so it tells which days
    // the year's calendar still holds. A message can exist without being in it.
    std::vector<std::string> CalendarOf(const char* year)
    {
        std::vector<std::string> ids;
        HTarget* target = InterfaceOf<HTarget>(Category(year));
        HObject* days = target ? target->GetRelation("Calendar", RELATION_MAP, nullptr) : nullptr;
        for (HObject* message : HBizLogic::MembersInKeyOrder(days))
            ids.push_back(Text(message, "MessageID"));
        // Sorted so that the comparisons do not rest on the key order of the map.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

// Message keys are built from the parsed date, so "2023-2-26" is filed as "Rokuyo2023_0226", with
// month and day padded to two digits. The year's category has the key "_Rokuyo" followed by the
// year id, and is reached both by key and through the root's relation.
TEST_F(RokuyoStore, YearsAndDaysAreFiled)
{
    Store(Rokuyo({{"2023", {{"2023-2-26", "大安"}, {"2023-02-27", "赤口"}}}, {"2024", {{"2024-01-01", "先勝"}}}}));
    HObject* root = Category("Rokuyo");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Text(root, "Name"), "六曜");
    EXPECT_TRUE(root->GetProperty("ParentID")->IsEmpty());
    EXPECT_EQ(HBizLogic::LookupKey(HBizLogic::GetPortalCalendar().rootCategories, "Rokuyo"), root);
    HObject* year = Category("_Rokuyo2023");
    EXPECT_EQ(Text(year, "Name"), "2023年");
    EXPECT_EQ(Text(year, "ParentID"), "Rokuyo");
    EXPECT_EQ(HBizLogic::LookupKey(HBizLogic::GetCategoriesRelation(root), "_Rokuyo2024"), Category("_Rokuyo2024"));
    HObject* day = Message("Rokuyo2023_0226");
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(Text(day, "Subject"), "大安");
    EXPECT_EQ(Text(day, "CategoryID"), "_Rokuyo2023");
    EXPECT_EQ(*day->GetProperty("Date")->GetDate(), (HDate{2023, 2, 26}));
    EXPECT_EQ(CalendarOf("_Rokuyo2023"), (std::vector<std::string>{"Rokuyo2023_0226", "Rokuyo2023_0227"}));
    EXPECT_EQ(CalendarOf("_Rokuyo2024"), std::vector<std::string>{"Rokuyo2024_0101"});
    // The same check follows after the reload, to show that the calendar was written and not just
    // built in memory.
    Commit();
    EXPECT_EQ(CalendarOf("_Rokuyo2023"), (std::vector<std::string>{"Rokuyo2023_0226", "Rokuyo2023_0227"}));
}

TEST_F(RokuyoStore, ALaterDocumentRenamesItsDaysAndEmptiesEarlierYears)
{
    Store(Rokuyo({{"2022", {{"2022-12-31", "友引"}}}, {"2023", {{"2023-02-26", "大安"}}}}));
    // Committed first, so that the next document meets days read back from the store.
    Commit();
    const uint32_t sameDay = Message("Rokuyo2023_0226")->GetID();
    // The first year in this document is 2023, so the calendar of 2022 is emptied. Only the
    // relation loses its days: the category and the message of 2022 stay. The day in 2023 keeps
    // its object id and takes the new name.
    Store(Rokuyo({{"2023", {{"2023-02-26", "仏滅"}}}, {"2024", {{"2024-01-01", "先勝"}}}}));
    EXPECT_EQ(Message("Rokuyo2023_0226")->GetID(), sameDay);
    EXPECT_EQ(Text(Message("Rokuyo2023_0226"), "Subject"), "仏滅");
    EXPECT_EQ(CalendarOf("_Rokuyo2023"), std::vector<std::string>{"Rokuyo2023_0226"});
    EXPECT_TRUE(CalendarOf("_Rokuyo2022").empty());
    EXPECT_NE(Category("_Rokuyo2022"), nullptr);
    EXPECT_NE(Message("Rokuyo2022_1231"), nullptr);
    Commit();
    // Now 2024 is the first year, so 2023 is emptied. January 2 joins January 1 in 2024: a
    // document adds days to a year it names and does not replace that year's calendar.
    Store(Rokuyo({{"2024", {{"2024-01-02", "友引"}}}, {"2025", {{"2025-01-01", "赤口"}}}}));
    EXPECT_TRUE(CalendarOf("_Rokuyo2023").empty());
    EXPECT_EQ(CalendarOf("_Rokuyo2024"), (std::vector<std::string>{"Rokuyo2024_0101", "Rokuyo2024_0102"}));
    // A year id that is no number: the first year reads as 0, nothing emptied.
    Store(Rokuyo({{"next", {{"2026-01-01", "大安"}}}}));
    EXPECT_EQ(CalendarOf("_Rokuyo2024"), (std::vector<std::string>{"Rokuyo2024_0101", "Rokuyo2024_0102"}));
    EXPECT_EQ(Text(Category("_Rokuyonext"), "Name"), "next年");
}

// The refused texts are another document's id, an event without properties, a document type and an
// empty text.
TEST_F(RokuyoStore, NoCalendarDayDocumentChangesNothing)
{
    const char* const cases[] = {
        "<event><id>tab_weather</id><eventproperty/></event>",
        "<event><id>Rokuyo</id></event>",
        "<!DOCTYPE event SYSTEM \"https://127.0.0.1:1/x.dtd\"><event><id>Rokuyo</id><eventproperty/></event>",
        "",
    };
    for (const char* text : cases)
        EXPECT_EQ(ThrownCode<HQVException>([&] { Store(text); }), HBizLogic::kFetchFailed) << text;
    // Asked of "Biz" directly, because GetPortalCalendar makes the calendar when there is none and
    // would spoil the check.
    EXPECT_EQ(Root("Biz")->GetObject("Calendar"), nullptr);
    // Here the document itself is accepted and its second day is bad. Days are filed one by one,
    // so the 26th is already in the store when the exception comes; StoreRokuyo does not take it
    // back.
    EXPECT_EQ(ThrownCode<HQVException>([&] { Store(Rokuyo({{"2023", {{"2023-02-26", "大安"}, {"2023/02/27", "x"}}}})); }),
              HBizLogic::kFetchFailed);
    EXPECT_NE(Message("Rokuyo2023_0226"), nullptr);
    // The document id matches in capitals too, and the message keys keep the usual spelling.
    Store(Rokuyo({{"2023", {{"2023-03-01", "先負"}}}}, "ROKUYO"));
    EXPECT_NE(Message("Rokuyo2023_0301"), nullptr);
}

TEST_F(RokuyoStore, WeatherAndCalendarDaysShareTheStructure)
{
    // With this day as today, November 13 is past. Storing weather drops past forecast days, and
    // the calendar day of the 13th has to survive that.
    system.now = 1699941600;  // 14 November 2023
    Store(Rokuyo({{"2023", {{"2023-11-13", "大安"}}}}));
    HBizLogic::StoreWeather(HBasicString<>(
        "<event><id>tab_weather</id><eventproperty><prefectureCode>13</prefectureCode><pointCode>104</pointCode>"
        "<date><day>2023-11-14</day><weatherCode>100</weatherCode><url>u</url></date></eventproperty></event>"));
    EXPECT_NE(Message("Rokuyo2023_1113"), nullptr);
    EXPECT_NE(HBizLogic::LookupKey(HBizLogic::GetPortalCalendar().rootCategories, "Weather"), nullptr);
    EXPECT_NE(HBizLogic::LookupKey(HBizLogic::GetPortalCalendar().rootCategories, "Rokuyo"), nullptr);
}

using RokuyoFetch = WithPortalServer<RokuyoStore>;

TEST_F(RokuyoFetch, TheFetchedDocumentIsStored)
{
    // The service base ends in "/v1/", so the file is served under "v1/" to be found.
    peer.Serve("v1/rokuyo.xml", Rokuyo({{"2023", {{"2023-02-26", "大安"}}}}));
    HBizLogic::ReceiveRokuyo();
    EXPECT_EQ(Text(Message("Rokuyo2023_0226"), "Subject"), "大安");
    EXPECT_EQ(peer.RequestedPaths(), std::vector<std::string>{"/v1/rokuyo.xml"});
}

TEST_F(RokuyoFetch, ADocumentDeclaringOutsideEntitiesIsRefusedWithoutFetchingThem)
{
    const std::string days = Rokuyo({{"2023", {{"2023-02-26", "&e;"}}}});
    // The text is cut at "<event>" because DeclaringOutsideEntities writes its own XML
    // declaration, which may stand only at the very start. The closing bracket in the search keeps
    // it from matching "<eventproperty>".
    peer.Serve("v1/rokuyo.xml", peer.DeclaringOutsideEntities("event", days.substr(days.find("<event>"))));
    EXPECT_EQ(ThrownCode<HQVException>([] { HBizLogic::ReceiveRokuyo(); }), HBizLogic::kFetchFailed);
    EXPECT_EQ(Root("Biz")->GetObject("Calendar"), nullptr);
    EXPECT_EQ(peer.RequestedPaths(), std::vector<std::string>{"/v1/rokuyo.xml"});
}

using NewsCategories = PortalStoreTest;

// Builds the path from "Biz" over "News" and "Categories" to the key one part at a time, and asks
// after each step. Only the complete path gives the category.
TEST_F(NewsCategories, AMissingPartGivesNull)
{
    EXPECT_EQ(HBizLogic::FindNewsCategory("c1"), nullptr);
    HObject* news = GetChildObject(Root("Biz"), "News", IFACE_TARGET, "Object");
    EXPECT_EQ(HBizLogic::FindNewsCategory("c1"), nullptr);
    news->SetObject("Categories", store.CreateObject("Object"));  // no map
    EXPECT_EQ(HBizLogic::FindNewsCategory("c1"), nullptr);
    // Takes the plain object away, so that the next call makes a real map under that name.
    news->RemoveObject("Categories");
    HObject* categories = GetChildObject(news, "Categories", IFACE_MAP, "UniqueStringMap");
    HObject* category = HBizLogic::AddNewObject(categories, "c1");
    EXPECT_EQ(HBizLogic::FindNewsCategory("c1"), category);
    EXPECT_EQ(HBizLogic::FindNewsCategory("c2"), nullptr);
    // With "Biz" gone the news objects are gone too; news, categories and category are not used
    // after this.
    store.GetRoot()->RemoveObject("Biz");
    EXPECT_EQ(HBizLogic::FindNewsCategory("c1"), nullptr);
}

using PortalSettings = PortalStoreTest;

// The system answers "Personal" for the current login user, so the result follows ActAs. It has to
// be fetched again after a Commit.
HObject* PersonalBiz(PortalTestSystem& system)
{
    return GetChildObject(system.GetObject("Personal"), "Biz", IFACE_TARGET, nullptr);
}

// Reads the stored entries as they are, without the conversion that GetSubscribeCalendar applies.
// A missing list gives no entries.
std::vector<std::string> StoredList(HObject* biz, const char* name)
{
    std::vector<std::string> texts;
    HVector* list = InterfaceOf<HVector>(biz->GetObject(name));
    for (int32_t index = 0; list && index < list->GetCount(); ++index)
        texts.push_back(list->GetAt(index)->GetString());
    return texts;
}

TEST_F(PortalSettings, OldAreaCodesReadAsCurrentUntilTheChoiceIsSavedAgain)
{
    EXPECT_TRUE(HBizLogic::GetSubscribeCalendar().empty());
    HObject* biz = PersonalBiz(system);
    HVector* list = InterfaceOf<HVector>(biz->GetObject("SubscribeCalendar"));
    // Added to the list directly and not through SubscribeCalendar, which would also write the
    // "WeatherVersion".
    for (const char* text : {"wn001701", "Rokuyo", "wn01214", "wn004706"})
        list->Add(HValue().SetString(text));
    // The old codes are translated in the answer only: "wn001701" reads as "wn13104" and
    // "wn004706" as "wn47207", while "Rokuyo" and the current "wn01214" pass unchanged. The stored
    // list keeps the old codes.
    EXPECT_EQ(HBizLogic::GetSubscribeCalendar(),
              (std::vector<std::string>{"wn13104", "Rokuyo", "wn01214", "wn47207"}));
    EXPECT_EQ(StoredList(biz, "SubscribeCalendar"),
              (std::vector<std::string>{"wn001701", "Rokuyo", "wn01214", "wn004706"}));
    // Saving writes the version "3", and from then on entries are returned as stored. Even
    // "wn001701" comes back untranslated, so the version decides and not the form of the code.
    HBizLogic::SubscribeCalendar({"wn001701", "wn13104"});
    EXPECT_EQ(Text(biz, "WeatherVersion"), "3");
    EXPECT_EQ(HBizLogic::GetSubscribeCalendar(), (std::vector<std::string>{"wn001701", "wn13104"}));
    Commit();
    EXPECT_EQ(StoredList(PersonalBiz(system), "SubscribeCalendar"), (std::vector<std::string>{"wn001701", "wn13104"}));
}

TEST_F(PortalSettings, TheNewsChoiceAndTheAccessTimesAreTheUsersOwn)
{
    HBizLogic::SubscribeNews({"c2", "c1", "c2"});
    // A new choice replaces the earlier one as a whole, so "c2" is gone afterwards.
    HBizLogic::SubscribeNews({"c3", "c1"});
    system.now = 1700000100;
    HBizLogic::UpdateBizAccessTime(77);
    system.now = 1700000200;
    HBizLogic::UpdateBizAccessTime(77);
    // The largest 32-bit unsigned id, to show that the record takes the full range of keys. For id
    // 77 the second access overwrites the first time.
    HBizLogic::UpdateBizAccessTime(4294967295u);
    Commit();
    HObject* biz = PersonalBiz(system);
    EXPECT_EQ(StoredList(biz, "SubscribeNews"), (std::vector<std::string>{"c3", "c1"}));
    // The news choice leaves the version alone; SubscribeCalendar is what writes it.
    EXPECT_TRUE(biz->GetProperty("WeatherVersion")->IsEmpty());
    HRecord* read = InterfaceOf<HRecord>(biz->GetObject("Read"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetValue(77)->GetTag(), HValue::kTimeStamp);
    EXPECT_EQ(read->GetValue(77)->GetTimeStamp(), 1700000200);
    EXPECT_EQ(read->GetValue(4294967295u)->GetTimeStamp(), 1700000200);

    // Another user has settings of his own; a guest has none.
    ActAs(administrator);
    EXPECT_TRUE(HBizLogic::GetSubscribeCalendar().empty());
    EXPECT_TRUE(StoredList(PersonalBiz(system), "SubscribeNews").empty());
    // Without a login user reading throws as well as writing, so a guest does not get an empty
    // list.
    ActAs(0);
    EXPECT_EQ(ThrownCode<HServerException>([] { HBizLogic::SubscribeNews({"c1"}); }), 10102);
    EXPECT_EQ(ThrownCode<HServerException>([] { HBizLogic::SubscribeCalendar({"c1"}); }), 10102);
    EXPECT_EQ(ThrownCode<HServerException>([] { HBizLogic::GetSubscribeCalendar(); }), 10102);
    EXPECT_EQ(ThrownCode<HServerException>([] { HBizLogic::UpdateBizAccessTime(1); }), 10102);
}

} // namespace
