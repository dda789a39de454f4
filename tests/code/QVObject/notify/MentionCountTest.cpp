// The count of the notification list: each item once, the days rule, the
// cut to 1000, the applications whose modules are off, read phone memos
// recycled; and a model of the list's items that random additions,
// withdrawals and readings keep, and reports turned private or comments
// deleted take out, whose recount the count must equal after every step.
#include "MentionTestSupport.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/notify/MentionCount.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionList.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportClasses.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/calendar/CalendarClasses.h"
#include "objects/btree/HDWordMap.h"

namespace {

using namespace HAlertLogic;

// 2023-11-15 07:13:20 in Tokyo; its local midnight is 1699974000.
constexpr int32_t kNow = 1700000000;
constexpr int32_t kMidnight = 1699974000;

class MentionCountTest : public MentionTest {
protected:
    MentionCountTest()
    {
        system.requestTime = kNow;
        SetUserDirectory((scratch.Path() + "/").c_str());
        std::filesystem::create_directories(scratch / "tx5/module");
    }
    ~MentionCountTest() override { SetUserDirectory(nullptr); }

    void SwitchOn(std::initializer_list<const char*> modules)
    {
        for (const char* module : modules)
            std::ofstream(scratch / ("tx5/module/" + std::string(module)));
    }
    uint32_t Add(const std::string& itemId, uint32_t objectId, int32_t time, std::vector<std::string> extra = {})
    {
        HInternalAlertData written;
        StampMentionData(written, itemId, objectId);
        written.MTime = time;
        written.Lines = std::move(extra);
        EXPECT_EQ(OnMentionAdded(Loaded(written, kMentionAddKind)), 1);
        HTarget* entry = ByKey((itemId + "-" + std::to_string(objectId)).c_str());
        return entry ? entry->GetID() : 0;
    }
    // The owner's schedule entry with memos, the second one read.
    std::vector<uint32_t> AddMemos()
    {
        auto* calendar = AddRootChild(store, "Calendar");
        auto* usersMap = dynamic_cast<HDWordMap*>(store.CreateObject("DWordMap"));
        EXPECT_EQ(calendar->SetObject("Users", usersMap), 1);
        auto* entry = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        EXPECT_EQ(usersMap->Add(HValue().SetInt(static_cast<int32_t>(owner)), entry), 1);
        auto* memos = dynamic_cast<HContainerList*>(store.CreateObject("List"));
        EXPECT_EQ(entry->SetObject("Memos", memos), 1);
        std::vector<uint32_t> ids;
        for (int read : {0, 1}) {
            auto* memo = dynamic_cast<HTarget*>(store.CreateObject("Object"));
            EXPECT_EQ(memos->AddTail(memo), 1);
            memo->SetProperty("Read", HValue().SetInt(read));
            ids.push_back(memo->GetID());
        }
        return ids;
    }
};

TEST_F(MentionCountTest, EachItemCountsOnceAndOnlyInAUsableApplication)
{
    SwitchOn({"Report", "Bulletin"});
    for (uint32_t comment : {1, 2, 3})
        Add("r-5-" + std::to_string(comment), comment, kNow);
    Add("r-6-1", 4, kNow);
    Add("b-7-0-a", 0, kNow);
    Add("w-9-0", 0, kNow);
    Add("s-3-a", 3, kNow, {"", "", "", "", "", "", ""});
    Commit();
    EXPECT_EQ(CountMentions(0, 0), 3);
    // Workflow and schedule entries stay although their modules are off.
    EXPECT_EQ(GetNotifications()->GetCount(), 7);
    SwitchOn({"WorkFlow", "Schedule"});
    EXPECT_EQ(CountMentions(0, 0), 5);
}

TEST_F(MentionCountTest, WithDaysOnlyRecentEntriesCount)
{
    SwitchOn({"Report"});
    Add("r-1-1", 1, kMidnight - 86400 - 1);
    Add("r-2-1", 2, kMidnight - 86400);
    Add("r-3-1", 3, kMidnight + 10);
    // An item whose newest entry is old and whose older entry is recent
    // still counts once.
    Add("r-4-1", 4, kMidnight - 5 * 86400);
    Add("r-4-2", 5, kMidnight);
    EXPECT_EQ(CountMentions(0, 0), 4);
    EXPECT_EQ(CountMentions(0, 1), 3);
    EXPECT_EQ(CountMentions(0, 10), 4);
    EXPECT_EQ(GetNotifications()->GetCount(), 5);
}

TEST_F(MentionCountTest, AFullListIsCutToOneThousandFromItsOldest)
{
    SwitchOn({"MyFolder"});
    std::vector<uint32_t> ids;
    for (int i = 0; i < 1005; ++i)
        ids.push_back(Add("m-0-" + std::to_string(i + 1) + "-0-a", 0, kNow - 2000 + i));
    Commit();
    // Unchecked, since no user holds these messages: every entry counts.
    EXPECT_EQ(CountMentions(0, 0), 1000);
    Commit();
    EXPECT_EQ(GetNotifications()->GetCount(), 1000);
    EXPECT_EQ(Ids(GetOldNotifications()), std::vector<uint32_t>(ids.begin(), ids.begin() + 5));
    EXPECT_EQ(CountMentions(0, 0), 1000);
    EXPECT_EQ(GetOldNotifications()->GetCount(), 5);
}

TEST_F(MentionCountTest, AReadPhoneMemoLeavesTheListAtTheCheckedCount)
{
    SwitchOn({"Where"});
    Add("t-1-a", 0, kNow);
    Commit();
    // Without memos the pass walks nothing.
    EXPECT_EQ(CountMentions(1, 0), 0);
    EXPECT_EQ(GetNotifications()->GetCount(), 1);

    const std::vector<uint32_t> memos = AddMemos();
    Commit();
    Add("t-" + std::to_string(memos[0]) + "-a", 0, kNow);
    Add("t-" + std::to_string(memos[0]) + "-a", 1, kNow);
    const uint32_t read = Add("t-" + std::to_string(memos[1]) + "-a", 0, kNow);
    Commit();
    // Unchecked, every entry counts, even the one of no memo.
    EXPECT_EQ(CountMentions(0, 0), 4);
    // Checked, the entries of the read memo and of no memo go.
    EXPECT_EQ(CountMentions(1, 0), 2);
    Commit();
    EXPECT_EQ(GetNotifications()->GetCount(), 2);
    const std::vector<uint32_t> pooled = Ids(GetOldNotifications());
    EXPECT_EQ(std::set<uint32_t>(pooled.begin(), pooled.end()).count(read), 1U);
}

TEST_F(MentionCountTest, TheCountEqualsARecountAfterRandomChanges)
{
    SwitchOn({"Report", "Bulletin", "MyFolder", "Schedule", "WorkFlow"});
    // Reading a schedule follow-up looks its event up in an empty calendar,
    // reading a message its element in the user's empty folders.
    RegisterCalendarClasses();
    RegisterScheduleClasses();
    RegisterMyFolderClasses();
    RegisterReportClasses();
    AddRootChild(store, "Calendar");
    // The model's requests do not exist.
    AddRootChild(store, "WorkFlow");
    // Real reports of the second user, three comments each: the owner may
    // read a report until it turns private, and a comment until it goes.
    constexpr int kItems = 12;
    // Ids only: a commit reloads the objects.
    std::vector<uint32_t> reports;
    std::vector<std::vector<uint32_t>> comments;
    for (int i = 0; i < kItems; ++i) {
        auto* report = dynamic_cast<HReport*>(store.CreateObject(HReport::kClassName));
        ASSERT_EQ(InterfaceOf<HCollection>(GetReports())->Add(report), 1);
        report->SetProperty("UID", second);
        auto* list = InterfaceOf<HCollection>(GetChildObject(report, "Comments", IFACE_COLLECTION, "List"));
        comments.emplace_back();
        for (int c = 0; c < 3; ++c) {
            HPersist* comment = store.CreateObject("Object");
            ASSERT_EQ(list->Add(comment), 1);
            comments.back().push_back(comment->GetID());
        }
        reports.push_back(report->GetID());
    }
    std::set<int> privateReports;
    std::set<std::pair<int, int>> deletedComments;
    // The model: each live entry key with its application, item, follow-up
    // and time.
    struct Live {
        char letter;
        std::string item;
        int follow;
        int32_t time;
    };
    std::map<std::string, Live> model;
    std::mt19937 random(20261220);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto recount = [&](int32_t threshold, char only = 0) {
        std::set<std::pair<char, std::string>> items;
        for (const auto& [key, live] : model)
            if (live.time >= threshold && (only == 0 || live.letter == only))
                items.insert({live.letter, live.item});
        return static_cast<int>(items.size());
    };
    auto reportShown = [&](const Live& live) {
        const int item = std::stoi(live.item);
        return privateReports.count(item) == 0 && deletedComments.count({item, live.follow}) == 0;
    };
    const char letters[] = {'b', 'm', 'r', 's', 'w'};
    for (int step = 0; step < 400; ++step) {
        const char letter = letters[pick(5)];
        const int item = pick(kItems) + 1;
        const int follow = pick(3);
        const uint32_t reportID = reports[item - 1];
        std::string itemId;
        std::string modelItem = std::to_string(item);
        uint32_t objectId = static_cast<uint32_t>(follow + 1);
        switch (letter) {
        case 'b': itemId = "b-" + modelItem + "-" + std::to_string(follow); break;
        case 'm': itemId = "m-2-" + modelItem + "-" + std::to_string(follow); break;
        case 'r':
            itemId = "r-" + std::to_string(reportID) + "-" + std::to_string(follow);
            objectId = comments[item - 1][follow];
            break;
        case 's': itemId = "s-" + modelItem + "-f-" + std::to_string(follow); break;
        default: itemId = "w-" + modelItem + "-" + std::to_string(follow); break;
        }
        const std::string key = itemId + "-" + std::to_string(objectId);
        const int32_t time = kNow - pick(4) * 86400;
        const int action = pick(12);
        if (action < 6) {
            Add(itemId, objectId, time, {"", "", "", "", "", "", ""});
            model[key] = {letter, modelItem, follow, time};
        } else if (action < 8) {
            HInternalAlertData withdrawal;
            StampMentionData(withdrawal, itemId, objectId);
            OnMentionRemoved(Loaded(withdrawal, kMentionDeleteKind));
            model.erase(key);
        } else if (action < 10) {
            const struct {
                char letter;
                const char* name;
                uint32_t id2;
            } reads[] = {{'b', "Forum", 0}, {'m', "Message", static_cast<uint32_t>(item)},
                         {'r', "Report", 0}, {'s', "Schedule", 0}, {'w', "Workflow", 0}};
            for (const auto& read : reads) {
                if (read.letter != letter)
                    continue;
                const uint32_t id1 = letter == 'm' ? 2 : letter == 'r' ? reportID : static_cast<uint32_t>(item);
                RemoveItemNotifications(read.name, id1, read.id2);
                for (auto it = model.begin(); it != model.end();)
                    it = it->second.letter == letter && it->second.item == modelItem ? model.erase(it) : ++it;
            }
        } else if (action == 10) {
            // The report turns private to the owner, or public again.
            const bool hide = privateReports.insert(item).second;
            if (hide) {
                FindReport(reportID)->SetProperty("Private", 1);
            } else {
                privateReports.erase(item);
                FindReport(reportID)->SetProperty("Private", HValue());
            }
        } else if (deletedComments.insert({item, follow}).second) {
            auto* list = InterfaceOf<HCollection>(FindReport(reportID)->GetObject("Comments"));
            ASSERT_EQ(list->Remove(list->GetByID(comments[item - 1][follow])), 1);
        }
        if (step % 50 == 49)
            Commit();
        // The checked report pass recycles the entries of hidden or deleted
        // items and counts the rest.
        for (auto it = model.begin(); it != model.end();)
            it = it->second.letter == 'r' && !reportShown(it->second) ? model.erase(it) : ++it;
        ASSERT_EQ(CountReportMentions(GetNotifications(), true, false, 0), recount(INT32_MIN, 'r')) << "step " << step;
        ASSERT_EQ(CountMentions(0, 0), recount(INT32_MIN)) << "step " << step;
        ASSERT_EQ(CountMentions(0, 2), recount(kMidnight - 2 * 86400)) << "step " << step;
        ASSERT_EQ(GetNotifications()->GetCount(), static_cast<int32_t>(model.size())) << "step " << step;
    }
}

} // namespace
