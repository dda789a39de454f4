// The weather forecasts in a real store: a document stored as day messages
// of the areas (unknown areas skipped), the same day updated in place,
// past days dropped from "Messages" and from their area's calendar, the
// one-time rebuild of an older weather tree, bad documents refused with
// nothing changed, the document fetched from the TLS server on loopback,
// and the pages' look-ups in lists that the main store never holds.
#include "QVObject/portal/WeatherForecasts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PortalServer.h"
#include "PortalTestSystem.h"
#include "QVObject/portal/BizLogic.h"
#include "StoredIds.h"
#include "ThrownCode.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Forecast documents go through HBizLogic::StoreWeather, and the tests read back the area
// categories, the day messages and each area's calendar. Forecast builds the XML from Area and Day
// values, and WeatherStore fixes the request time, because that time decides which days are past.
// Objects are looked up again after Commit, which reloads the store. The tests after these check
// the date parser and the tables behind the pages' lists, and WeatherFetch repeats the store
// through the loopback server.
struct Day {
    std::string day;
    std::string code;
    std::string url;
};
// Both codes are texts without padding, as a document carries them. The area's key pads the
// prefecture to two digits and the point to three: "1" and "214" give "wn01214".
struct Area {
    std::string prefecture;
    std::string point;
    std::vector<Day> days;
};

// Values go into the XML unescaped, so a url of "&e;" becomes an entity reference. With no areas
// the event would have no eventproperty, which StoreWeather refuses.
std::string Forecast(const std::vector<Area>& areas, const std::string& id = "tab_weather")
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<event><id>" + id + "</id>";
    for (const Area& area : areas) {
        xml += "<eventproperty><prefectureCode>" + area.prefecture + "</prefectureCode><pointCode>" + area.point +
               "</pointCode>";
        for (const Day& day : area.days)
            xml += "<date><day>" + day.day + "</day><weatherCode>" + day.code + "</weatherCode><url>" + day.url +
                   "</url></date>";
        xml += "</eventproperty>";
    }
    return xml + "</event>\n";
}

// An unset property and an empty one both read as "". The object must not be null, so tests that
// might miss a message check it first.
std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// 14 November 2023, 15:00 in Tokyo.
constexpr int32_t kNovember14 = 1699941600;

class WeatherStore : public PortalStoreTest {
protected:
    // Set before the first store: against another clock the November days of the tests would count
    // as past or future differently.
    WeatherStore() { system.now = kNovember14; }
    void Store(const std::string& xml) { HBizLogic::StoreWeather(HBasicString<>(xml.c_str())); }
    // Fetched on each call and not kept, since its objects do not outlive a Commit. Asking for it
    // also makes the calendar where there is none.
    HPortalCalendar Calendar() { return HBizLogic::GetPortalCalendar(); }
    HObject* Message(const char* id) { return HBizLogic::LookupKey(Calendar().messages, id); }
    HObject* Category(const char* id) { return HBizLogic::LookupKey(Calendar().categories, id); }
    // The ids of the day messages in an area's calendar, sorted.
    std::vector<std::string> CalendarOf(const char* area)
    {
        std::vector<std::string> ids;
        HTarget* target = InterfaceOf<HTarget>(Category(area));
        HObject* days = target ? target->GetRelation("Calendar", RELATION_MAP, nullptr) : nullptr;
        for (HObject* message : HBizLogic::MembersInKeyOrder(days))
            ids.push_back(Text(message, "MessageID"));
        // Sorted, so that the expected lists do not depend on the key order of the map.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Counts through the root's own relation, so categories that are not attached to this root are
    // left out.
    size_t AreaCount(HObject* root) { return HBizLogic::MembersInKeyOrder(HBizLogic::GetCategoriesRelation(root)).size(); }
};

TEST_F(WeatherStore, TheDaysOfKnownAreasBecomeDayMessages)
{
    // Area 99/1 is unknown and is skipped without an error, and the areas after it are still
    // stored.
    Store(Forecast({{"13", "104", {{"2023-11-14", "101", "https://w.example/13104/1"}, {"2023-11-15", "300", "u2"}}},
                    {"99", "1", {{"2023-11-14", "100", "skipped"}}},
                    {"1", "214", {{"2023-11-15", "100", "u3"}}}}));
    HObject* root = Category("Weather");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Text(root, "Name"), "天気");
    EXPECT_EQ(Text(root, "Version"), "3");
    EXPECT_EQ(HBizLogic::LookupKey(Calendar().rootCategories, "Weather"), root);
    // The first store makes the categories of all known areas, not just of the two that the
    // document brings.
    EXPECT_EQ(AreaCount(root), 143u);
    HObject* tokyo = Category("wn13104");
    EXPECT_EQ(Text(tokyo, "Name"), "東京");
    EXPECT_EQ(Text(tokyo, "ParentID"), "Weather");
    EXPECT_EQ(Text(Category("wn01214"), "Name"), "稚内");

