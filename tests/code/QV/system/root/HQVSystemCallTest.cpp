// The root object's script methods, in-process: request parameters added
// and removed, stored lists reordered, the holiday methods over the data
// folder's file, the record iterator, and who may call the methods that
// change stored lists or the installation's holidays (guest, user,
// administrator).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "ChildProcesses.h"
#include "QV/program/HGeneralServerLayer.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVScriptHost.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/root/StoredReadRules.h"
#include "ScratchDirectory.h"
#include "TXTools/values/Clock.h"
#include "TXTools/values/HDate.h"
#include "TXTools/files/UserDirectory.h"
#include "ThrownCode.h"
#include "ValueMakers.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "script/HScriptHost.h"

namespace {

constexpr int32_t kNow = 1700000000;  // 2023-11-15

class CallSystem : public HQVSystem {
public:
    using HGeneralSystemLayer::SetLoginUser;
    bool admin = false;
    bool formPost = true;
    bool IsAdmin() override { return admin; }
    bool IsFormPost() override { return formPost; }
};

// A list that records the moves asked of it; "Private" as set.
class RecordingList : public HObject, public HCollection {
public:
    std::vector<std::string> moves;
    int32_t isPrivate = 0;
    void* GetInterface(int kind) override
    {
        return kind == kInterfaceKind ? static_cast<HCollection*>(this) : HObject::GetInterface(kind);
    }
    const HValue* GetProperty(const char* name) override
    {
        if (std::strcmp(name, "Private") == 0)
            return &m_private.SetInt(isPrivate);
        return HObject::GetProperty(name);
    }
    int MoveUp(uint32_t id) override { return Record("up", id); }
    int MoveDown(uint32_t id) override { return Record("down", id); }
    int MoveToHead(uint32_t id) override { return Record("top", id); }
    int MoveToTail(uint32_t id) override { return Record("bottom", id); }
    HIterator* GetIterator() override { return nullptr; }

private:
    int Record(const char* move, uint32_t id)
    {
        moves.push_back(std::string(move) + " " + std::to_string(id));
        return 1;
    }
    HValue m_private;
};

class DateSet : public HObject, public HMap {
public:
    void* GetInterface(int kind) override
    {
        return kind == kInterfaceKind ? static_cast<HMap*>(this) : HObject::GetInterface(kind);
    }
    int Contains(const HValue& key) override
    {
        const HDate* date = key.GetDate();
        return date && date->year == 2024 && date->month == 1 && (date->day == 1 || date->day == 19);
    }
    HIterator* Iterate() override { return nullptr; }
};

class RootMethods : public testing::Test {
protected:
    void SetUp() override
    {
        SetUserDirectory((scratch.Path() + "/").c_str());
        std::filesystem::create_directories(std::filesystem::path(HolidayPath()).parent_path());
        GetRequestArgs().DeleteAll();
    }
    void TearDown() override
    {
        GetRequestArgs().DeleteAll();
        SetUserDirectory(nullptr);
        SetNow(0);  // later tests start from the real clock
    }
    const HValue* Call(const char* method, std::initializer_list<HValue> values)
    {
        HArgs fresh;
        for (const HValue& value : values)
            fresh.Add(value);
        return system.Call(method, fresh);
    }
    static HValue ObjectValue(HObject* object)
    {
        HValue value;
        value.SetObject(object);
        return value;
    }
    static void AddParameter(const char* name, const char* value)
    {
        GetRequestArgs().Add(name)->GetValue().SetString(value);
    }
    static std::string Parameters()
    {
        std::string text;
        for (auto position = GetRequestArgs().GetHeadPosition(); position; position = position->pNext) {
            HProperty* item = GetRequestArgs().ItemAt(position);
            text += std::string(item->GetName().GetText()) + "=" + item->GetValue().GetString() + " ";
        }
        return text;
    }
    static std::string Text(const HValue* value) { return value->GetTag() == HValue::kEmpty ? "(null)" : value->GetString(); }
    std::string HolidayPath()
    {
        HBasicString<> path;
        MakeDatabasePath(path, "holidays", 0, "txt");
        return path.GetText();
    }

