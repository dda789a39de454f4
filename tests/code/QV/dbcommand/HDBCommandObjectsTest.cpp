// The database application's module rows, the object list and the walk over
// the request parameters of one name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QV/dbcommand/HDBCGIArgsIterator.h"
#include "QV/dbcommand/HDBCommandObjects.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/catalogue/DBObjectCreator.h"
#include "TXTools/process/HException.h"

namespace {

struct Counted : HDBObjectCreator {
    explicit Counted(int& deletions) : m_deletions(deletions) {}
    ~Counted() override { ++m_deletions; }
    int& m_deletions;
};

TEST(HDBCommandObjectsTest, UnknownAreaNamesGiveNoObject)
{
    HDBCommandObjects objects;
    for (const char* name : {"", "Nothing", "DBX", "Recordx", "Calendar"})
        EXPECT_EQ(objects.GetObject(name), nullptr) << name;
    EXPECT_EQ(objects.GetObject(nullptr), nullptr);
}

TEST(HDBObjectCreatorTest, ObjectsStayListedUntilDeletedByTheirOwnerOrTheList)
{
    int deletions = 0;
    const std::size_t before = CountRequestObjects();
    Counted* first = RecordRequestObject(std::make_unique<Counted>(deletions));
    RecordRequestObject(std::make_unique<Counted>(deletions));
    EXPECT_EQ(CountRequestObjects(), before + 2);
    DeleteRequestObject(first);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(CountRequestObjects(), before + 1);
    // An object the list does not hold is left alone.
    Counted outside(deletions);
    DeleteRequestObject(&outside);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(CountRequestObjects(), before + 1);
}

TEST(HDBCGIArgsIteratorTest, WalksEveryParameterOfTheNameInRequestOrder)
{
    HCGIArgs args;
    args.Add("Check")->GetValue().SetString("1");
    args.Add("Other")->GetValue().SetString("x");
    args.Add("CHECK")->GetValue().SetString("2");
    args.Add("check")->GetValue().SetString("3");
    HDBCGIArgsIterator iterator(args, "check");
    std::vector<std::string> seen;
    while (iterator.HasNext())
        seen.emplace_back(iterator.GetNext()->GetString());
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_THROW(iterator.GetNext(), HInvalidArgumentException);
}

TEST(HDBCGIArgsIteratorTest, ANameTheRequestLacksWalksNothing)
{
    HCGIArgs args;
    args.Add("Check")->GetValue().SetString("1");
    HDBCGIArgsIterator iterator(args, "Missing");
    EXPECT_EQ(iterator.HasNext(), 0);
}

TEST(HDBCGIArgsIteratorTest, TheRequestsIteratorLivesInTheObjectList)
{
    GetRequestArgs().Add("Id")->GetValue().SetInt(7);
    const std::size_t before = CountRequestObjects();
    HDBCGIArgsIterator* iterator = MakeRequestArgsIterator("id");
    EXPECT_EQ(CountRequestObjects(), before + 1);
    ASSERT_TRUE(iterator->HasNext());
    EXPECT_EQ(iterator->GetNext()->GetInt(), 7);
    DeleteRequestObject(iterator);
    GetRequestArgs().Remove("Id");
}

} // namespace