    HObject* first = Message("wn13104_20231114");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Text(first, "MessageID"), "wn13104_20231114");
    // Text and picture come from a table by weather code, and the picture's number need not be the
    // code: 101 shows "w_102.png".
    EXPECT_EQ(Text(first, "Subject"), "晴れ時々くもり");
    EXPECT_EQ(Text(first, "Image"), "w_102.png");
    EXPECT_EQ(Text(first, "URL"), "https://w.example/13104/1");
    EXPECT_EQ(Text(first, "CategoryID"), "wn13104");
    EXPECT_EQ(*first->GetProperty("Date")->GetDate(), (HDate{2023, 11, 14}));
    EXPECT_EQ(Text(Message("wn13104_20231115"), "Subject"), "雨");
    EXPECT_NE(Message("wn01214_20231115"), nullptr);
    // Two days for wn13104 and one for wn01214; nothing was filed for the skipped area.
    EXPECT_EQ(HBizLogic::MembersInKeyOrder(Calendar().messages).size(), 3u);
    EXPECT_EQ(CalendarOf("wn13104"), (std::vector<std::string>{"wn13104_20231114", "wn13104_20231115"}));
    // The time is the request time, not the clock of the machine. It is written to "Biz" only when
    // the whole document went through.
    EXPECT_EQ(Root("Biz")->GetProperty("TimeStamp")->GetTimeStamp(), kNovember14);
    Commit();
    EXPECT_EQ(CalendarOf("wn13104"), (std::vector<std::string>{"wn13104_20231114", "wn13104_20231115"}));
}

TEST_F(WeatherStore, ALaterFetchUpdatesTheDayAndDropsPastDays)
{
    Store(Forecast({{"13", "104", {{"2023-11-13", "100", "a"}, {"2023-11-14", "100", "b"}, {"2023-11-15", "100", "c"}}}}));
    // A calendar day is never touched by the weather.
    HObject* rokuyo = HBizLogic::AddNewObject(Calendar().messages, "Rokuyo2023_0101");
    // Dated long before today, so it would go if past messages were dropped without regard to
    // their kind.
    rokuyo->SetProperty("MessageID", "Rokuyo2023_0101");
    rokuyo->SetProperty("Date", HValue().SetDate(HDate{2023, 1, 1}));
    Commit();
    const uint32_t sameDay = Message("wn13104_20231114")->GetID();
    // Today is the 14th. The 13th is past and goes, the 14th is updated in the same object, and
    // the 15th stays although this document does not name it: a missing day is not deleted.
    Store(Forecast({{"13", "104", {{"2023-11-14", "400", "b2"}}}}));
    EXPECT_EQ(Message("wn13104_20231113"), nullptr);
    EXPECT_EQ(Message("wn13104_20231114")->GetID(), sameDay);
    EXPECT_EQ(Text(Message("wn13104_20231114"), "Subject"), "雪");
    EXPECT_EQ(Text(Message("wn13104_20231114"), "Image"), "w_400.png");
    EXPECT_EQ(Text(Message("wn13104_20231114"), "URL"), "b2");
    EXPECT_NE(Message("Rokuyo2023_0101"), nullptr);
    EXPECT_EQ(CalendarOf("wn13104"), (std::vector<std::string>{"wn13104_20231114", "wn13104_20231115"}));
    Commit();
    // One day later the 15th is today. The document names another area, yet the 14th of wn13104 is
    // dropped, so the clean-up covers every weather area. A day counts as past only once it is
    // before today.
    system.now = kNovember14 + 86400;
    Store(Forecast({{"1", "214", {{"2023-11-16", "100", "x"}}}}));
    EXPECT_EQ(Message("wn13104_20231114"), nullptr);
    EXPECT_NE(Message("wn13104_20231115"), nullptr);
    EXPECT_EQ(CalendarOf("wn13104"), (std::vector<std::string>{"wn13104_20231115"}));
    Commit();
    EXPECT_EQ(CalendarOf("wn13104"), (std::vector<std::string>{"wn13104_20231115"}));
}