    ScratchDirectory scratch;
    int32_t clock = (SetNow(kNow), kNow);
    HGeneralServerLayer server;
    CallSystem system;
    HObject user;
    HArgs args;
};

} // namespace

TEST_F(RootMethods, AddedParametersKeepTheirNamesakesAndAreRemovedTogether)
{
    AddParameter("a", "1");
    AddParameter("c", "3");
    Call("AddParameter", {TextValue("a"), TextValue("2")});
    EXPECT_EQ(Parameters(), "a=1 c=3 a=2 ");
    EXPECT_STREQ(GetRequestArgs().GetValue("a").GetString(), "1");
    Call("AddParameter", {TextValue("b")});
    EXPECT_EQ(Parameters(), "a=1 c=3 a=2 ") << "one argument adds nothing";
    Call("RemoveParameter", {TextValue("A")});
    EXPECT_EQ(Parameters(), "c=3 ");
    Call("RemoveParameter", {TextValue("")});
    EXPECT_EQ(Parameters(), "c=3 ");
}

TEST_F(RootMethods, AnAddedParameterTakesItsPlaceInASortedList)
{
    AddParameter("a", "1");
    AddParameter("c", "3");
    GetRequestArgs().SetSortedMode(true);
    Call("AddParameter", {TextValue("B"), IntegerValue(2)});
    Call("AddParameter", {TextValue("a"), TextValue("x")});
    EXPECT_EQ(Parameters(), "a=1 a=x B=2 c=3 ");
    EXPECT_STREQ(GetRequestArgs().GetValue("a").GetString(), "x") << "a sorted list answers the last";
}

TEST_F(RootMethods, ChangeOrderAllPutsTheNamedValuesFirst)
{
    system.SetLoginUser(&user);
    auto* vector = InterfaceOf<HVector>(system.CreateObject("Items", "Dummy"));
    ASSERT_NE(vector, nullptr);
    for (const char* value : {"a", "b", "c"})
        vector->Add(TextValue(value));
    AddParameter("order", "c");
    AddParameter("other", "b");
    AddParameter("ORDER", "a");
    Call("ChangeOrderAll", {ObjectValue(dynamic_cast<HObject*>(vector)), TextValue("order")});
    std::string order;
    for (int32_t i = 0; i < vector->GetCount(); ++i)
        order += vector->GetAt(i)->GetString();
    EXPECT_EQ(order, "cab");

    RecordingList list;
    Call("ChangeOrderAll", {ObjectValue(&list), TextValue("order")});
    EXPECT_EQ(list.moves, (std::vector<std::string>{"bottom 0", "bottom 0"})) << "texts that are no ids";
    list.moves.clear();
    GetRequestArgs().DeleteAll();
    AddParameter("order", "7");
    AddParameter("order", "3");
    Call("ChangeOrderAll", {ObjectValue(&list), TextValue("order")});
    EXPECT_EQ(list.moves, (std::vector<std::string>{"bottom 7", "bottom 3"}));
}

TEST_F(RootMethods, ChangeOrderTakesTheFirstDirectionGiven)
{
    system.SetLoginUser(&user);
    RecordingList list;
    const HValue none;
    const struct {
        std::vector<HValue> directions;
        const char* move;  // "" for none
    } cases[] = {
        {{IntegerValue(1)}, "up 5"},
        {{none, IntegerValue(1)}, "down 5"},
        {{none, none, TextValue("x")}, "top 5"},
        {{none, none, none, IntegerValue(1)}, "bottom 5"},
        {{IntegerValue(1), IntegerValue(1)}, "up 5"},
        {{none, none, none, none}, ""},
    };
    for (const auto& c : cases) {
        list.moves.clear();
        HArgs call;
        call.Add(ObjectValue(&list));
        call.Add(IntegerValue(5));
        for (const HValue& direction : c.directions)
            call.Add(direction);
        system.Call("ChangeOrder", call);
        EXPECT_EQ(list.moves.empty() ? "" : list.moves[0], c.move);
    }
    list.moves.clear();
    AddParameter("Bottom", "1");
    AddParameter("Top", "1");
    HQVScriptHost host;
    SetScriptHost(&host);
    Call("ChangeOrder", {ObjectValue(&list), IntegerValue(9)});
    SetScriptHost(nullptr);
    EXPECT_EQ(list.moves, std::vector<std::string>{"top 9"}) << "the page's values, Top before Bottom";
    list.moves.clear();
    Call("ChangeOrder", {ObjectValue(&list), IntegerValue(0), IntegerValue(1)});
    Call("ChangeOrder", {TextValue("list"), IntegerValue(9), IntegerValue(1)});
    EXPECT_TRUE(list.moves.empty()) << "no id, no list";
}

