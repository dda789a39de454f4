// Notifications end to end: Alice, Bob and Carol act through the message
// and bulletin operations with the program's notification bindings; each
// request writes its queue files at its end, and every user's own request
// drains them. After each step the lists a user's top page shows (the
// what's-new lists of messages and of the bulletin board, the notification
// list of mentions, the reaction list) hold exactly what concerns that
// user: Carol, concerned by nothing, never sees anything.
#include "QV/program/NotifyHooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "message/BoundMessageServices.h"
#include "message/BulletinFixture.h"
#include "notify/QueueTestFolder.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/DistributedFollows.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/HAlertManager.h"
#include "QVObject/notify/HPersonalPrivateMessages.h"
#include "QVObject/notify/HPersonalPublicMessages.h"
#include "QVObject/notify/MentionList.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/notify/SimpleReplies.h"
#include "QVObject/schedule/EventSimpleReply.h"
#include "QVObject/schedule/PhoneMemos.h"
#include "TXTools/Clock.h"
#include "TXTools/HException.h"
#include "TXTools/UserDirectory.h"
#include "objects/HContainerList.h"
#include "objects/HIterator.h"
#include "objects/HObject.h"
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
        HWhatsNewList::ForgetAll();
        EndRequest();
        return shown;
    }
    std::vector<std::string> QueuedFor(const char* name) { return QueuedFileNames(UserID(name)); }

    int32_t now = 1700000000;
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

    struct Step {
        const char* what;
        std::function<void()> act;
        // Alice's, Bob's and Carol's top page afterwards.
        std::function<std::vector<Shown>()> expected;
    };
    const Step steps[] = {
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

    const char* const users[] = {"Alice", "Bob", "Carol"};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EndRequest();
        system->admin = false;
        EXPECT_TRUE(QueuedFor("Carol").empty());
        std::vector<Shown> expected = step.expected();
        // The alert store holds a "Message" alert for each message shown.
        for (Shown& shown : expected)
            for (uint32_t id : shown.messages)
                shown.alerts.push_back("Message:" + std::to_string(id));
        for (size_t user = 0; user < std::size(users); ++user) {
            EXPECT_EQ(DrainAndLookAs(users[user]), expected[user]) << users[user];
            EXPECT_TRUE(QueuedFor(users[user]).empty()) << users[user] << ": nothing left behind or set aside";
        }
    }
}

} // namespace