// Builds by hand a tree of version "2", with one area that the current table does not have and a
// root naming itself as its parent.
TEST_F(WeatherStore, AnOlderWeatherTreeIsRebuiltOnce)
{
    const HPortalCalendar calendar = Calendar();
    HObject* old = HBizLogic::AddNewObject(calendar.categories, "Weather");
    old->SetProperty("CategoryID", "Weather");
    old->SetProperty("Version", "2");
    old->SetProperty("ParentID", "Weather");
    HObject* oldArea = HBizLogic::AddNewObject(calendar.categories, "wn000101");
    oldArea->SetProperty("CategoryID", "wn000101");
    HBizLogic::AddKey(HBizLogic::GetCategoriesRelation(old), "wn000101", oldArea);
    // November 20 is still to come, so when this message is missing later, the rebuild took it and
    // not the dropping of past days.
    HBizLogic::PutDayMessage(calendar, oldArea, "wn000101_20231120", HDate{2023, 11, 20});
    Commit();
    const uint32_t oldID = Category("Weather")->GetID();

    Store(Forecast({{"13", "104", {{"2023-11-14", "100", "a"}}}}));
    HObject* root = Category("Weather");
    // Another id shows that the root was made anew and not changed in place. The old area and its
    // message go with the old root.
    EXPECT_NE(root->GetID(), oldID);
    EXPECT_EQ(Text(root, "Version"), "3");
    EXPECT_TRUE(root->GetProperty("ParentID")->IsEmpty());
    EXPECT_EQ(HBizLogic::LookupKey(Calendar().rootCategories, "Weather"), root);
    EXPECT_EQ(Category("wn000101"), nullptr);
    EXPECT_EQ(Message("wn000101_20231120"), nullptr);
    EXPECT_EQ(AreaCount(root), 143u);
    Commit();
    const uint32_t newID = Category("Weather")->GetID();
    // The tree now has version "3", so this store must leave it alone: the root keeps its id, and
    // the message of the 14th from the store before is still there.
    Store(Forecast({{"13", "104", {{"2023-11-15", "100", "b"}}}}));
    EXPECT_EQ(Category("Weather")->GetID(), newID);
    EXPECT_NE(Message("wn13104_20231114"), nullptr);
}

