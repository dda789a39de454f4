// Follow numbers against a small in-memory model: a few thousand random
// sends, follows and deletions (some refused) on real store files,
// committed and reopened every few dozen operations; then 16 processes
// following and deleting on the same messages at once, and a follow that
// meets a held store.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "ChildProcesses.h"
#include "FollowFixture.h"
#include "HeldStores.h"
#include "QVObject/message/DistributedFollows.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/FollowNumbering.h"
#include "QVObject/message/FollowRemoval.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"

namespace {

const char* const kUsers[] = {"Alice", "Bob", "Carol"};

struct ModelFollow {
    int32_t number;
    std::string writer;
    std::string data;
};

struct ModelMessage {
    int32_t dbid;
    uint32_t id;
    std::set<std::string> participants;
    int32_t maxNumber = 0;
    std::map<uint32_t, ModelFollow> follows;  // by follow id

    // The writer's newest follow id, 0 when none.
    uint32_t LastOf(const std::string& writer) const
    {
        uint32_t last = 0;
        for (const auto& [followID, follow] : follows)
            if (follow.writer == writer)
                last = followID;
        return last;
    }
};

class FollowNumberingModelTest : public FollowTest {
protected:
    // Every follow of the stored message against the model, and the maps
    // that index them.
    void ExpectMessageMatches(const ModelMessage& model)
    {
        HObject* message = GetDistributedMessage(model.dbid, model.id);
        const std::string where = "message " + std::to_string(model.dbid) + "/" + std::to_string(model.id);
        EXPECT_EQ(message->GetProperty("MaxFollowNum")->GetInt(), model.maxNumber) << where;
        auto* follows = InterfaceOf<HCollection>(message->GetObject("Follows"));
        std::map<uint32_t, ModelFollow> stored;
        for (HIterator* walk = follows ? follows->GetIterator() : nullptr; walk && walk->HasNext();) {
            HObject* follow = walk->GetNext();
            stored[follow->GetID()] = {follow->GetProperty("No")->GetInt(), PropertyText(follow, "Creator"),
                                       PropertyText(follow, "Data")};
        }
        ASSERT_EQ(stored.size(), model.follows.size()) << where;
        auto* numbers = InterfaceOf<HMap>(GetFollowNumbersRelation(message, true));
        for (const auto& [followID, follow] : model.follows) {
            ASSERT_EQ(stored.count(followID), 1u) << where;
            EXPECT_EQ(stored[followID].number, follow.number) << where;
            EXPECT_EQ(stored[followID].writer, follow.writer) << where;
            EXPECT_EQ(stored[followID].data, follow.data) << where;
            HObject* mapped = numbers->Lookup(HValue().SetInt(follow.number));
            ASSERT_NE(mapped, nullptr) << where << " number " << follow.number;
            EXPECT_EQ(mapped->GetID(), followID) << where;
        }
        auto* last = InterfaceOf<HRecord>(message->GetObject("LastFollowIDs"));
        for (const std::string& user : model.participants) {
            const uint32_t expected = model.LastOf(user);
            const uint32_t actual = last ? last->GetValue(UserID(user.c_str()))->GetDWord() : 0;
            EXPECT_EQ(actual, expected) << where << " " << user;
        }
    }

    uint32_t AddFollow(int32_t dbid, uint32_t id, const std::string& data)
    {
        NewFollowText text;
        text.data = data.c_str();
        text.time = system->requestTime;
        return AddDistributedMessageFollow(dbid, id, text);
    }
};

} // namespace

