// The count of the notification list: each item once, the days rule, the
// cut to 1000, the applications whose modules are off, read phone memos
// recycled; and a model of the list's items that random additions,
// withdrawals and readings keep, whose recount the count must equal after
// every step.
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
#include "QVObject/schedule/ScheduleClasses.h"
#include "TXTools/UserDirectory.h"
#include "objects/CalendarClasses.h"
#include "objects/HDWordMap.h"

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
    AddRootChild(store, "Calendar");
    // The model's requests do not exist.
    AddRootChild(store, "WorkFlow");
    // The model: each live entry key with its application, item and time.
    struct Live {
        char letter;
        std::string item;
        int32_t time;
    };
    std::map<std::string, Live> model;
    std::mt19937 random(20261220);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto recount = [&](int32_t threshold) {
        std::set<std::pair<char, std::string>> items;
        for (const auto& [key, live] : model)
            if (live.time >= threshold)
                items.insert({live.letter, live.item});
        return static_cast<int>(items.size());
    };
    const char letters[] = {'b', 'm', 'r', 's', 'w'};
    for (int step = 0; step < 400; ++step) {
        const char letter = letters[pick(5)];
        const int item = pick(12) + 1;
        const int follow = pick(3);
        std::string itemId;
        std::string modelItem = std::to_string(item);
        switch (letter) {
        case 'b': itemId = "b-" + modelItem + "-" + std::to_string(follow); break;
        case 'm': itemId = "m-2-" + modelItem + "-" + std::to_string(follow); break;
        case 'r': itemId = "r-" + modelItem + "-" + std::to_string(follow); break;
        case 's': itemId = "s-" + modelItem + "-f-" + std::to_string(follow); break;
        default: itemId = "w-" + modelItem + "-" + std::to_string(follow); break;
        }
        const uint32_t objectId = static_cast<uint32_t>(follow + 1);
        const std::string key = itemId + "-" + std::to_string(objectId);
        const int32_t time = kNow - pick(4) * 86400;
        const int action = pick(10);
        if (action < 6) {
            Add(itemId, objectId, time, {"", "", "", "", "", "", ""});
            model[key] = {letter, modelItem, time};
        } else if (action < 8) {
            HInternalAlertData withdrawal;
            StampMentionData(withdrawal, itemId, objectId);
            OnMentionRemoved(Loaded(withdrawal, kMentionDeleteKind));
            model.erase(key);
        } else {
            const struct {
                char letter;
                const char* name;
                uint32_t id2;
            } reads[] = {{'b', "Forum", 0}, {'m', "Message", static_cast<uint32_t>(item)},
                         {'r', "Report", 0}, {'s', "Schedule", 0}, {'w', "Workflow", 0}};
            for (const auto& read : reads) {
                if (read.letter != letter)
                    continue;
                const uint32_t id1 = letter == 'm' ? 2 : static_cast<uint32_t>(item);
                RemoveItemNotifications(read.name, id1, read.id2);
                for (auto it = model.begin(); it != model.end();)
                    it = it->second.letter == letter && it->second.item == modelItem ? model.erase(it) : ++it;
            }
        }
        if (step % 50 == 49)
            Commit();
        ASSERT_EQ(CountMentions(0, 0), recount(INT32_MIN)) << "step " << step;
        ASSERT_EQ(CountMentions(0, 2), recount(kMidnight - 2 * 86400)) << "step " << step;
        ASSERT_EQ(GetNotifications()->GetCount(), static_cast<int32_t>(model.size())) << "step " << step;
    }
}

} // namespace
