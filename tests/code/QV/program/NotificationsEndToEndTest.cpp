// Notifications end to end: Alice, Bob and Carol act through the message
// and bulletin operations with the program's notification bindings; each
// request writes its queue files at its end, and every user's own request
// drains them. After each step the lists a user's top page shows (the
// what's-new lists of messages and of the bulletin board, the notification
// list of mentions, the reaction list, the schedule follow list) hold
// exactly what concerns that user: Carol, concerned by nothing, never sees
// anything of the messages, and a schedule event reaches its members only,
// none who may no longer read it once the top page counts.
#include "QV/program/NotifyHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "message/BoundMessageServices.h"
#include "message/BulletinFixture.h"
#include "notify/QueueTestFolder.h"
#include "QV/program/ScheduleHooks.h"
#include "QV/server/HServer.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/RequestNotes.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/DistributedFollows.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/HAlertManager.h"
#include "QVObject/notify/HCalendarFollowNotifyList.h"
#include "QVObject/notify/HPersonalPrivateMessages.h"
#include "QVObject/notify/HPersonalPublicMessages.h"
#include "QVObject/notify/MentionCount.h"
#include "QVObject/notify/MentionList.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/notify/SimpleReplies.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "QVObject/schedule/EventComments.h"
#include "QVObject/schedule/EventSimpleReply.h"
#include "QVObject/schedule/PhoneMemos.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "QVObject/schedule/ScheduleHolidays.h"
#include "QVObject/schedule/ScheduleServiceBindings.h"
#include "QVObject/schedule/ScheduleSettings.h"
#include "TXTools/values/Clock.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/calendar/CalendarClasses.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "ThrownCode.h"

namespace {

// What one user's top page shows after the user's own request drained the
// queue: the messages of the what's-new list (by message id), the bulletin
// threads of the what's-new list, the mention list's entries (by key) and
// the reaction list's entries (by subject) and the alert store's entries
// (application and object).
struct Shown {
    std::vector<uint32_t> messages = {};
    std::vector<uint32_t> threads = {};
    std::vector<std::string> mentions = {};
    std::vector<std::string> reactions = {};
    std::vector<std::string> alerts = {};
    // The schedule follow list ("<event>:<type>", hidden entries marked)
    // and how many of its entries are unread.
    std::vector<std::string> follows = {};
    int32_t unreadFollows = 0;
    // The top page's count of the notification list, which first drops
    // what the user may no longer see (taken only when the test asks).
    int32_t mentionCount = 0;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out)
{
    const auto list = [out](const char* name, const auto& items) {
        *out << name << " [";
        for (const auto& item : items)
            *out << " " << item;
        *out << " ] ";
    };
    list("messages", shown.messages);
    list("threads", shown.threads);
    list("mentions", shown.mentions);
    list("reactions", shown.reactions);
    list("alerts", shown.alerts);
    list("follows", shown.follows);
    *out << "unread follows " << shown.unreadFollows << " mention count " << shown.mentionCount;
}

std::vector<std::string> Texts(HContainerList* entries, const char* name)
{
    std::vector<std::string> texts;
    for (HIterator* walk = entries ? entries->GetIterator() : nullptr; walk && walk->HasNext();) {
        HObject* entry = walk->GetNext();
        if (entry)
            texts.push_back(entry->GetProperty(name)->GetText());
    }
    return texts;
}

// One request of a scenario and what Alice's, Bob's and Carol's top page
// show afterwards.
struct Step {
    const char* what;
    std::function<void()> act;
    std::function<std::vector<Shown>()> expected;
};

class NotificationsEndToEndTest : public BulletinTest {
protected:
    NotificationsEndToEndTest()
    {
        SetUserDirectory((scratch.Path() + "/").c_str());
        GetAlertManager().Flush(true);
        InstallNotifyHooks();
        HWhatsNewList::ForgetAll();
        SetNow(now);
    }
    ~NotificationsEndToEndTest() override
    {
        HWhatsNewList::ForgetAll();
        SetNow(0);
        GetAlertManager().RestoreClaims();
        GetAlertManager().Flush(true);
        GetAlertQueueHooks() = {};
        GetAlertProcessingHooks() = {};
        SetPhoneMemoHooks({});
        SetEventReactionHooks({});
        SetUserDirectory(nullptr);
    }

