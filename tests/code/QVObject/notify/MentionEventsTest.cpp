// Mention events as they reach the queue: who is left out, the stamp of a
// web request against a command-line job, the cleaned follow-up text, the
// withdrawal, and the signed-in user's input history.
#include "MentionTestSupport.h"

#include "../common/AlertQueueRecorder.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/notify/MentionEvents.h"

namespace {

using namespace HAlertLogic;

// Fixture for events on their way to the queue. The tests act as owner unless ActAs says
// otherwise; ActAs(0) stands for a command-line job with no signed-in user, and ActAs(second) for
// the other user. What was queued is read back from g_queue.
class MentionEventsTest : public MentionTest {
protected:
    // Hangs a fresh object under the store's root, then sets its properties. The running number
    // gives each one its own name (o1, o2 and so on), so a later object never takes the place of
    // an earlier one within a test.
    HTarget* NewObject(std::initializer_list<std::pair<const char*, HValue>> values)
    {
        auto* object = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        EXPECT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject(("o" + std::to_string(++m_made)).c_str(), object),
                  1);
        for (const auto& [name, value] : values)
            object->SetProperty(name, value);
        return object;
    }
    static HValue Text(const char* text) { return HValue().SetString(text); }
    // Looked up anew on each call, so the result follows both a commit and a change of user
    // through ActAs.
    std::vector<uint32_t> History()
    {
        return GetVectorIds(GetMentionObject()->GetObject("InputHistory"));
    }

    AlertQueueRecorder recorder;

private:
    int m_made = 0;
};

// The first letter of the item id decides whether the signed-in user stays among the recipients.
// With owner signed in and {second, owner} mentioned, "m-0-5-1" goes to {second} alone, while
// "t-5-a" and "w-5-0" go to both, in the order given.
TEST_F(MentionEventsTest, TheMentioningUserIsLeftOutExceptForMemosAndRequests)
{
    const struct {
        const char* itemId;
        bool selfIncluded;
    } cases[] = {
        {"m-0-5-1", false}, {"b-5-1", false}, {"r-5-1", false}, {"s-5-f-1", false},
        {"c-1-2-0-a", false}, {"p-1-2-3", false}, {"t-5-a", true}, {"w-5-0", true},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that a size of 1 means this case queued exactly one alert.
        g_queue = {};
        HInternalAlertData event;
        StampMentionData(event, c.itemId, 0);
        QueueMentionAdd(event, {second, owner});
        ASSERT_EQ(g_queue.alerts.size(), 1U) << c.itemId;
        EXPECT_EQ(g_queue.alerts[0].kind, 16);
        EXPECT_EQ(g_queue.alerts[0].subtype, 0);
        const std::vector<uint32_t> expected =
            c.selfIncluded ? std::vector<uint32_t>{second, owner} : std::vector<uint32_t>{second};
        EXPECT_EQ(g_queue.alerts[0].recipients, expected) << c.itemId;
    }
    // Mentioning only oneself in a message queues nothing at all.
    g_queue = {};
    // This event is stamped while owner is signed in and queued again after ActAs(0). Owner is
    // then kept as recipient, so the user of the current request decides who is left out, not the
    // creator stamped into the event.
    HInternalAlertData self;
    StampMentionData(self, "m-0-5-1", 0);
    QueueMentionAdd(self, {owner});
    EXPECT_TRUE(g_queue.alerts.empty());
    // A command-line job has nobody to leave out.
    ActAs(0);
    QueueMentionAdd(self, {owner});
    ASSERT_EQ(g_queue.alerts.size(), 1U);
    EXPECT_EQ(g_queue.alerts[0].recipients, std::vector<uint32_t>{owner});
}

