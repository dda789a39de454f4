// The command objects "ToDo" and "Link" as a page calls them, one request
// per step in a scratch installation: every name in any letter case, the
// entry form's due date, the category list's lines, the link categories
// and their links, and nothing for a guest.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "QVObject/link/LinkStore.h"
#include "QVObject/todo/HToDoRelation.h"
#include "QVObject/todo/ToDoStore.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"

namespace {

// Sends commands as the user, the administrator or a guest and compares the text that comes back:
// an id, "(null)" or "code" with a number. What a command stored is read back in a request of its
// own through HToDoLogic and HLinkLogic, because "(null)" alone does not tell whether something
// changed. Ids from one answer become parameters of the next, so the steps inside a test depend on
// their order. The last test also compares store rows from before and after another user's calls.
class ToDoLinkCommands : public CommandFixture {
protected:
    // The user's open to-dos as "name[limit]" lines.
    std::string OpenToDos(Actor actor)
    {
        // HToDoLogic::GetCurrent() takes no user: whose list is walked depends on the actor of the
        // request. The lambda returns a string, so no object of the request is used after it.
        return InRequest(actor, [] {
            std::string text;
            // The loop has no step of its own, as GetNext() moves the walk on. The list's order is
            // kept in the text, and a test relies on it.
            for (HIterator* walk = HToDoLogic::GetCurrent()->GetIterator(); walk->HasNext();) {
                HObject* todo = walk->GetNext();
                // A to-do without a limit leaves the brackets empty, as in "no limit[];", and a
                // dated one gives "leap[da.2024.2.29];".
                text += std::string(todo->GetProperty("Name")->GetString()) + "[" +
                        todo->GetProperty("LimitDate")->GetString() + "];";
            }
            return text;
        });
    }
};

HValue Date(int year, int month, int day)
{
    // The date is not checked here, so a test can pass 30 February on to the command. The casts
    // are needed because braces refuse a narrowing conversion.
    HValue value;
    value.SetDate(HDate{static_cast<int16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)});
    return value;
}

TEST_F(ToDoLinkCommands, ToDoNamesInAnyCaseAndUnknownNames)
{
    ExpectEveryNameInAnyCase("ToDo", {{"Entry", 0}, {"Modify", 0}, {"Finish", 0}, {"CancelFinished", 0}, {"Delete", 0},
                                      {"SetUserCategory", 0}, {"Draft", 0}, {"DeleteHistoryAll", 0}, {"IDDraft", 0},
                                      {"ConvertToDoHistory", 0}});
}

TEST_F(ToDoLinkCommands, LinkNamesInAnyCaseAndTooFewArguments)
{
    // GetAppCategory is the one entry with a 1. LinkCategoriesAndTheirLinks calls it with one
    // positional argument and also without any, while the other commands there take named
    // parameters.
    ExpectEveryNameInAnyCase("Link", {{"AddLink", 0}, {"ModifyLink", 0}, {"DeleteLink", 0}, {"Draft", 0}, {"MoveLinks", 0},
                                      {"AddCategory", 0}, {"ModifyCategory", 0}, {"DeleteCategory", 0},
                                      {"DeleteAll", 0}, {"GetAppCategory", 1}});
}

TEST_F(ToDoLinkCommands, ToDoEntriesAndTheirDueDates)
{
    // The rows run in order in one installation. Only the first two store a to-do: 2024 is a leap
    // year, so 29 February passes, while 30 February and a missing date both answer 10401. The
    // unknown name "Entries" answers "(null)" and no error, so it takes the list after the loop to
    // show that nothing was stored.
    const struct {
        const char* method;
        Parameters parameters;
        const char* answer;  // "#": an id above 0
    } cases[] = {
        {"Entry", {{"Name", TextValue("no limit")}, {"NoLimit", IntegerValue(1)}}, "#"},
        {"entry", {{"Name", TextValue("leap")}, {"LimitDate", Date(2024, 2, 29)}}, "#"},
        {"ENTRY", {{"Name", TextValue("no such day")}, {"LimitDate", Date(2024, 2, 30)}}, "code 10401"},
        {"Entry", {{"Name", TextValue("no date")}}, "code 10401"},
        {"Modify", {{"dTID", IntegerValue(999999)}, {"NoLimit", IntegerValue(1)}}, "code 501"},
        {"Entries", {{"Name", TextValue("misspelt")}, {"NoLimit", IntegerValue(1)}}, "(null)"},
    };
    for (const auto& c : cases) {
        const std::string answer = Answer(kUser, "ToDo", c.method, c.parameters);
        // atoi gives 0 for text that does not begin with a number, so "code 10401" or "(null)"
        // fails this check as well.
        if (std::string(c.answer) == "#")
            EXPECT_GT(std::atoi(answer.c_str()), 0) << c.method << ": " << answer;
        else
            EXPECT_EQ(answer, c.answer) << c.method;
    }
    // "no limit" was entered first and still comes second. The names of the four other rows must
    // be missing.
    EXPECT_EQ(OpenToDos(kUser), "leap[da.2024.2.29];no limit[];") << "dated to-dos come first";
    EXPECT_EQ(OpenToDos(kAdmin), "") << "another user's list";
    // The same kind of parameters was accepted from the user in the first row, so the refusal
    // comes from the actor.
    EXPECT_EQ(Answer(kGuest, "ToDo", "Entry", {{"Name", TextValue("x")}, {"NoLimit", IntegerValue(1)}}), "code 10102");
}