TEST_F(WeatherStore, NoWeatherDocumentChangesNothing)
{
    const std::string good = Forecast({{"13", "104", {{"2023-11-14", "100", "a"}}}});
    const char* const cases[] = {
        "not xml <",
        "<event><id>Rokuyo</id><eventproperty/></event>",
        "<event><id>tab_weather</id></event>",
        "<other><id>tab_weather</id><eventproperty/></other>",
    };
    for (const char* text : cases)
        EXPECT_EQ(ThrownCode<HQVException>([&] { Store(text); }), HBizLogic::kFetchFailed) << text;
    // The document is good apart from the declaration, and its entity is never used, so the
    // declaration alone causes the refusal. The XML declaration is cut off because it may not
    // follow the document type.
    const std::string declared = "<!DOCTYPE event [<!ENTITY w \"tab_weather\">]>" + good.substr(good.find("<event>"));
    EXPECT_EQ(ThrownCode<HQVException>([&] { Store(declared); }), HBizLogic::kFetchFailed);
    // Looked up in "Biz" itself, since Calendar() would make the missing object. The refusal comes
    // before anything is created.
    EXPECT_EQ(Root("Biz")->GetObject("Calendar"), nullptr);
    EXPECT_TRUE(Root("Biz")->GetProperty("TimeStamp")->IsEmpty());
    // The id is compared without regard to ASCII case.
    Store(Forecast({{"13", "104", {{"2023-11-14", "100", "a"}}}}, "TAB_Weather"));
    EXPECT_NE(Message("wn13104_20231114"), nullptr);
}

// Days are stored as they are read, so the 14th is in the store when February 30 ends the run. The
// missing "TimeStamp" is what marks the store as incomplete. An unknown weather code ends it too,
// with another exception type and the code 501.
TEST_F(WeatherStore, ABadDayOrAnUnknownCodeEndsTheStoreWithoutTheTime)
{
    EXPECT_EQ(ThrownCode<HQVException>([&] {
                  Store(Forecast({{"13", "104", {{"2023-11-14", "100", "a"}, {"2023-02-30", "100", "b"}}}}));
              }),
              HBizLogic::kFetchFailed);
    EXPECT_NE(Message("wn13104_20231114"), nullptr);
    EXPECT_TRUE(Root("Biz")->GetProperty("TimeStamp")->IsEmpty());
    EXPECT_EQ(ThrownCode<HServerException>([&] { Store(Forecast({{"13", "104", {{"2023-11-15", "109", "a"}}}})); }),
              501);
    EXPECT_TRUE(Root("Biz")->GetProperty("TimeStamp")->IsEmpty());
}

// Hyphens only separate: doubled, leading and trailing ones are skipped, and exactly three numbers
// must remain. A leading hyphen is no minus sign, so "-32768-1-1" has the year 32768, which is
// refused. The day has to exist in its month, so February 29 passes in 2024 while February 30
// fails.
TEST(HyphenDate, YearMonthDayBetweenHyphens)
{
    struct Case {
        const char* text;
        bool valid;
        HDate date;
    } const cases[] = {
        {"2023-2-26", true, {2023, 2, 26}},  {"2023--02-26", true, {2023, 2, 26}}, {"-2023-02-26-", true, {2023, 2, 26}},
        {"2024-02-29", true, {2024, 2, 29}}, {"2023-02-30", false, {}},           {"2023-13-01", false, {}},
        {"2023/02/26", false, {}},           {"2023-02", false, {}},              {"2023-02-26-1", false, {}},
        {"", false, {}},                     {"-32768-1-1", false, {}},
    };
    for (const Case& c : cases) {
        HDate date = HDate::None();
        EXPECT_EQ(HBizLogic::ParseHyphenDate(c.text, date), c.valid) << c.text;
        // After a refusal the test makes no claim about what date holds.
        if (c.valid) {
            EXPECT_EQ(date, c.date) << c.text;
        }
    }
}

using WeatherLookups = PortalStoreTest;

// Expects a vector: there is no check for null, so a list of another kind would crash the test.
std::vector<std::string> Texts(HObject* list)
{
    std::vector<std::string> texts;
    HVector* values = InterfaceOf<HVector>(list);
    for (int32_t index = 0; index < values->GetCount(); ++index)
        texts.push_back(values->GetAt(index)->GetString());
    return texts;
}