TEST_F(MentionEventsTest, AWebRequestStampsTheUserAndACommandLineJobKeepsTheCallersFields)
{
    // Both events start from the same writer's fields; the copy is taken before the first stamp
    // overwrites them. That lets the end of the test show that a job keeps 77, "writer" and 123
    // where a web request puts owner and the request time.
    HInternalAlertData event;
    event.CreateorID = event.ModifierID = 77;
    event.Creator = event.Modifier = "writer";
    event.CTime = event.MTime = 123;
    HInternalAlertData job = event;

    StampMentionData(event, "r-4-2", 9);
    EXPECT_EQ(event.AppName, "Mention");
    EXPECT_EQ(MentionItemId(event), "r-4-2");
    EXPECT_EQ(event.OID, "9");
    EXPECT_EQ(event.CreateorID, owner);
    EXPECT_EQ(event.ModifierID, owner);
    EXPECT_EQ(event.Creator, "owner");
    EXPECT_EQ(event.Modifier, "owner");
    EXPECT_EQ(event.CTime, system.requestTime);
    EXPECT_EQ(event.MTime, system.requestTime);

    ActAs(0);
    StampMentionData(job, "r-4-2", 9);
    EXPECT_EQ(MentionItemId(job), "r-4-2");
    EXPECT_EQ(job.CreateorID, 77U);
    EXPECT_EQ(job.Modifier, "writer");
    EXPECT_EQ(job.MTime, 123);
}

// Here creator and modifier part ways: second and 555 were set beforehand and survive, while the
// modifier fields become the signed-in owner and the request time. StampMentionData, by contrast,
// overwrites both sets in a web request.
TEST_F(MentionEventsTest, AProducedEventKeepsTheCreatorItsApplicationNamed)
{
    HInternalAlertData event;
    event.itemId = "w-5-8";
    event.OID = "5";
    event.CreateorID = second;
    event.Creator = "second";
    event.CTime = 555;
    StampProducedMention(event);
    EXPECT_EQ(event.AppName, "Mention");
    EXPECT_EQ(MentionItemId(event), "w-5-8");
    EXPECT_EQ(event.OID, "5");
    EXPECT_EQ(event.CreateorID, second);
    EXPECT_EQ(event.CTime, 555);
    EXPECT_EQ(event.ModifierID, owner);
    EXPECT_EQ(event.Modifier, "owner");
    EXPECT_EQ(event.MTime, system.requestTime);
}

// The limit counts characters, not bytes: 200 three-byte letters are cut to 128 letters, so no
// letter is split. A CR LF pair becomes one space, as does a lone CR or LF, which turns the first
// case into "a b c d".
TEST_F(MentionEventsTest, AFollowUpMentionCarriesItsCleanedTextAndTheMessageSubject)
{
    std::string longText;
    for (int i = 0; i < 200; ++i)
        longText += "\xE3\x81\x82";  // HIRAGANA LETTER A: 128 characters are 384 bytes
    const struct {
        const char* what;
        std::string text;
        std::string cleaned;
    } cases[] = {
        {"separators", "a\r\nb\rc\nd", "a b c d"},
        {"long", longText, longText.substr(0, 128 * 3)},
        {"empty", "", ""},
    };
    // One message serves every case. Its subject goes into each event, but its own body must not
    // show up as long as a follow-up is given, even one with empty text.
    HTarget* message = NewObject({{"Subject", Text("Plans")}, {"Data", Text("body")}});
    for (const auto& c : cases) {
        HTarget* follow = NewObject({{"Data", Text(c.text.c_str())},
                                     {"UID", HValue().SetInt(static_cast<int32_t>(second))},
                                     {"Creator", Text("second")},
                                     {"CTime", HValue().SetTimeStamp(444)}});
        HInternalAlertData event;
        SetMessageAlertId(event, "b-7-3", message, follow->GetID(), follow);
        EXPECT_EQ(event.Data, c.cleaned) << c.what;
        EXPECT_EQ(event.Subject, "Plans");
        EXPECT_EQ(MentionItemId(event), "b-7-3");
        EXPECT_EQ(event.OID, std::to_string(follow->GetID()));
        EXPECT_EQ(event.Lines, (std::vector<std::string>{"ts.1700000000", "10"}));
        EXPECT_EQ(event.ModifierID, owner) << "a web request names its user";
    }
    ActAs(0);
    // Without a signed-in user the modifier comes from the follow-up itself: its UID, Creator and
    // CTime of 444. In the web request above, the same values gave way to owner.
    HTarget* follow = NewObject({{"Data", Text("x")},
                                 {"UID", HValue().SetInt(static_cast<int32_t>(second))},
                                 {"Creator", Text("second")},
                                 {"CTime", HValue().SetTimeStamp(444)}});
    HInternalAlertData job;
    SetMessageAlertId(job, "m-0-7-3", message, follow->GetID(), follow);
    EXPECT_EQ(job.ModifierID, second);
    EXPECT_EQ(job.Modifier, "second");
    EXPECT_EQ(job.MTime, 444);
    // With object id 0 and no follow-up, the text is taken from the message's own Data.
    HInternalAlertData own;
    SetMessageAlertId(own, "m-0-7-0-a", message, 0, nullptr);
    EXPECT_EQ(own.Data, "body");
}