    // A new request of the user, a minute after the last one.
    void ActAs(const char* name)
    {
        now += 60;
        SetNow(now);
        LogIn(name);
        system->requestTime = now;
    }
    // The end of the request: its stores, then its queue files.
    void EndRequest()
    {
        NextRequest();
        GetAlertManager().Flush(false);
    }
    // The user's own request that drains the queue and reads the top page.
    Shown DrainAndLookAs(const char* name)
    {
        ActAs(name);
        HAlertLogic::ProcessAlertQueue(nullptr, false, 0);
        EndRequest();
        ActAs(name);
        Shown shown;
        HWhatsNewList::ForgetAll();
        for (HIterator* walk = HAlertLogic::GetPrivateMessages(0)->GetIterator(); walk->HasNext();)
            shown.messages.push_back(walk->GetNext()->GetProperty("EID")->GetDWord());
        for (HIterator* walk = HAlertLogic::GetPublicMessages(0)->GetIterator(); walk->HasNext();)
            shown.threads.push_back(InterfaceOf<HPersist>(walk->GetNext())->GetID());
        if (countMentions)
            shown.mentionCount = HAlertLogic::CountMentions(1, 0);
        shown.mentions = Texts(HAlertLogic::GetNotifications(), "Key");
        auto* reactions = dynamic_cast<HContainerList*>(HAlertLogic::GetSimpleReply()->GetObject("Notifications"));
        for (HIterator* walk = reactions ? reactions->GetIterator() : nullptr; walk && walk->HasNext();) {
            HObject* reaction = walk->GetNext();
            shown.reactions.push_back(std::string(reaction->GetProperty("Subject")->GetText()) + " by " +
                                      reaction->GetProperty("Modifier")->GetText() + " of " +
                                      std::to_string(reaction->GetProperty("Count")->GetInt()));
        }
        HContainerList* alerts = HAlertLogic::GetAlerts();
        for (HIterator* walk = alerts ? alerts->GetIterator() : nullptr; walk && walk->HasNext();) {
            HObject* alert = walk->GetNext();
            shown.alerts.push_back(std::string(alert->GetProperty("AppName")->GetText()) + ":" +
                                   std::to_string(alert->GetProperty("OID")->GetDWord()));
        }
        HCalendarFollowNotifyList* follows = HAlertLogic::GetCalendarFollowNotifyList(0);
        for (HIterator* walk = follows->GetIterator(); walk->HasNext();) {
            HObject* entry = walk->GetNext();
            shown.follows.push_back(std::to_string(entry->GetProperty("EID")->GetDWord()) + ":" +
                                    entry->GetProperty("Type")->GetText() +
                                    (entry->GetProperty("SkipNotify")->IsEmpty() ? "" : " (hidden)"));
        }
        shown.unreadFollows = follows->GetProperty("DataCount")->GetInt();
        HWhatsNewList::ForgetAll();
        EndRequest();
        return shown;
    }
    std::vector<std::string> QueuedFor(const char* name) { return QueuedFileNames(UserID(name)); }
    // Each step's request, then every user's own request, which must leave
    // nothing in the queue; complete adds to the expected pages what every
    // step of the scenario implies.
    void RunSteps(const std::vector<Step>& steps, const std::function<void(std::vector<Shown>&)>& complete)
    {
        const char* const users[] = {"Alice", "Bob", "Carol"};
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.act();
            EndRequest();
            system->admin = false;
            std::vector<Shown> expected = step.expected();
            complete(expected);
            for (size_t user = 0; user < std::size(users); ++user) {
                EXPECT_EQ(DrainAndLookAs(users[user]), expected[user]) << users[user];
                EXPECT_TRUE(QueuedFor(users[user]).empty()) << users[user] << ": nothing left behind or set aside";
            }
        }
    }

