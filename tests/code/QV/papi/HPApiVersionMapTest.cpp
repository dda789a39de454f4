// The version difference of the sync actions, against a model written from
// the rule: adds, then modifications, then removals, each in ascending id
// order, with the first of two equal ids kept.
#include "QV/papi/HPApiVersionMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "script/HXmlRpcValue.h"

namespace {

// Compares the difference between a client's versions and the stored ones with expected lists,
// first by hand and then on random maps. Items flattens each result entry to
// "id:version:operation", so that one vector comparison covers content and order together.
std::vector<std::string> Items(HXmlRpcValue& result)
{
    std::vector<std::string> items;
    for (int32_t i = 0; i < result.GetCount(); ++i) {
        HXmlRpcValue* item = result.GetItem(i);
        items.push_back(std::string(item->GetMemberValue("ID").GetString()) + ":" +
                        std::to_string(item->GetMemberValue("Version").GetInt()) + ":" +
                        item->GetMemberValue("Operation").GetString());
    }
    return items;
}

TEST(VersionDiff, EdgeCases)
{
    HPApiVersionMap empty, stored, request;
    HXmlRpcValue none;
    WriteVersionDiff(none, empty, empty);
    EXPECT_EQ(none.GetCount(), 0);
    // Inserted with 10 before 2, so that the expected order cannot come from insertion order.
    stored.Insert(HValue().SetInt(10), 5);
    stored.Insert(HValue().SetInt(2), 7);
    HXmlRpcValue same;
    WriteVersionDiff(same, stored, stored);
    EXPECT_EQ(same.GetCount(), 0);
    // Sent twice: the first version counts. Numeric, not text, order.
    request.Insert(HValue().SetInt(10), 4);
    request.Insert(HValue().SetInt(10), 5);
    request.Insert(HValue().SetInt(9), 1);
    HXmlRpcValue result;
    // Id 2 is only stored: add, with the stored version 7. Id 10 is in both, and its first sent
    // version 4 differs from 5: modify, with the stored 5. Had the second version counted, 10
    // would be missing. Id 9 was only sent: remove, with its sent version 1.
    WriteVersionDiff(result, request, stored);
    EXPECT_EQ(Items(result), (std::vector<std::string>{"2:7:add", "10:5:modify", "9:1:remove"}));
}

TEST(VersionDiff, MatchesTheRuleOnRandomMaps)
{
    // A fixed seed makes the sequence the same on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        HPApiVersionMap request, stored;
        std::map<int, uint32_t> sent, held;
        // Twelve draws from twenty ids make repeated and shared ids likely, and three versions
        // make equal ones likely. emplace keeps the first entry of an id, as the maps under test
        // must.
        for (int i = 0; i < 12; ++i) {
            const int id = static_cast<int>(random() % 20);
            const uint32_t version = random() % 3;
            request.Insert(HValue().SetInt(id), version);
            sent.emplace(id, version);
            const int storedId = static_cast<int>(random() % 20);
            stored.Insert(HValue().SetInt(storedId), version);
            held.emplace(storedId, version);
        }
        // One pass for each operation gives the order of the groups, and std::map gives ascending
        // ids within a group.
        std::vector<std::string> expected;
        for (const auto& [id, version] : held)
            if (!sent.count(id))
                expected.push_back(std::to_string(id) + ":" + std::to_string(version) + ":add");
        // The count test comes first because operator[] would insert an id that was not sent, and
        // the removal pass below would then list it.
        for (const auto& [id, version] : held)
            if (sent.count(id) && sent[id] != version)
                expected.push_back(std::to_string(id) + ":" + std::to_string(version) + ":modify");
        for (const auto& [id, version] : sent)
            if (!held.count(id))
                expected.push_back(std::to_string(id) + ":" + std::to_string(version) + ":remove");
        HXmlRpcValue result;
        WriteVersionDiff(result, request, stored);
        ASSERT_EQ(Items(result), expected) << round;
    }
}

}  // namespace