TEST_F(ToDoLinkCommands, TheCategoryListTakesTheTextsLines)
{
    // The text mixes both line endings and has an empty line between B and C, which must not
    // become a category.
    EXPECT_EQ(Answer(kUser, "ToDo", "SetUserCategory", {{"Category", TextValue("A\r\nB\n\r\nC")}}), "(null)");
    EXPECT_EQ(InRequest(kUser,
                        [] {
                            std::string text;
                            HVector* categories = HToDoLogic::GetCategories();
                            // Walking by index also checks that the categories keep the order of
                            // the lines.
                            for (int32_t i = 0; i < categories->GetCount(); ++i)
                                text += std::string(categories->GetAt(i)->GetString()) + ";";
                            return text;
                        }),
              "A;B;C;");
    EXPECT_EQ(Answer(kGuest, "ToDo", "SetUserCategory", {{"Category", TextValue("A")}}), "code 10102");
}

TEST_F(ToDoLinkCommands, LinkCategoriesAndTheirLinks)
{
    const std::string category = Answer(kUser, "Link", "AddCategory", {{"Name", TextValue("Work")}});
    // An ASSERT, since every later step needs a real category id.
    ASSERT_GT(std::atoi(category.c_str()), 0) << category;
    const HValue cid = IntegerValue(std::atoi(category.c_str()));
    // The name is already taken by the user's own first category. The lower-case method name
    // reaches the same command.
    EXPECT_EQ(Answer(kUser, "Link", "addcategory", {{"Name", TextValue("Work")}}), "code 15301");
    const std::string link =
        Answer(kUser, "Link", "AddLink", {{"CID", cid}, {"Name", TextValue("site")}, {"URL", TextValue("https://a.example/")}});
    ASSERT_GT(std::atoi(link.c_str()), 0) << link;
    EXPECT_EQ(Answer(kUser, "Link", "AddLink", {{"Name", TextValue("bad")}, {"URL", TextValue("javascript:alert(1)")}}),
              "code 14005");
    // The category still holds the link, so it can't be deleted. The same call succeeds at the
    // end, once the link is gone.
    EXPECT_EQ(Answer(kUser, "Link", "DELETECATEGORY", {{"CID", cid}}), "code 15302");
    // Equal categories move nothing.
    EXPECT_EQ(Answer(kUser, "Link", "MoveLinks", {{"FCID", cid}, {"TCID", cid}, {"LID", IntegerValue(std::atoi(link.c_str()))}}),
              "(null)");
    EXPECT_EQ(Answer(kUser, "Link", "GetAppCategory", {}, {TextValue("")}), "(null)");
    EXPECT_EQ(Answer(kUser, "Link", "GetAppCategory"), "(null)");
    // auto* lets one lambda count both lists, whatever their types are.
    const auto count = [](auto* list) { return std::to_string(list->GetCount()); };
    // Links first, then categories, as joined digits: "11" is one of each. The link with the
    // refused URL is therefore not stored.
    EXPECT_EQ(InRequest(kUser, [&] { return count(HLinkLogic::GetLinks()) + count(HLinkLogic::GetCategories()); }), "11");
    EXPECT_EQ(InRequest(kAdmin, [&] { return count(HLinkLogic::GetLinks()) + count(HLinkLogic::GetCategories()); }), "00")
        << "another user's links";
    EXPECT_EQ(Answer(kGuest, "Link", "AddCategory", {{"Name", TextValue("x")}}), "code 10102");
    // The link has to go before its category, or the next call would answer 15302 again.
    EXPECT_EQ(Answer(kUser, "Link", "DeleteLink", {{"LID", IntegerValue(std::atoi(link.c_str()))}}), "(null)");
    EXPECT_EQ(Answer(kUser, "Link", "DeleteCategory", {{"CID", cid}}), "(null)");
    EXPECT_EQ(InRequest(kUser, [&] { return count(HLinkLogic::GetLinks()) + count(HLinkLogic::GetCategories()); }), "00");
}

} // namespace