    int32_t now = 1700000000;
    bool countMentions = false;
    BoundMessageServices bound;
    int32_t dbid = 0;
};

TestArgs ThreadTexts(const char* subject)
{
    return TestArgs{{"Subject", TextValue(subject)}, {"Data", TextValue("body")}, {"CanFollow", IntValue(1)}};
}

TEST_F(NotificationsEndToEndTest, EveryStepReachesExactlyTheUsersItConcerns)
{
    const uint32_t alice = UserID("Alice");
    const uint32_t bob = UserID("Bob");
    uint32_t message = 0;
    uint32_t groupThread = 0;
    uint32_t closedThread = 0;
    std::string mentionKey;
    const auto follow = [&](const char* data, std::vector<uint32_t> mentioned) {
        NewFollowText text;
        text.data = data;
        text.group = kGroupName;
        text.time = now;
        text.mentioned = std::move(mentioned);
        return AddDistributedMessageFollow(dbid, message, text);
    };

    const std::vector<Step> steps = {
        {"Alice sends Bob a message",
         [&] {
             ActAs("Alice");
             NewMessageText text;
             text.subject = "plan";
             text.data = "first line\r\nsecond line";
             message = CreateMessage(text, now, &bob, 1, dbid);
         },
         // Her own sent copy is new to nobody until somebody answers.
         [&] { return std::vector<Shown>{{}, {{message}}, {}}; }},
        {"Bob follows up",
         [&] {
             ActAs("Bob");
             ASSERT_NE(follow("an answer", {}), 0U);
         },
         [&] { return std::vector<Shown>{{{message}}, {{message}}, {}}; }},
        {"Bob reacts to the message",
         [&] {
             ActAs("Bob");
             ASSERT_EQ(SetDistributedSimpleReply(dbid, message, 0, "good", false), 1);
         },
         [&] { return std::vector<Shown>{{{message}, {}, {}, {"plan by Bob of 1"}}, {{message}}, {}}; }},
        {"Alice reacts to her own message",
         [&] {
             ActAs("Alice");
             ASSERT_EQ(SetDistributedSimpleReply(dbid, message, 0, "ok", false), 1);
         },
         [&] { return std::vector<Shown>{{{message}, {}, {}, {"plan by Bob of 1"}}, {{message}}, {}}; }},
        {"Alice mentions herself and Bob in a follow-up",
         [&] {
             ActAs("Alice");
             const uint32_t followID = follow("see this", {alice, bob});
             ASSERT_NE(followID, 0U);
             mentionKey = "m-" + std::to_string(dbid) + "-" + std::to_string(message) + "-2";
         },
         [&] {
             return std::vector<Shown>{{{message}, {}, {}, {"plan by Bob of 1"}}, {{message}, {}, {mentionKey}}, {}};
         }},
        {"Alice tries to mention Carol, who is no receiver",
         [&] {
             ActAs("Alice");
             EXPECT_EQ(ThrownCode<HQVException>([&] { follow("and you", {UserID("Carol")}); }), 13983);
         },
         [&] {
             return std::vector<Shown>{{{message}, {}, {}, {"plan by Bob of 1"}}, {{message}, {}, {mentionKey}}, {}};
         }},
        {"Alice posts a thread in the box of Bob's group",
         [&] {
             ActAs("Alice");
             groupThread = CreateBulletinThread(ThreadTexts("group news"), GroupID(), 0);
             ASSERT_NE(groupThread, 0U);
         },
         [&] {
             return std::vector<Shown>{{{message}, {}, {}, {"plan by Bob of 1"}},
                                       {{message}, {groupThread}, {mentionKey}},
                                       {}};
         }},
        {"Alice posts a thread in a box Bob subscribed to but may not read",
         [&] {
             AsAdministrator();
             const uint32_t category = AddCategory();
             SetBulletinBoxAccess(0, category,
                                  TestArgs{{"All", IntValue(0)}, {std::to_string(alice).c_str(), IntValue(100)}});
             EndRequest();
             ActAs("Bob");
             SetSubscribedCategories(&category, 1);
             EndRequest();
             ActAs("Alice");
             closedThread = CreateBulletinThread(ThreadTexts("closed"), 0, category);
             ASSERT_NE(closedThread, 0U);
         },
         [&] {
             return std::vector<Shown>{{{message}, {}, {}, {"plan by Bob of 1"}},
                                       {{message}, {groupThread}, {mentionKey}},
                                       {}};
         }},
        // The notice is withdrawn only once nobody's mark is left, the
        // author's own included.
        {"Bob takes his reaction back",
         [&] {
             ActAs("Bob");
             ASSERT_EQ(SetDistributedSimpleReply(dbid, message, 0, "", true), 1);
         },
         [&] {
             return std::vector<Shown>{{{message}, {}, {}, {"plan by Bob of 1"}},
                                       {{message}, {groupThread}, {mentionKey}},
                                       {}};
         }},
        {"Alice takes her own reaction back",
         [&] {
             ActAs("Alice");
             ASSERT_EQ(SetDistributedSimpleReply(dbid, message, 0, "", true), 1);
         },
         [&] {
             return std::vector<Shown>{{{message}}, {{message}, {groupThread}, {mentionKey}}, {}};
         }},
    };

    RunSteps(steps, [&](std::vector<Shown>& expected) {
        EXPECT_TRUE(QueuedFor("Carol").empty());
        // The alert store holds a "Message" alert for each message shown.
        for (Shown& shown : expected)
            for (uint32_t id : shown.messages)
                shown.alerts.push_back("Message:" + std::to_string(id));
    });
}

