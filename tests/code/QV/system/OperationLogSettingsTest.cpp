// The administrator's operations on the operation log: the store limit and
// the per-operation switches as logger.ini keeps them across requests, the
// day files deleted before a date or outside the limit, and every call
// refused to a guest, to another user and (for the changes) to a request
// that is not a posted form, with nothing changed on disk.
#include "QVObject/admin/OperationLogSettings.h"

#include <gtest/gtest.h>

#include <set>

#include "DataSystemFixture.h"
#include "TXTools/values/HValue.h"

namespace {

enum class Caller { Guest, User, AdminGet, AdminPost };

class OperationLogSettings : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        MakeMainStore({}, {"admin", "taro"});
        std::filesystem::create_directories(scratch / "tx5/data/log");
        std::filesystem::create_directories(scratch / "tx5/log/system");
        // "00" keeps every day file: the logger's start purges nothing.
        std::ofstream(IniPath()) << "[Global]\r\nStoreLimit=00\r\n[System]\r\nUserAdd=1\r\n";
    }

    std::filesystem::path IniPath() const { return scratch / "tx5/data/log/logger.ini"; }
    std::string Ini() const
    {
        std::ifstream in(IniPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // One request by that caller; the server error it ended with, 0 when none.
    int As(Caller caller, const std::function<void()>& body)
    {
        return RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            if (caller != Caller::Guest)
                system.LogIn(userIDs[caller == Caller::User ? "taro" : "admin"]);
            system.admin = caller == Caller::AdminGet || caller == Caller::AdminPost;
            system.formPost = caller != Caller::AdminGet;
            body();
        });
    }

    void MakeDayFiles(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            std::ofstream(scratch / ("tx5/log/system/" + std::string(name))) << "\"x\"\r\n";
    }
    std::set<std::string> LogFolder() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch / "tx5/log/system"))
            names.insert(entry.path().filename().string());
        return names;
    }
};

HDate Day(int year, int month, int day)
{
    HDate date{};
    date.Set(year, month, day);
    return date;
}

HValue DateValue(const HDate& date)
{
    HValue value;
    value.SetDate(date);
    return value;
}

} // namespace

TEST_F(OperationLogSettings, EachCallIsTheAdministratorsAndChangesNeedAPostedForm)
{
    MakeDayFiles({"20010101.log"});
    struct Case {
        const char* name;
        bool changes;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"DeleteLogFilesBefore", true, [] { DeleteLogFilesBefore(Day(2030, 1, 1)); }},
        {"PurgeOldLogFiles", true, [] { PurgeOldLogFiles(HValue(), HValue()); }},
        {"GetLogStoreLimit", false, [] {
             HBasicString<> limit;
             GetLogStoreLimit(limit);
         }},
        {"SetLogStoreLimit", true, [] { SetLogStoreLimit("no"); }},
        {"IsLogEnabled", false, [] { IsLogEnabled("System", "UserAdd"); }},
        {"SetLogEnabled", true, [] { SetLogEnabled("System", "UserAdd", false); }},
    };
    const std::string ini = Ini();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(As(Caller::Guest, c.call), 10102);
        EXPECT_EQ(As(Caller::User, c.call), 10104);
        EXPECT_EQ(As(Caller::AdminGet, c.call), c.changes ? 14011 : 0);
        EXPECT_EQ(Ini(), ini) << "a refused call leaves the settings alone";
        EXPECT_EQ(LogFolder(), std::set<std::string>{"20010101.log"}) << "and the day files";
    }
}

TEST_F(OperationLogSettings, StoreLimitAndSwitchesLastAcrossRequests)
{
    ASSERT_EQ(As(Caller::AdminPost, [&] {
                  Note(SetLogStoreLimit("3m") ? "limit set" : "limit failed");
                  Note(SetLogEnabled("System", "UserDel", true) ? "on" : "failed");
                  Note(SetLogEnabled("System", "UserAdd", false) ? "off" : "failed");
              }),
              0);
    ASSERT_EQ(As(Caller::AdminGet, [&] {
                  HBasicString<> limit;
                  Note(GetLogStoreLimit(limit) ? limit.GetText() : "(none)");
                  for (const char* operation : {"UserDel", "UserAdd", "NeverSet"})
                      Note(std::string(operation) + "=" + (IsLogEnabled("System", operation) ? "1" : "0"));
                  Note(IsLogEnabled("Mail", "UserDel") ? "other application on" : "other application off");
              }),
              0);
    EXPECT_EQ(Notes(), "limit set\non\noff\n3m\nUserDel=1\nUserAdd=0\nNeverSet=0\nother application off\n");
    EXPECT_NE(Ini().find("StoreLimit=3m"), std::string::npos) << Ini();
}

TEST_F(OperationLogSettings, DeletesOnlyTheDayFilesBeforeTheDate)
{
    MakeDayFiles({"20010101.log", "20010131.log", "20010201.log", "20010202.log", "notes.txt", "archive.log"});
    ASSERT_EQ(As(Caller::AdminPost, [&] { Note(std::to_string(DeleteLogFilesBefore(Day(2001, 2, 1)))); }), 0);
    EXPECT_EQ(Notes(), "1\n");
    EXPECT_EQ(LogFolder(), (std::set<std::string>{"20010201.log", "20010202.log", "notes.txt", "archive.log"}));
}

TEST_F(OperationLogSettings, PurgeRemovesTheFilesOutsideTheStoreLimit)
{
    MakeDayFiles({"20010101.log", "20010102.log"});
    ASSERT_EQ(As(Caller::AdminPost, [&] {
                  ASSERT_TRUE(SetLogStoreLimit("1m"));
                  Note(PurgeOldLogFiles(DateValue(Day(2001, 1, 1)), DateValue(Day(2001, 1, 2))) ? "purged" : "failed");
              }),
              0);
    EXPECT_EQ(Notes(), "purged\n");
    EXPECT_TRUE(LogFolder().empty()) << "a month's limit keeps nothing from 2001";
}