// An unknown area or region gives an empty list, but an unknown city id throws 501. The ids come
// in the order of the table, not sorted: wn01214 stands before wn01204.
TEST_F(WeatherLookups, ThePagesListsComeFromTheTables)
{
    EXPECT_EQ(HBizLogic::GetWeatherAreaNames().size(), 10u);
    EXPECT_EQ(HBizLogic::GetWeatherAreaNames().front(), "北海道");
    EXPECT_EQ(HBizLogic::GetWeatherPrefectureNames("沖縄"), std::vector<std::string>{"沖縄県"});
    EXPECT_TRUE(HBizLogic::GetWeatherPrefectureNames("火星").empty());
    EXPECT_EQ(HBizLogic::GetWeatherCategoryIds("道北"), (std::vector<std::string>{"wn01214", "wn01204", "wn01212"}));
    EXPECT_TRUE(HBizLogic::GetWeatherCategoryIds("").empty());
    EXPECT_EQ(HBizLogic::GetWeatherCityName("wn19430"), "富士河口湖");
    EXPECT_EQ(ThrownCode<HServerException>([] { HBizLogic::GetWeatherCityName("wn99999"); }), 501);
}

// The lists of a page are made in the scratch store: committing the main
// store afterwards writes no row for them.
TEST_F(WeatherLookups, ThePagesListsLeaveNoRowsInTheMainStore)
{
    // Taken before the list is made, to be compared with the ids after the commit.
    const std::vector<uint32_t> before = StoredIds(store);
    HObject* list = HBizLogic::MakeItemsList(HBizLogic::GetWeatherCategoryIds("道北"));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"wn01214", "wn01204", "wn01212"}));
    // The test system sends the store name "Dummy" to scratchStore, which is never opened.
    EXPECT_EQ(InterfaceOf<HPersist>(list)->GetStore(), &system.scratchStore);
    // No ids still give a list object, with nothing in it.
    EXPECT_EQ(Texts(HBizLogic::MakeItemsList({})), std::vector<std::string>{});
    Commit();
    EXPECT_EQ(StoredIds(store), before);
}

using WeatherFetch = WithPortalServer<WeatherStore>;

TEST_F(WeatherFetch, TheFetchedDocumentIsStored)
{
    // Nothing is served yet, so the server answers 404. The status is recorded, the call throws
    // and no time is set.
    EXPECT_EQ(ThrownCode<HQVException>([] { HBizLogic::ReceiveWeather(); }), HBizLogic::kFetchFailed);
    EXPECT_EQ(services.recorded, std::vector<int>{404});
    EXPECT_TRUE(Root("Biz")->GetProperty("TimeStamp")->IsEmpty());
    peer.Serve("v1/weather/forecasts.xml", Forecast({{"13", "104", {{"2023-11-14", "101", "a"}}}}));
    HBizLogic::ReceiveWeather();
    EXPECT_EQ(Text(Message("wn13104_20231114"), "Subject"), "晴れ時々くもり");
    EXPECT_EQ(Root("Biz")->GetProperty("TimeStamp")->GetTimeStamp(), kNovember14);
    // Two entries, one for each call: the failure before does not keep the second call from asking
    // the server.
    EXPECT_EQ(peer.RequestedPaths(),
              (std::vector<std::string>{"/v1/weather/forecasts.xml", "/v1/weather/forecasts.xml"}));
}

TEST_F(WeatherFetch, ADocumentDeclaringOutsideEntitiesIsRefusedWithoutFetchingThem)
{
    const std::string forecast = Forecast({{"13", "104", {{"2023-11-14", "101", "&e;"}}}});
    // Cut at "<event>", because the helper puts its own XML declaration and document type in
    // front.
    peer.Serve("v1/weather/forecasts.xml",
               peer.DeclaringOutsideEntities("event", forecast.substr(forecast.find("<event>"))));
    EXPECT_EQ(ThrownCode<HQVException>([] { HBizLogic::ReceiveWeather(); }), HBizLogic::kFetchFailed);
    EXPECT_EQ(Root("Biz")->GetObject("Calendar"), nullptr);
    EXPECT_TRUE(Root("Biz")->GetProperty("TimeStamp")->IsEmpty());
    // The outside files are served and would be logged if asked for, so one path means the
    // document was refused without following the declaration.
    EXPECT_EQ(peer.RequestedPaths(), std::vector<std::string>{"/v1/weather/forecasts.xml"});
}

} // namespace