// The product's server object over the message fixture's stores: the
// schedule's bindings read the server's settings through it.
class ServerTestSystem : public MessageTestSystem, public HServer {};

// The same users with a "Calendar" store and the schedule bound as the
// program binds it.
class ScheduleNotificationsEndToEndTest : public NotificationsEndToEndTest {
protected:
    ScheduleNotificationsEndToEndTest()
    {
        RegisterCalendarClasses();
        RegisterScheduleClasses();
        MakeCalendarStore();
        // The schedule module is switched on.
        std::filesystem::create_directories(scratch / "tx5/module");
        std::ofstream(scratch / "tx5/module/Schedule").close();
        NextRequest();
        InstallScheduleHooks();
        BindScheduleServices();
        InstallNotifyHooks();
    }
    ~ScheduleNotificationsEndToEndTest() override
    {
        SetEventCreationHooks({});
        SetEventChangeHooks({});
        SetEventCommentHooks({});
        SetRequestNoteWriter(nullptr);
        SetScheduleBaseUrlSource(nullptr);
        SetHolidayDataUrlSource(nullptr);
        SetHolidayHttpHooks({});
        for (int kind = 4; kind <= 8; ++kind)
            RegisterAlertHandler("Calendar", kind, nullptr);
    }
    std::unique_ptr<MessageTestSystem> MakeProcessSystem() override { return std::make_unique<ServerTestSystem>(); }

    // The hour of the test's day.
    HDateTime Today(int hour) const
    {
        HDateTime at = HDateTime::None();
        at.SetTimeT(now);
        at.time.Set(hour, 0, 0, 0);
        return at;
    }
    static HNewEvent Meeting(const HIdList& users, bool isPrivate)
    {
        HNewEvent entry;
        entry.menu = "dd,Meeting";
        entry.detail = "Budget";
        entry.users = users;
        entry.isPrivate = isPrivate;
        return entry;
    }
};

