// The database application's module rows, the object list and the walk over
// the request parameters of one name.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "QV/dbcommand/HDBCGIArgsIterator.h"
#include "QV/dbcommand/HDBCommand.h"
#include "QV/dbcommand/HDBCustomizeCommand.h"
#include "QV/dbcommand/HDBDatabaseCommand.h"
#include "QV/dbcommand/HDBFeedCommand.h"
#include "QV/dbcommand/HDBFieldCommand.h"
#include "QV/dbcommand/HDBFieldFormatCommand.h"
#include "QV/dbcommand/HDBFolderCommand.h"
#include "QV/dbcommand/HDBFormViewCommand.h"
#include "QV/dbcommand/HDBGraphCommand.h"
#include "QV/dbcommand/HDBLibraryLogCommand.h"
#include "QV/dbcommand/HDBMailRecordCommand.h"
#include "QV/dbcommand/HDBMyLinkCommand.h"
#include "QV/dbcommand/HDBNotificationCommand.h"
#include "QV/dbcommand/HDBOnlineDBCommand.h"
#include "QV/dbcommand/HDBQueryCommand.h"
#include "QV/dbcommand/HDBRecordCommand.h"
#include "QV/dbcommand/HDBRecordCommentCommand.h"
#include "QV/dbcommand/HDBRecordCopyCommand.h"
#include "QV/dbcommand/HDBRelationCommand.h"
#include "QV/dbcommand/HDBSortCommand.h"
#include "QV/dbcommand/HDBTaskCommand.h"
#include "QV/dbcommand/HDBTemplateCommand.h"
#include "QV/dbcommand/HDBTotalingCommand.h"
#include "QV/dbcommand/HDBViewCommand.h"
#include "QV/dbcommand/HDBWistarUserSyncCommand.h"
#include "QV/dbcommand/HDBCommandObjects.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/catalogue/DBObjectCreator.h"
#include "TXTools/process/HException.h"

namespace {

// An object for the request's list whose destructor adds one to a counter given by the test. The
// list's own count shows only that an entry has gone; this counter shows that the object was
// really destroyed.
struct Counted : HDBObjectCreator {
    explicit Counted(int& deletions) : m_deletions(deletions) {}
    ~Counted() override { ++m_deletions; }
    int& m_deletions;
};

// The look-up takes whole names. "DBX" and "Recordx" begin with the known areas "DB" and "Record"
// and still give null, as do the empty name and a null pointer.
TEST(HDBCommandObjectsTest, UnknownAreaNamesGiveNoObject)
{
    HDBCommandObjects objects;
    for (const char* name : {"", "Nothing", "DBX", "Recordx", "Calendar"})
        EXPECT_EQ(objects.GetObject(name), nullptr) << name;
    EXPECT_EQ(objects.GetObject(nullptr), nullptr);
}

// Every area a page names, in any letter case, is its one command object,
// kept for the life of the table.
TEST(HDBCommandObjectsTest, EveryAreaNameInAnyCaseGivesItsCommandObject)
{
    HDBCommandObjects objects;
    // One row per area: the name a page uses and the exact class expected behind it. A new area
    // needs a row here, or neither its type nor its letter cases are checked.
    const struct {
        const char* name;
        // type_index wraps a type_info so that it can be stored in a table and compared by value,
        // which a type_info itself does not allow.
        std::type_index type;
    } areas[] = {
        {"DB", typeid(HDBCommand)},
        {"LibraryLog", typeid(HDBLibraryLogCommand)},
        {"DBFolder", typeid(HDBFolderCommand)},
        {"Database", typeid(HDBDatabaseCommand)},
        {"Field", typeid(HDBFieldCommand)},
        {"Query", typeid(HDBQueryCommand)},
        {"View", typeid(HDBViewCommand)},
        {"Record", typeid(HDBRecordCommand)},
        {"Relation", typeid(HDBRelationCommand)},
        {"Totaling", typeid(HDBTotalingCommand)},
        {"Graph", typeid(HDBGraphCommand)},
        {"Customize", typeid(HDBCustomizeCommand)},
        {"DBNotification", typeid(HDBNotificationCommand)},
        {"MyLink", typeid(HDBMyLinkCommand)},
        {"FormView", typeid(HDBFormViewCommand)},
        {"Template", typeid(HDBTemplateCommand)},
        {"MailRecord", typeid(HDBMailRecordCommand)},
        {"RecordCopy", typeid(HDBRecordCopyCommand)},
        {"Feed", typeid(HDBFeedCommand)},
        {"RecordComment", typeid(HDBRecordCommentCommand)},
        {"FieldFormat", typeid(HDBFieldFormatCommand)},
        {"Task", typeid(HDBTaskCommand)},
        {"OnlineDB", typeid(HDBOnlineDBCommand)},
        {"Sort", typeid(HDBSortCommand)},
        {"WistarUserSync", typeid(HDBWistarUserSyncCommand)},
    };
    // Collects the address found for each row, so that two names sharing one object show up at the
    // end as a set smaller than the table.
    std::set<HObject*> distinct;
    for (const auto& area : areas) {
        std::string lower(area.name), upper(area.name), mixed(area.name);
        for (std::size_t at = 0; at < lower.size(); ++at) {
            // The cast to unsigned char comes first because tolower and toupper are undefined for
            // negative values other than EOF, and plain char may be signed.
            lower[at] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[at])));
            upper[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[at])));
            // Even positions are upper case and odd ones lower, so "Record" becomes "ReCoRd". It
            // reads the two letters converted just above, so it has to come after them.
            mixed[at] = at % 2 ? lower[at] : upper[at];
        }
        HObject* object = objects.GetObject(area.name);
        // Stops the test here on null, since typeid of a dereferenced null pointer in the next
        // step would throw instead of naming the area.
        ASSERT_NE(object, nullptr) << area.name;
        // typeid of the dereferenced pointer gives the class the object was created as, so a base
        // class or a subclass of the expected one does not pass.
        EXPECT_EQ(std::type_index(typeid(*object)), area.type) << area.name;
        // Compares addresses and not types: each spelling must reach the very object made for the
        // first look-up, not a second one of the same class.
        for (const std::string& spelling : {lower, upper, mixed})
            EXPECT_EQ(objects.GetObject(spelling.c_str()), object) << spelling;
        distinct.insert(object);
    }
    EXPECT_EQ(distinct.size(), std::size(areas));
}

