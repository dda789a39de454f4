// Sixteen processes add, regroup and delete users and add and rename
// groups at once, each step one request (its own process) on the real main
// store of a scratch data root. Worker 0 first holds the store past the
// requests' wait, so that some requests certainly meet it busy. Every
// request either commits or fails with the busy store (102) and changes
// nothing; afterwards the store holds exactly what the committed requests
// made: each user with his last groups, on both sides of the membership,
// each group with its last name, no deleted user anywhere.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "ChildProcesses.h"
#include "UsersFixture.h"

namespace {

constexpr int kProcesses = 16;
// With sixteen workers this makes 96 requests in all.
constexpr int kRequests = 6;
constexpr int kSharedGroups = 4;
// Longer than the 10 seconds a request waits for the main store.
constexpr int kHoldMilliseconds = 10500;

// The workers write down what each request reported, the test builds a model from those lines, and
// the store is compared with that model in both directions.
class UsersConcurrency : public UsersFixture {
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        // Made before the workers start, so all of them know the same ids and compete for the same
        // groups.
        for (int index = 0; index < kSharedGroups; ++index)
            shared.push_back(MakeGroup(("Shared " + std::to_string(index)).c_str()));
    }

    // One request in a process of its own as the administrator: what body
    // answers once committed, "busy" for the held store, "failed <code>"
    // for anything else.
    std::string Request(const std::function<std::string(TestRootSystem&)>& body)
    {
        // The child's only answer is this text. A worker therefore learns new ids by reading them
        // out of the returned line.
        return TextFromChildProcess([&] {
            HBasicString<> transaction;
            transaction.Format("%s/tx5/data/transaction", scratch.Path().c_str());
            SetUpTransactionStore(transaction.GetText(), nullptr);
            GetRequestArgs().DeleteAll();
            HGeneralServerLayer server;
            server.SetRequestMethod(HServer::kGet);
            std::string result;
            {
                TestRootSystem system;
                // The method is GET, so the form state is set by hand along with the
                // administrator's.
                system.admin = system.formPost = true;
                try {
                    // Stands inside the try block because a store held by another process shows up
                    // as an exception with code 102.
                    system.ReopenMainStoreForWriting();
                    system.LogIn(userIDs["admin"]);
                    // The answer is formed before the commit, but an exception from the commit
                    // replaces it below. A line such as "user 12" therefore comes back only if the
                    // change was really committed.
                    result = body(system);
                    SetFinalPhase();
                    system.Commit();
                } catch (const HServerException& error) {
                    result = error.GetCode() == 102 ? "busy" : "failed " + std::to_string(error.GetCode());
                }
                // Runs after success and failure alike, while the server layer still exists.
                system.Close();
            }
            DiscardTemporaryDatabase();
            return result;
        });
    }