TEST_F(RootMethods, WhoMayReorderAListOrSaveTheHolidays)
{
    RecordingList list;
    RecordingList privateList;
    privateList.isPrivate = 1;
    AddParameter("order", "4");
    // kLinkedAdmin: the administrator's browser sent without the form key.
    enum Who { kGuest, kUser, kAdmin, kLinkedAdmin };
    constexpr int kToAdminLogin = -2;
    const struct {
        Who who;
        const char* method;
        RecordingList* target;  // null: SaveHolidays
        int thrown;             // -1: allowed; kToAdminLogin: sent to the administrator's login page
    } cases[] = {
        {kGuest, "ChangeOrder", &list, 10102},     {kGuest, "ChangeOrderAll", &list, 10102},
        {kGuest, "SaveHolidays", nullptr, 10102},  {kUser, "ChangeOrder", &privateList, 10103},
        {kUser, "ChangeOrderAll", &privateList, 10103}, {kUser, "SaveHolidays", nullptr, kToAdminLogin},
        {kUser, "ChangeOrder", &list, -1},         {kUser, "ChangeOrderAll", &list, -1},
        {kAdmin, "SaveHolidays", nullptr, -1},     {kLinkedAdmin, "SaveHolidays", nullptr, 14011},
    };
    for (const auto& c : cases) {
        system.SetLoginUser(c.who == kGuest ? nullptr : &user);
        system.admin = c.who == kAdmin || c.who == kLinkedAdmin;
        system.formPost = c.who != kLinkedAdmin;
        std::filesystem::remove(HolidayPath());
        if (c.target)
            c.target->moves.clear();
        const int thrown = ThrownCode<HToolsException>([&] {
            if (!c.target)
                try {
                    Call(c.method, {IntegerValue(1), HValue()});
                } catch (const char* page) {
                    throw HServerException(std::strcmp(page, "LoginAdmin") == 0 ? kToAdminLogin : 0, __FILE__, __LINE__);
                }
            else if (std::strcmp(c.method, "ChangeOrder") == 0)
                Call(c.method, {ObjectValue(c.target), IntegerValue(4), IntegerValue(1)});
            else
                Call(c.method, {ObjectValue(c.target), TextValue("order")});
        });
        EXPECT_EQ(thrown, c.thrown) << c.who << " " << c.method;
        const bool changed = c.target ? !c.target->moves.empty() : std::filesystem::exists(HolidayPath());
        EXPECT_EQ(changed, c.thrown == -1) << c.who << " " << c.method;
    }
}