namespace {

// To-do items and links are their owner's: another user (here the
// administrator, who has no right to them either) naming taro's ids finds
// none of them, a guest is refused, and neither changes a store.
TEST_F(ToDoLinkCommands, AnotherUsersItemsAndLinksAreNotReached)
{
    const std::string todo = Answer(kUser, "ToDo", "Entry", {{"Name", TextValue("mine")}, {"NoLimit", IntegerValue(1)}});
    ASSERT_GT(std::atoi(todo.c_str()), 0) << todo;
    const std::string category = Answer(kUser, "Link", "AddCategory", {{"Name", TextValue("Work")}});
    ASSERT_GT(std::atoi(category.c_str()), 0) << category;
    const HValue cid = IntegerValue(std::atoi(category.c_str()));
    const std::string link = Answer(kUser, "Link", "AddLink",
                                    {{"CID", cid}, {"Name", TextValue("site")}, {"URL", TextValue("https://a.example/")}});
    ASSERT_GT(std::atoi(link.c_str()), 0) << link;
    const HValue tid = IntegerValue(std::atoi(todo.c_str()));
    const HValue lid = IntegerValue(std::atoi(link.c_str()));
    // Finish, Delete and DeleteLink answer "(null)" for an id that isn't the caller's, just as
    // DeleteLink does after a real deletion. The answers alone therefore prove little, and the
    // lists and store rows are compared afterwards.
    const struct {
        const char* object;
        const char* method;
        Parameters parameters;
        const char* other;  // the answer to the other user
    } cases[] = {
        {"ToDo", "Modify", {{"dTID", tid}, {"Name", TextValue("x")}, {"NoLimit", IntegerValue(1)}}, "code 501"},
        {"ToDo", "Finish", {{"ID", tid}}, "(null)"},
        {"ToDo", "CancelFinished", {{"ID", tid}}, "code 501"},
        {"ToDo", "Delete", {{"ID", tid}}, "(null)"},
        {"Link", "ModifyLink", {{"LID", lid}, {"OLDCID", cid}, {"NEWCID", cid}, {"Name", TextValue("x")}}, "code 15303"},
        {"Link", "DeleteLink", {{"LID", lid}}, "(null)"},
        {"Link", "MoveLinks", {{"LID", lid}, {"FCID", cid}, {"TCID", IntegerValue(0)}}, "code 15303"},
        {"Link", "ModifyCategory", {{"CID", cid}, {"Name", TextValue("x")}}, "code 15304"},
        {"Link", "DeleteCategory", {{"CID", cid}}, "code 15304"},
    };
    // Taken after the setup and before the first foreign call, so the setup's own writes do not
    // count as changes.
    const auto before = StoreRows();
    std::string answers, expected;
    for (const auto& c : cases) {
        answers += std::string(c.object) + "." + c.method + ": " + Answer(kAdmin, c.object, c.method, c.parameters) +
                   ", " + Answer(kGuest, c.object, c.method, c.parameters) + "\n";
        expected += std::string(c.object) + "." + c.method + ": " + c.other + ", code 10102\n";
    }
    EXPECT_EQ(answers, expected);
    // The other user's own lists were made on the way; taro's are untouched.
    const auto taros = [&] {
        return OpenToDos(kUser) + "|" + InRequest(kUser, [] {
                   return std::to_string(HLinkLogic::GetLinks()->GetCount()) +
                          std::to_string(HLinkLogic::GetCategories()->GetCount());
               });
    };
    // The to-do is still called "mine" and not the "x" that Modify sent, and one link and one
    // category remain.
    EXPECT_EQ(taros(), "mine[];|11");
    const auto after = StoreRows();
    const std::string taroStore = "personal/" + std::to_string(userIDs["taro"]) + ".odbx";
    // Only files with taro's id in their path are compared, because the administrator's calls may
    // write to the administrator's own.
    for (const auto& [file, rows] : before)
        if (file.find(taroStore) != std::string::npos) {
            // at() throws if the file is no longer there, which fails the test too.
            EXPECT_EQ(after.at(file), rows) << file;
        }
}

} // namespace