    bool HoldMainStore()
    {
        HSQLiteDatabase held;
        HDatabaseException error(0);
        // A store that cannot be opened makes worker 0 fail, and with it the whole test, since the
        // planned collision would not take place.
        if (!held.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 10, nullptr))
            return false;
        usleep(kHoldMilliseconds * 1000);
        return held.Close(nullptr);
    }

    static std::string IdList(const std::vector<uint32_t>& ids)
    {
        // The blank after the last id does no harm, because the model reads the ids with stream
        // extraction.
        std::string text;
        for (uint32_t id : ids)
            text += std::to_string(id) + " ";
        return text;
    }

    // One worker's requests; each committed one is written as a line that
    // says what it made: "user <id>", "groups <user> <ids...>", "deleted
    // <user>", "group <id> <name>".
    bool Work(int worker)
    {
        // A fixed seed for each worker repeats the same draws in every run, but which requests
        // find the store busy still depends on timing.
        std::mt19937 random(static_cast<uint32_t>(worker) + 7);
        std::ofstream out(scratch / ("out" + std::to_string(worker)));
        // Worker 0 holds the store before its first request, while the other workers are already
        // sending theirs.
        if (worker == 0 && !HoldMainStore())
            return false;
        // Only what this worker's own committed requests made goes into these two lists. No two
        // workers change the same user or rename the same group, so the order between workers does
        // not matter to the model.
        std::vector<uint32_t> mine;
        std::vector<uint32_t> myGroups;
        for (int request = 0; request < kRequests; ++request) {
            // 0 to 2 add a user, 3 to 5 regroup one, 6 and 7 add or rename a group, 8 and 9 delete
            // a user. While the worker has no user, every number adds one.
            const int choice = std::uniform_int_distribution<int>(0, 9)(random);
            // Unique in the whole run, for example "w3-2", and without blanks, so that the model
            // can read it back as one word.
            const std::string tag = "w" + std::to_string(worker) + "-" + std::to_string(request);
            std::string line;
            if (mine.empty() || choice < 3) {
                line = Request([&](TestRootSystem&) {
                    HUserTexts texts;
                    texts.name = texts.account = tag.c_str();
                    texts.password = texts.retype = "pass-word";
                    const uint32_t groups[] = {shared[static_cast<size_t>(worker) % kSharedGroups]};
                    return "user " + std::to_string(HUserLogic::AddUser(texts, groups[0], groups, 1, true, nullptr));
                });
                // "busy" and "failed" do not have this prefix, so an id is remembered only after a
                // commit; the number starts after the five characters of "user ".
                if (line.rfind("user ", 0) == 0)
                    mine.push_back(static_cast<uint32_t>(std::stoul(line.substr(5))));
            } else if (choice < 6) {
                const uint32_t user = mine[std::uniform_int_distribution<size_t>(0, mine.size() - 1)(random)];
                std::vector<uint32_t> groups;
                // Each group is taken with even odds. The choice is made before the request, so
                // the line reports the same ids that were sent; an empty choice is valid and
                // leaves the user without groups.
                for (uint32_t group : shared)
                    if (random() % 2)
                        groups.push_back(group);
                for (uint32_t group : myGroups)
                    if (random() % 2)
                        groups.push_back(group);
                line = Request([&](TestRootSystem&) {
                    HUserLogic::SetUserGroupsAndTop(user, 0, groups.data(), static_cast<int32_t>(groups.size()));
                    return "groups " + std::to_string(user) + " " + IdList(groups);
                });
            } else if (choice < 8) {
                const bool rename = !myGroups.empty() && random() % 2;
                const uint32_t target = rename ? myGroups.back() : 0;
                line = Request([&](TestRootSystem&) {
                    // The comma operator performs the renaming first and then yields the id, so
                    // both branches give the id of the group that now bears the tag.
                    const uint32_t id = rename ? (HUserLogic::ModifyGroupName(target, tag.c_str()), target)
                                               : HUserLogic::AddGroupByName(tag.c_str());
                    return "group " + std::to_string(id) + " " + tag;
                });
                // A renamed group is in the list already and must not be added again.
                if (!rename && line.rfind("group ", 0) == 0)
                    myGroups.push_back(static_cast<uint32_t>(std::stoul(line.substr(6))));
            } else {
                const size_t index = std::uniform_int_distribution<size_t>(0, mine.size() - 1)(random);
                const uint32_t user = mine[index];
                line = Request([&](TestRootSystem&) {
                    // "kept" is no line the model knows, so a deletion that answers false fails
                    // the test later.
                    return HUserLogic::DeleteUser(user) ? "deleted " + std::to_string(user) : std::string("kept");
                });
                if (line.rfind("deleted ", 0) == 0)
                    mine.erase(mine.begin() + static_cast<long>(index));
            }
            // Busy requests are written too, which lets the test check that every worker made all
            // its requests.
            out << line << "\n";
        }
        return static_cast<bool>(out.flush());
    }

    std::vector<uint32_t> shared;
};

} // namespace