TEST_F(ScheduleNotificationsEndToEndTest, AnEventReachesExactlyTheMembersItConcerns)
{
    const uint32_t alice = UserID("Alice");
    const uint32_t bob = UserID("Bob");
    const uint32_t carol = UserID("Carol");
    uint32_t event = 0;
    const auto follow = [&](const char* type) { return std::to_string(event) + ":" + type; };
    const auto mention = [&](char letter) { return "s-" + std::to_string(event) + "-" + letter; };
    const auto change = [&](const HIdList& users, bool isPrivate) {
        ActAs("Alice");
        ASSERT_EQ(ModifyEvent(HValue().SetDate(Today(15).date), event, Today(15), Today(16), Meeting(users, isPrivate),
                              HFileChanges{}),
                  1);
    };

    // Once Bob is out of the private meeting and Carol in it.
    const auto afterPrivate = [&] {
        Shown bobs;
        bobs.mentions = {mention('a'), mention('m'), mention('d')};
        bobs.follows = {follow("event_delete")};
        bobs.unreadFollows = 1;
        Shown carols;
        carols.mentions = {mention('a'), mention('m')};
        carols.follows = {follow("event_modify")};
        carols.unreadFollows = 1;
        return std::vector<Shown>{{}, bobs, carols};
    };

    // Carol's comment is news to Alice; Carol's own entry is hidden.
    const auto afterComment = [&] {
        std::vector<Shown> shown = afterPrivate();
        shown[0].follows = {follow("event_follow")};
        shown[0].unreadFollows = 1;
        shown[2].follows = {follow("event_modify") + " (hidden)"};
        shown[2].unreadFollows = 0;
        return shown;
    };

    const std::vector<Step> steps = {
        {"Alice enters a meeting with Bob",
         [&] {
             AsAdministrator();
             GetGeneralSystem()->GetObject("Calendar")->SetProperty("Private", 1);
             EndRequest();
             ActAs("Alice");
             event = AddEvent(Today(15), Today(16), Meeting({alice, bob}, false), true);
             ASSERT_NE(event, 0U);
         },
         [&] {
             Shown bobs;
             bobs.mentions = {mention('a')};
             bobs.follows = {follow("event_entry")};
             bobs.unreadFollows = 1;
             return std::vector<Shown>{{}, bobs, {}};
         }},
        {"Alice adds Carol",
         [&] { change({alice, bob, carol}, false); },
         [&] {
             Shown bobs;
             bobs.mentions = {mention('a'), mention('m')};
             bobs.follows = {follow("event_modify")};
             bobs.unreadFollows = 1;
             Shown carols;
             carols.mentions = {mention('a')};
             carols.follows = {follow("event_entry")};
             carols.unreadFollows = 1;
             return std::vector<Shown>{{}, bobs, carols};
         }},
        {"Alice makes the meeting private and takes Bob out",
         [&] { change({alice, carol}, true); },
         [&] { return afterPrivate(); }},
        {"Carol tries to mention Bob, who may no longer read the meeting",
         [&] {
             ActAs("Carol");
             EXPECT_EQ(ThrownCode<HQVException>(
                           [&] { AddEventFollow(event, HValue().SetDate(Today(15).date), "and Bob?", false, {bob}, {}); }),
                       13983);
         },
         [&] { return afterPrivate(); }},
        {"Carol comments on the meeting",
         [&] {
             ActAs("Carol");
             ASSERT_NE(AddEventFollow(event, HValue().SetDate(Today(15).date), "see you", false, {}, {}), 0U);
         },
         [&] { return afterComment(); }},
        // Bob may no longer read the private meeting: only the notice that
        // he was taken out stays. Carol read the meeting when she commented,
        // so its notices are old news to her.
        {"Everybody's top page counts the notification list",
         [&] { countMentions = true; },
         [&] {
             std::vector<Shown> shown = afterComment();
             shown[1].mentions = {mention('d')};
             shown[1].mentionCount = 1;
             shown[2].mentions = {};
             return shown;
         }},
    };

    RunSteps(steps, [](std::vector<Shown>&) {});
}

} // namespace
