// The "Handle" box keeps its requests in "SerialNo" order whatever order
// they arrive in, and placing a request reads no more of the box than the
// entries it has to pass: a request sent after the others loads none.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "RouteTestSupport.h"

namespace {

struct SerialCase {
    const char* name;
    std::vector<int32_t> serials;  // in the order the requests are sent
};

class HandleBoxOrder : public RouteTest, public ::testing::WithParamInterface<SerialCase> {};

}  // namespace

TEST_P(HandleBoxOrder, FollowsTheSerialNumbersEqualOnesInArrivalOrder)
{
    const std::vector<int32_t>& serials = GetParam().serials;
    std::vector<uint32_t> sent;
    for (int32_t serial : serials)
        sent.push_back(Send("D*S:1", 8, serial)->GetID());
    std::vector<size_t> order(serials.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return serials[a] < serials[b]; });
    std::vector<uint32_t> expected;
    for (size_t index : order)
        expected.push_back(sent[index]);
    EXPECT_EQ(BoxIds(1, "Handle"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Serials, HandleBoxOrder,
    ::testing::Values(SerialCase{"Ascending", {1, 2, 3, 4}}, SerialCase{"Descending", {4, 3, 2, 1}},
                      SerialCase{"OneEarlierLast", {10, 20, 30, 40, 15}}, SerialCase{"Shuffled", {30, 10, 20}},
                      SerialCase{"EqualSerials", {5, 5, 3, 5, 1}}, SerialCase{"Repeats", {2, 9, 2, 9, 5}}),
    [](const ::testing::TestParamInfo<SerialCase>& info) { return std::string(info.param.name); });

// After the store is opened again, a request of the box is loaded only if
// placing the new one read it.
TEST_F(RouteTest, PlacingARequestReadsOnlyTheEntriesItPasses)
{
    std::vector<uint32_t> sent;
    for (int32_t serial = 10; serial <= 300; serial += 10)
        sent.push_back(Send("D*S:1", 8, serial)->GetID());
    const std::string path = scratch / "workflow.odbx";
    auto reopen = [&] {
        ASSERT_TRUE(workflow.Commit(0));
        ASSERT_TRUE(workflow.Close(nullptr));
        ASSERT_TRUE(workflow.Open(path.c_str(), 3, nullptr, 0, nullptr));
    };
    // Loading an id answers whether it was still unloaded.
    auto unloaded = [&](uint32_t id) {
        int loadedNow = 0;
        int found = 0;
        workflow.LoadObject(id, &loadedNow, &found);
        return found && loadedNow;
    };

    reopen();
    // After every other: it reads the one before it and stops.
    const uint32_t last = Send("D*S:1", 8, 310)->GetID();
    for (size_t i = 0; i + 1 < sent.size(); ++i)
        EXPECT_TRUE(unloaded(sent[i])) << sent[i];

    reopen();
    // Between 280 and 290: it passes 310, 300 and 290 and stops at 280.
    const uint32_t between = Send("D*S:1", 8, 285)->GetID();
    for (size_t i = 0; i + 3 < sent.size(); ++i)
        EXPECT_TRUE(unloaded(sent[i])) << sent[i];
    std::vector<uint32_t> expected(sent.begin(), sent.end() - 2);
    expected.push_back(between);
    expected.insert(expected.end(), {sent[sent.size() - 2], sent.back(), last});
    EXPECT_EQ(BoxIds(1, "Handle"), expected);
}