TEST_F(RootMethods, HolidaysThroughTheDataFolder)
{
    EXPECT_EQ(system.Call("HasHolidaysFile", args)->GetInt(), 0);
    EXPECT_EQ(Text(Call("GetHolidays", {IntegerValue(2024)})), "(null)");
    system.SetLoginUser(&user);
    system.admin = true;
    DateSet source;
    EXPECT_EQ(Call("SaveHolidays", {IntegerValue(1), ObjectValue(&source)})->GetInt(), 1);
    EXPECT_EQ(system.Call("HasHolidaysFile", args)->GetInt(), 1);
    const struct {
        const char* method;
        HValue argument;
        const char* expected;
    } cases[] = {
        {"GetHolidays", IntegerValue(2024), ",1/1,1/19,"},
        {"GetHolidays", IntegerValue(1997), ","},
        {"GetHolidays", IntegerValue(1996), "(null)"},
        {"GetHolidays", IntegerValue(2031), "(null)"},
        {"QueryHoliday", ParsedValue("da.2024.1.19"), "1"},
        {"QueryHoliday", ParsedValue("da.2024.1.9"), "(null)"},
        {"QueryHoliday", ParsedValue("dt.2024.1.1.10.0.0"), "1"},
        {"QueryHoliday", TextValue("2024/01/01"), "(null)"},
        {"QueryShowHoliday", HValue(), "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(Call(c.method, {c.argument})), c.expected) << c.method << " " << c.argument.GetString();
    std::ifstream file(HolidayPath());
    std::string first;
    std::getline(file, first);
    EXPECT_EQ(first, "2023");
}

TEST_F(RootMethods, TheRecordIteratorWalksTheRecordGiven)
{
    auto* record = InterfaceOf<HRecord>(system.CreateObject("Record", "Dummy"));
    ASSERT_NE(record, nullptr);
    record->SetValue(3, TextValue("three"));
    record->SetValue(1, TextValue("one"));
    const HValue* iterator = Call("GetRecordIterator", {ObjectValue(dynamic_cast<HObject*>(record))});
    ASSERT_EQ(iterator->GetTag(), HValue::kObject);
    auto* walk = InterfaceOf<HCollection>(iterator->GetObject());
    ASSERT_NE(walk, nullptr);
    HIterator* steps = walk->GetIterator();
    std::string seen;
    HArgs none;
    while (steps->HasNext()) {
        HObject* entry = steps->GetNext();
        seen += std::to_string(entry->Call("GetID", none)->GetInt()) + ":" + entry->Call("GetValue", none)->GetString() + " ";
    }
    EXPECT_EQ(seen, "3:three 1:one ");
    EXPECT_EQ(Text(Call("GetRecordIterator", {TextValue("record")})), "(null)");
}

TEST_F(RootMethods, CachingHeadersAreWrittenWithoutInitFileDownloadHeader)
{
    CapturedOutput output;
    server.WriteCacheHeaders(false, 0);
    EXPECT_NE(output.Text().find("Cache-Control: no-cache"), std::string::npos) << output.Text();
}

TEST_F(RootMethods, NoCachingHeadersAfterInitFileDownloadHeader)
{
    CapturedOutput output;
    EXPECT_EQ(Text(system.Call("InitFileDownloadHeader", args)), "(null)");
    server.WriteCacheHeaders(false, 0);
    EXPECT_EQ(output.Text(), "");
}

TEST_F(RootMethods, AGuestDownloadsNoStoredFile)
{
    EXPECT_EQ(ThrownCode<HToolsException>([&] {
                  Call("FileDownload", {TextValue("text"), TextValue("plain"), TextValue("1"), TextValue("2"),
                                        TextValue("3"), TextValue("a.txt"), TextValue("attachment"), IntegerValue(0)});
              }),
              10102);
}

// The response goes to standard output, so the download runs in a child
// process whose standard output is a file.
TEST_F(RootMethods, AUserDownloadsAStoredFileWithTheStoresClosed)
{
    const std::string folder = std::string(system.GetFileDirectory()) + "/Mail/1";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/2") << "stored body";
    const std::string response = scratch / "response";
    const bool ran = RunInChildProcess([&] {
        const int descriptor = open(response.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (descriptor < 0 || dup2(descriptor, 1) < 0)
            return false;
        system.SetLoginUser(&user);
        SetStoredFileReadRule("Mail", [](const std::vector<std::string>&) { return true; });
        Call("FileDownload", {TextValue("text"), TextValue("plain"), TextValue("Mail"), TextValue("1"), TextValue("2"),
                              TextValue("a.txt"), TextValue("attachment"), IntegerValue(0)});
        std::fflush(stdout);
        const bool dropped = system.GetLoginUser() == nullptr;
        const int again = ThrownCode<HToolsException>([&] {
            Call("FileDownload", {TextValue("text"), TextValue("plain"), TextValue("Mail"), TextValue("1"),
                                  TextValue("2"), TextValue("a.txt"), TextValue(""), IntegerValue(0)});
        });
        return dropped && again == 10102;
    });
    EXPECT_TRUE(ran) << "the user is dropped with the stores, so a second call is a guest's";
    std::ifstream file(response, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(text.find("Content-Type: text/plain"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 11), "stored body");
}
