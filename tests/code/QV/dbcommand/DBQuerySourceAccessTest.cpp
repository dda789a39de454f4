// A saved query as the record source of the totaling run, the graph run and
// the graph drill-down: only a user the query is not denied to may use it.
// The others are refused with the query command's own code before anything
// is counted or any draft is written, so that none of its conditions reach
// a draft of theirs.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "db/SharedQueryTestSupport.h"
#include "DBTotalsCommandSupport.h"
#include "QV/dbcommand/HDBGraphCommand.h"
#include "QV/dbcommand/HDBTotalingCommand.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "QVObject/db/totals/HDBTotalingTree.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

class DBQuerySourceAccessTest : public DBTotalsCommandTest {
protected:
    void SetUp() override
    {
        DBTotalsCommandTest::SetUp();
        system.fileDirectory = scratch.Path();
        admin = NewUser("admin");
        Entry(FindDBAccessChild(database, "EditAccess"), admin, HDBBaseAccess::kAll);
        InsertOrders(30);
        totalingID = AddedBy(totaling, {{"Type", Str("Total")},
                                        {"FID", Str(std::to_string(amount).c_str())},
                                        {"SubFID1", Str(std::to_string(title).c_str())},
                                        {"Graph1", Str("1")}});
        graphID = AddedBy(graph, {{"GT", Str("bar")},
                                  {"GFID1", Str(std::to_string(title).c_str())},
                                  {"TType1", Str("Count")},
                                  {"TFID1", Str("0")}});
        // "title is north", shared with its owner and the second user only.
        queryID = NewQuerySharedWith(Inner(), {owner, second}, title, "north")->GetID();
    }

    uint32_t AddedBy(HObject& command, Parameters form)
    {
        form.insert(form.begin(), {{"DID", Id(did)}, {"Name", Str("Sales")}, {"SID", Str("r")}});
        const std::string answer = Call(command, "Add", form);
        EXPECT_EQ(answer.find("code"), std::string::npos) << answer;
        return answer.find("code") == std::string::npos ? static_cast<uint32_t>(std::stoul(answer)) : 0;
    }

    // Every file of the scratch folder but the stores: the drafts written.
    std::set<std::string> DraftFiles()
    {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.Path())) {
            const std::string path = entry.path().string();
            if (entry.is_regular_file() && path.find(".odbx") == std::string::npos)
                files.insert(path);
        }
        return files;
    }

    // The conditions of a draft over its first three groups.
    static std::vector<std::string> DraftConditions(const std::string& key)
    {
        std::vector<std::string> out;
        for (const char* group : {"Conditions", "Conditions2", "Conditions3"}) {
            const std::vector<std::string> part = DraftConditionTexts(key, group);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    HDBTotalingCommand totaling;
    HDBGraphCommand graph;
    HObject* admin = nullptr;
    uint32_t totalingID = 0;
    uint32_t graphID = 0;
    uint32_t queryID = 0;
};

TEST_F(DBQuerySourceAccessTest, OnlyAUserTheQueryIsSharedWithRunsOrDrillsDownFromIt)
{
    const std::string t = std::to_string(title);
    const std::string a = std::to_string(amount);
    const Parameters clicked = {{"fid0", Id(amount)}, {"value0", Str("3")}, {"fieldType0", Str("Number")}};
    struct Method {
        const char* name;
        HObject* command;
        std::vector<HValue> arguments;
        Parameters parameters;
    };
    const std::vector<Method> methods = {
        {"Totaling", &totaling,
         {Id(did), Id(totalingID), Str(""), Id(queryID), Str(""), Str("r"), Int(0), Int(0)}, {}},
        {"Totaling", &graph, {Id(did), Id(graphID), Str(""), Id(queryID), Str(""), Str(""), Int(0), Int(0)}, {}},
        {"GetTotalingQueryID", &graph, {Id(did), Str(""), Id(queryID), Str("")}, clicked},
    };
    // The query's own list decides, as it does for the query command: a
    // database administrator it does not list may grant himself through the
    // query's access form, but does not run it unlisted.
    const struct {
        const char* who;
        HObject* user;
        bool allowed;
    } actors[] = {{"owner", owner, true},
                  {"second, shared with", second, true},
                  {"member, not shared with", member, false},
                  {"guest", nullptr, false},
                  {"database administrator, unlisted", admin, false}};
    for (const Method& method : methods) {
        for (const auto& actor : actors) {
            const std::string where = std::string(method.name) + " as " + actor.who;
            As(actor.user);
            const auto stores = StoreChangeCounts(main, this->stores);
            const auto drafts = DraftFiles();
            HObject* object = nullptr;
            const std::string answer =
                Call(*method.command, method.name, method.parameters, method.arguments, &object);
            EXPECT_EQ(StoreChangeCounts(main, this->stores), stores) << where;
            if (!actor.allowed) {
                EXPECT_EQ(answer, "code 13741") << where;
                EXPECT_EQ(DraftFiles(), drafts) << where << ": no draft written";
                continue;
            }
            if (std::string(method.name) == "Totaling") {
                auto* tree = dynamic_cast<HDBTotalingTree*>(object);
                ASSERT_NE(tree, nullptr) << where << " " << answer;
                EXPECT_EQ(tree->GetRecordCount(), 10) << where << ": the query's records only";
                EXPECT_EQ(tree->GetChildCount(), 1) << where;
            } else {
                ASSERT_EQ(answer.find("code"), std::string::npos) << where << " " << answer;
                EXPECT_EQ(DraftConditions(answer), (std::vector<std::string>{t + " EQ north", a + " EQ 3"})) << where;
                EXPECT_EQ(DraftFiles().size(), drafts.size() + 1) << where;
            }
        }
    }
    As(owner);
    // A query id that names no query is no source at all, not every record.
    for (const Method& method : methods) {
        std::vector<HValue> arguments = method.arguments;
        arguments[method.command == &graph && std::string(method.name) != "Totaling" ? 2 : 3] = Int(999999);
        EXPECT_EQ(Call(*method.command, method.name, method.parameters, arguments), "code 501") << method.name;
    }
}

} // namespace