TEST_F(FollowNumberingModelTest, RandomSendsFollowsAndDeletionsKeepTheNumbers)
{
    std::mt19937 random(20261218);
    auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
    std::vector<ModelMessage> messages;
    constexpr int kOperations = 3000;
    constexpr int kOperationsPerRequest = 50;
    // Sending opens a file of its own and is rare; follows and deletions
    // share the messages.
    constexpr size_t kFirstMessages = 12;
    constexpr size_t kSendEvery = 100;
    int refused = 0;
    for (int step = 0; step < kOperations; ++step) {
        const std::string user = kUsers[pick(3)];
        LogIn(user.c_str());
        system->requestTime += 1;
        const size_t kind = messages.size() < kFirstMessages ? 0 : 1 + pick(kSendEvery);
        if (kind == 0 || kind == kSendEvery) {
            ModelMessage model;
            model.participants.insert(user);
            std::vector<const char*> receivers;
            for (const char* other : kUsers)
                if (pick(2) || (receivers.empty() && std::string(other) == kUsers[2])) {
                    receivers.push_back(other);
                    model.participants.insert(other);
                }
            // A request sends one message, to a file that it has not opened.
            NextRequest();
            model.id = Send(receivers, model.dbid);
            messages.push_back(model);
            NextRequest();
        } else if (kind <= kSendEvery * 6 / 10) {
            ModelMessage& model = messages[pick(messages.size())];
            const std::string data = "f" + std::to_string(step);
            if (!model.participants.count(user)) {
                EXPECT_EQ(ThrownCode<HServerException>([&] { AddFollow(model.dbid, model.id, data); }), 10103);
                ++refused;
                continue;
            }
            const uint32_t followID = AddFollow(model.dbid, model.id, data);
            model.follows[followID] = {++model.maxNumber, user, data};
        } else {
            ModelMessage& model = messages[pick(messages.size())];
            if (model.follows.empty())
                continue;
            auto chosen = std::next(model.follows.begin(), static_cast<long>(pick(model.follows.size())));
            const uint32_t followID = chosen->first;
            if (chosen->second.writer != user) {
                EXPECT_EQ(ThrownCode<HServerException>(
                              [&] { RemoveDistributedMessageFollow(model.dbid, model.id, followID, false); }),
                          model.participants.count(user) ? 14809 : 10103);
                ++refused;
                continue;
            }
            EXPECT_EQ(RemoveDistributedMessageFollow(model.dbid, model.id, followID, false), 1);
            model.follows.erase(chosen);
        }
        if (step % kOperationsPerRequest == kOperationsPerRequest - 1) {
            NextRequest();
            for (const ModelMessage& model : messages)
                ExpectMessageMatches(model);
            if (HasFailure())
                return;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(messages.size(), kFirstMessages);
}

// 16 processes add follows to the same four messages at once, each follow
// in a request of its own, and delete one of their follows again: every
// follow left is there exactly once, the numbers handed out are distinct
// and none is lost.
TEST_F(FollowNumberingModelTest, SixteenProcessesFollowingAndDeletingAtOnceLoseNothing)
{
    LogIn("Alice");
    std::vector<std::pair<int32_t, uint32_t>> targets;
    for (int i = 0; i < 4; ++i) {
        int32_t dbid = 0;
        const uint32_t id = Send({"Bob", "Carol"}, dbid);
        targets.push_back({dbid, id});
        NextRequest();
    }
    system->Close();
    constexpr int kProcesses = 16;
    constexpr int kEach = 5;
    constexpr int kDeleted = 2;
    constexpr int kAttempts = 50;
    auto data = [](int process, int follow) { return "p" + std::to_string(process) + "-" + std::to_string(follow); };
    // One request; a busy store is answered with an exception and nothing
    // stored, so the request is simply made again.
    auto request = [&](int index, const std::function<void()>& body) {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            try {
                NewProcessSystem();
                LogIn(kUsers[index % 3]);
                body();
                system->Commit();
                system->Close();
                return true;
            } catch (const HServerException&) {
                system->Close();
            }
        }
        return false;
    };
    const bool allDone = RunChildProcessesTogether(kProcesses, [&](int index) {
        uint32_t deleteID = 0;
        const auto& [dbid, id] = targets[index % targets.size()];
        for (int k = 0; k < kEach; ++k)
            if (!request(index, [&] {
                    const uint32_t followID = AddFollow(dbid, id, data(index, k));
                    if (k == kDeleted)
                        deleteID = followID;
                }))
                return false;
        return request(index, [&] {
            if (RemoveDistributedMessageFollow(dbid, id, deleteID, false) != 1)
                HTHROW(HToolsException, 1);
        });
    });
    EXPECT_TRUE(allDone);
    NewProcessSystem();
    for (size_t t = 0; t < targets.size(); ++t) {
        const auto& [dbid, id] = targets[t];
        HObject* message = GetDistributedMessage(dbid, id);
        std::multiset<std::string> found;
        std::set<int32_t> numbers;
        auto* follows = InterfaceOf<HCollection>(message->GetObject("Follows"));
        for (HIterator* walk = follows->GetIterator(); walk->HasNext();) {
            HObject* follow = walk->GetNext();
            found.insert(PropertyText(follow, "Data"));
            EXPECT_TRUE(numbers.insert(follow->GetProperty("No")->GetInt()).second) << "a number twice";
        }
        std::multiset<std::string> expected;
        int created = 0;
        for (int index = 0; index < kProcesses; ++index) {
            if (static_cast<size_t>(index) % targets.size() != t)
                continue;
            for (int k = 0; k < kEach; ++k, ++created)
                if (k != kDeleted)
                    expected.insert(data(index, k));
        }
        EXPECT_EQ(found, expected) << "message " << t;
        EXPECT_EQ(message->GetProperty("MaxFollowNum")->GetInt(), created) << "message " << t;
        EXPECT_LE(*numbers.rbegin(), created);
        EXPECT_GE(*numbers.begin(), 1);
    }
}

TEST_F(FollowNumberingModelTest, AFollowOnAHeldStoreFailsWithoutHalfWrittenState)
{
    LogIn("Alice");
    int32_t dbid = 0;
    const uint32_t id = Send({"Bob"}, dbid);
    NextRequest();
    system->Close();
    const std::string path = MessageFilePath(dbid);
    {
        HeldStores held({path});
        ASSERT_TRUE(held.Holding());
        NewProcessSystem();
        LogIn("Bob");
        const int code = ThrownCode<HServerException>([&] {
            AddFollow(dbid, id, "while held");
            system->Commit();
        });
        EXPECT_TRUE(code == 102 || code == 402 || code == 403) << code;
        system->Close();
        EXPECT_EQ(held.Release(), 0);
    }
    NewProcessSystem();
    HObject* message = GetDistributedMessage(dbid, id);
    EXPECT_EQ(message->GetObject("Follows"), nullptr);
    EXPECT_EQ(message->GetProperty("MaxFollowNum")->GetInt(), 0);
    LogIn("Bob");
    EXPECT_NE(AddFollow(dbid, id, "after"), 0u);
}