// Follows two listed objects and one unlisted object through the list, checking after each
// deletion both the destructor counter and the list's length.
TEST(HDBObjectCreatorTest, ObjectsStayListedUntilDeletedByTheirOwnerOrTheList)
{
    int deletions = 0;
    // The list belongs to the request and may already hold entries, so the checks compare with
    // this starting length and not with zero.
    const std::size_t before = CountRequestObjects();
    // The unique_ptr passes ownership to the list. The raw pointer that comes back serves only to
    // name the object for the later deletion.
    Counted* first = RecordRequestObject(std::make_unique<Counted>(deletions));
    RecordRequestObject(std::make_unique<Counted>(deletions));
    EXPECT_EQ(CountRequestObjects(), before + 2);
    DeleteRequestObject(first);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(CountRequestObjects(), before + 1);
    // An object the list does not hold is left alone.
    Counted outside(deletions);
    // This object lives on the stack, so it must not be deleted through the list. The counter
    // staying at 1 shows that its destructor did not run.
    DeleteRequestObject(&outside);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(CountRequestObjects(), before + 1);
}

TEST(HDBCGIArgsIteratorTest, WalksEveryParameterOfTheNameInRequestOrder)
{
    HCGIArgs args;
    // Three spellings of one name with another name between them. The values 1, 2, 3 follow the
    // order of adding, so the result shows the letter case ignored, "Other" skipped and the order
    // kept.
    args.Add("Check")->GetValue().SetString("1");
    args.Add("Other")->GetValue().SetString("x");
    args.Add("CHECK")->GetValue().SetString("2");
    args.Add("check")->GetValue().SetString("3");
    HDBCGIArgsIterator iterator(args, "check");
    std::vector<std::string> seen;
    while (iterator.HasNext())
        seen.emplace_back(iterator.GetNext()->GetString());
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
    // Past the end GetNext throws and does not return null, so a caller has to ask HasNext before
    // each step.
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
    // These parameters are shared by the whole process, so the test removes "Id" again at its end,
    // after the iterator over them is deleted. Otherwise later tests would find it.
    GetRequestArgs().Add("Id")->GetValue().SetInt(7);
    const std::size_t before = CountRequestObjects();
    HDBCGIArgsIterator* iterator = MakeRequestArgsIterator("id");
    // One more entry shows that the iterator was put into the request's list, which is why it is
    // released with DeleteRequestObject and not with delete.
    EXPECT_EQ(CountRequestObjects(), before + 1);
    ASSERT_TRUE(iterator->HasNext());
    EXPECT_EQ(iterator->GetNext()->GetInt(), 7);
    DeleteRequestObject(iterator);
    GetRequestArgs().Remove("Id");
}

} // namespace