TEST_F(UsersConcurrency, EveryCommittedChangeIsThereAndNothingElse)
{
    ASSERT_TRUE(RunChildProcessesTogether(kProcesses, [this](int worker) { return Work(worker); }));

    // The model the committed lines make.
    std::map<uint32_t, std::set<uint32_t>> userGroups;
    std::map<uint32_t, std::string> groupNames;
    for (size_t index = 0; index < shared.size(); ++index)
        groupNames[shared[index]] = "Shared " + std::to_string(index);
    std::set<uint32_t> deleted;
    int busy = 0;
    // The files are read one worker after another, not in the order of the commits. Within a file
    // the order is right, and that is enough because later lines for a user or group come from the
    // same worker.
    for (int worker = 0; worker < kProcesses; ++worker) {
        std::istringstream lines(ScratchDirectory::Read(scratch / ("out" + std::to_string(worker))));
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            uint32_t id = 0;
            if (kind == "busy") {
                ++busy;
            } else if (kind == "user" && words >> id) {
                // The emplace reports false if the id is already in the model. The starting group
                // repeats the choice made in Work, the worker's number modulo the number of shared
                // groups.
                EXPECT_TRUE(userGroups.emplace(id, std::set<uint32_t>{shared[worker % kSharedGroups]}).second)
                    << "user id " << id << " handed out twice";
            } else if (kind == "groups" && words >> id) {
                // Extraction stops at the end of the line, so a line without ids gives an empty
                // set, which then replaces the user's former groups.
                std::set<uint32_t> groups;
                for (uint32_t group = 0; words >> group;)
                    groups.insert(group);
                userGroups[id] = groups;
            } else if (kind == "group" && words >> id) {
                std::string name;
                words >> name;
                // A later line for the same id overwrites the name, so the last committed renaming
                // counts.
                groupNames[id] = name;
            } else if (kind == "deleted" && words >> id) {
                EXPECT_TRUE(deleted.insert(id).second);
                userGroups.erase(id);
            } else {
                // Any "failed" code ends here, so a busy store is the only reason for which a
                // request may fail.
                ADD_FAILURE() << "worker " << worker << ": " << line;
            }
        }
        EXPECT_EQ(count, kRequests) << "worker " << worker;
    }
    RecordProperty("busy", busy);
    EXPECT_GT(busy, 0) << "the held store was met";
    // At least one request must have been committed, or the comparison below would have nothing to
    // show.
    EXPECT_LT(busy, kProcesses * kRequests);

    // Every difference becomes a line of text, so one comparison with the empty string shows all
    // of them at once.
    const std::string found = ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
        std::ostringstream text;
        std::map<uint32_t, std::set<uint32_t>> members;  // group -> users, as the groups list them
        HCollection* groups = InterfaceOf<HCollection>(store.GetObject("Groups"));
        for (HIterator* it = groups->GetIterator(); it->HasNext();) {
            HObject* group = it->GetNext();
            if (groupNames.count(group->GetID()) == 0 || groupNames[group->GetID()] != group->GetProperty("Name")->GetString())
                text << "group " << group->GetID() << " is " << group->GetProperty("Name")->GetString() << "\n";
            // What was found is taken out of the model, so the names left after the loop are
            // groups the store lacks.
            groupNames.erase(group->GetID());
            // The ids come separated by commas; the words "none" and "-" can stand in their place
            // and are passed over before the conversion to a number.
            std::istringstream ids(RelationIDs(group, "Users", RELATION_MUTUAL_LIST));
            for (std::string id; std::getline(ids, id, ',');)
                if (id != "none" && id != "-")
                    members[group->GetID()].insert(static_cast<uint32_t>(std::stoul(id)));
        }
        for (const auto& [id, name] : groupNames)
            text << "group " << id << " " << name << " is missing\n";
        HCollection* users = InterfaceOf<HCollection>(store.GetObject("Users"));
        for (HIterator* it = users->GetIterator(); it->HasNext();) {
            HObject* user = it->GetNext();
            const uint32_t id = user->GetID();
            // The fixture's own three users were there before the workers and are not in the
            // model.
            if (id == userIDs["admin"] || id == userIDs["taro"] || id == userIDs["hanako"])
                continue;
            if (userGroups.count(id) == 0) {
                text << "user " << id << " should not be there\n";
                continue;
            }
            std::set<uint32_t> listed;
            std::istringstream ids(RelationIDs(user, "Groups", RELATION_MUTUAL_LIST));
            for (std::string group; std::getline(ids, group, ',');)
                if (group != "none" && group != "-")
                    listed.insert(static_cast<uint32_t>(std::stoul(group)));
            if (listed != userGroups[id])
                text << "user " << id << " has other groups\n";
            // The counts are 0 or 1, so they agree only if the group lists the user exactly when
            // the model puts him into it.
            for (const auto& [group, users] : members)
                if (users.count(id) != userGroups[id].count(group))
                    text << "group " << group << " and user " << id << " disagree\n";
            // Must come after the comparisons, which still look up this user's groups. Users left
            // in the model after the loop are missing from the store.
            userGroups.erase(id);
        }
        for (const auto& [id, groups] : userGroups)
            text << "user " << id << " is missing\n";
        // The walk over the users cannot see a deleted one, so the groups' own lists are searched
        // for the ids that are gone.
        for (const auto& [group, users] : members)
            for (uint32_t id : deleted)
                if (users.count(id))
                    text << "group " << group << " still names deleted user " << id << "\n";
        return text.str();
    });
    EXPECT_EQ(found, "");
}
