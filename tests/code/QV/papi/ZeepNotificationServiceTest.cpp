// The Notification service as a real client uses it: Python's zeep reads
// the installation's WSDL and asks for the versions of hanako's
// notifications after taro left her a phone memo, then sends back what it
// received; every answer passes the WSDL's schema (xmllint), and the item
// and version zeep read are those of the memo stored in the calendar.
#include <filesystem>
#include <fstream>
#include <string>

#include "QV/program/ProgramEntry.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/store/HSQLiteDatabase.h"
#include "papi/ZeepCalls.h"

using namespace browser_tests;
using namespace zeep_calls;

namespace {

// Gives each test a new calendar store with the Schedule module on, and compares two views of one
// memo. The test leaves the memo through the web pages, StoredMemo reads its id and time from the
// store by the object model, and Versions asks the service for the same through zeep as hanako.
// Both paths meet in the one calendar file, so StoredMemo opens it read by read and closes it
// again before the next call.
class ZeepNotificationService : public ZeepClientTest {
protected:
    // This hides the base class's static function of the same name, so the base has to be called
    // by hand. The classes are registered once for the suite, before any store is opened.
    static void SetUpTestSuite()
    {
        RegisterStoredClasses();
        ZeepClientTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        ZeepClientTest::SetUp();
        // A calendar left by an earlier test could hold memos, and StoredMemo gives an answer for
        // a single one only. The new store gets an empty "Calendar" object and is committed before
        // it is closed.
        std::filesystem::remove(CalendarPath());
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(CalendarPath().c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject("Calendar", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
        std::filesystem::create_directories(Home() + "/tx5/module");
        // An empty file named after the module, removed again in TearDown.
        std::ofstream(Home() + "/tx5/module/Schedule");
    }
    void TearDown() override
    {
        std::filesystem::remove(CalendarPath());
        std::filesystem::remove(Home() + "/tx5/module/Schedule");
        ZeepClientTest::TearDown();
    }
    static std::string CalendarPath() { return Home() + "/tx5/data/calendar.odbx"; }
    // "id seconds" of hanako's one stored phone memo, "" unless just one.
    std::string StoredMemo()
    {
        HSQLiteDatabase store;
        HDatabaseException error(0);
        if (!store.Open(CalendarPath().c_str(), 1, &error, 10, nullptr))
            return "";
        HObject* calendar = store.GetObject("Calendar");
        HObject* users = calendar ? calendar->GetObject("Users") : nullptr;
        // Each step of the way is guarded, so a calendar in which nobody has a memo yet runs
        // through to Close and gives "". The map's key is the user's id as a number, not as text.
        HMap* map = users ? InterfaceOf<HMap>(users) : nullptr;
        HObject* entry = map ? map->Lookup(HValue().SetInt(std::stoi(m_ids["hanako"]))) : nullptr;
        HObject* list = entry ? entry->GetObject("Memos") : nullptr;
        HCollection* memos = list ? InterfaceOf<HCollection>(list) : nullptr;
        std::string text;
        // None or several memos leave the text empty, since the test could not tell which one zeep
        // should report. One memo gives its id and its time with a space between, for example "12
        // 1712019600".
        if (memos && memos->GetCount() == 1)
            for (HIterator* it = memos->GetIterator(); it && it->HasNext();)
                if (HObject* memo = it->GetNext())
                    text = std::to_string(memo->GetID()) + " " +
                           std::to_string(memo->GetProperty("CTime")->GetTimeStamp());
        store.Close(nullptr);
        return text;
    }
    // Sends one call and returns its answer, or an empty object when there is not exactly one.
    // Callers therefore look for "result" with count() before they read it.
    static picojson::object Versions(const picojson::object& parameters)
    {
        Call call{"NotificationService", "NotificationPort", "NotificationGetNotificationVersions"};
        call.parameters["parameters"] = picojson::value(parameters);
        call.credentials = {"hanako", "hana-pw"};
        const auto answers = Run({call});
        if (answers.size() != 1)
            return {};
        const std::string text = picojson::value(answers[0]).serialize();
        EXPECT_EQ(answers[0].count("result"), 1u) << text;
        // A missing schema entry is turned into "", so it fails the comparison; at() alone would
        // throw.
        EXPECT_EQ(answers[0].count("schema") ? answers[0].at("schema").to_str() : "", "valid") << text;
        return answers[0];
    }
};

TEST_F(ZeepNotificationService, APhoneMemosVersionAndItsReturn)
{
    // The login comes first, and the post that leaves the memo for hanako follows in the same
    // browsing.
    const auto answers =
        Browse({Login("taro", "secret1", "&notimecard=1"),
                Posted("page=ScheduleTelMemo&Do=Entry&UID=" + m_ids["hanako"] + "&Whom=Suzuki&Tel=03-1&Memo=call",
                       "?page=ScheduleTelMemo")});
    ASSERT_EQ(answers.size(), 2u);
    const std::string stored = StoredMemo();
    ASSERT_NE(stored, "");
    // Takes StoredMemo's pair apart at the space: the id stays text, the time becomes the number
    // the version is compared with.
    const std::string id = stored.substr(0, stored.find(' '));
    const double version = std::stod(stored.substr(stored.find(' ') + 1));

    picojson::object ask;
    ask["module_id"] = picojson::value("wst.phonemessage");
    // A start far in the past keeps the new memo inside the period asked for.
    ask["start"] = picojson::value("2000-01-01T00:00:00");
    const picojson::object first = Versions(ask);
    // An answer without a result becomes a null value, which the array check below reports. The
    // references taken further on point into this value, so it has to outlive them.
    const picojson::value modules = first.count("result") ? first.at("result") : picojson::value();
    ASSERT_TRUE(modules.is<picojson::array>()) << modules.serialize();
    ASSERT_EQ(modules.get<picojson::array>().size(), 1u) << modules.serialize();
    const picojson::value& module = modules.get<picojson::array>()[0];
    EXPECT_EQ(module.get("id").to_str(), "wst.phonemessage");
    const picojson::value& items = module.get("notification_item");
    ASSERT_TRUE(items.is<picojson::array>()) << module.serialize();
    ASSERT_EQ(items.get<picojson::array>().size(), 1u) << module.serialize();
    const picojson::value& item = items.get<picojson::array>()[0];
    EXPECT_EQ(item.get("operation").to_str(), "add");
    // The version is the memo's creation time in whole seconds, which a double holds exactly, so a
    // plain comparison will do.
    EXPECT_EQ(item.get("version").get<double>(), version);
    EXPECT_EQ(item.get("notification_id").get("item").to_str(), id);

    // What zeep received, sent back, is what the server holds: no item.
    picojson::object sent = item.get<picojson::object>();
    sent.erase("operation");
    ask["notification_item"] = picojson::value(picojson::array{picojson::value(sent)});
    const picojson::object second = Versions(ask);
    const picojson::value again = second.count("result") ? second.at("result") : picojson::value();
    ASSERT_TRUE(again.is<picojson::array>()) << again.serialize();
    ASSERT_EQ(again.get<picojson::array>().size(), 1u) << again.serialize();
    // An empty list may reach the test as null or as an array without members, and both mean that
    // nothing has changed.
    const picojson::value& rest = again.get<picojson::array>()[0].get("notification_item");
    EXPECT_TRUE(rest.is<picojson::null>() || (rest.is<picojson::array>() && rest.get<picojson::array>().empty()))
        << again.serialize();
    // Asking twice must leave the stored memo with the same id and time.
    EXPECT_EQ(StoredMemo(), stored);
}

}  // namespace