// The object id travels apart from the item id. The list handler finds its entry by both joined,
// here "s-12-f-2-12", so a withdrawal must carry the same pair as the event that added the entry.
TEST_F(MentionEventsTest, AWithdrawalIsQueuedAsKindSeventeenUnderTheItemAndObjectId)
{
    QueueMentionDelete("s-12-f-2", 12, {second});
    ASSERT_EQ(g_queue.alerts.size(), 1U);
    const QueuedAlert& queued = g_queue.alerts[0];
    EXPECT_EQ(queued.kind, 17);
    EXPECT_EQ(queued.subtype, 0);
    EXPECT_EQ(queued.recipients, std::vector<uint32_t>{second});
    EXPECT_EQ(queued.alert.AppName, "Mention");
    EXPECT_EQ(MentionItemId(queued.alert), "s-12-f-2");
    EXPECT_EQ(queued.alert.OID, "12");
    EXPECT_EQ(queued.alert.CTime, system.requestTime);
}

// New ids go to the front in the order given, and an id already present moves rather than
// appearing twice: [7, 9] updated with {5, 7} becomes [5, 7, 9]. The return value holds the ids
// just passed, not the whole history.
TEST_F(MentionEventsTest, TheInputHistoryPutsTheFirstIdFirstAndKeepsFifty)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 52; ++i)
        ids.push_back(AddStoredUser(store, users, ("u" + std::to_string(i)).c_str())->GetID());
    Commit();

    UpdateMentionHistory({ids[7], ids[9]});
    EXPECT_EQ(UpdateMentionHistory({ids[5], ids[7]}), (std::vector<uint32_t>{ids[5], ids[7]}));
    EXPECT_EQ(History(), (std::vector<uint32_t>{ids[5], ids[7], ids[9]}));
    // An id that names no user is passed over.
    UpdateMentionHistory({999999});
    EXPECT_EQ(History(), (std::vector<uint32_t>{ids[5], ids[7], ids[9]}));

    // These fifty include 5, 7 and 9, the whole history so far, so the result is exactly this
    // list. Adding ids[50] then pushes out ids[49], the last one.
    std::vector<uint32_t> fifty(ids.begin(), ids.begin() + 50);
    UpdateMentionHistory(fifty);
    ASSERT_EQ(History(), fifty);
    UpdateMentionHistory({ids[50]});
    std::vector<uint32_t> expected{ids[50]};
    expected.insert(expected.end(), ids.begin(), ids.begin() + 49);
    EXPECT_EQ(History(), expected);
    // A commit reloads the objects, so the second check reads the history as it was stored.
    Commit();
    EXPECT_EQ(History(), expected);
    // Each user keeps his own history.
    ActAs(second);
    EXPECT_EQ(History(), std::vector<uint32_t>{});
}

} // namespace
