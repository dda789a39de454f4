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

#include "QV/command/HCommandBase.h"
#include "QV/program/ProgramEntry.h"
#include "QV/system/root/HQVScriptHost.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/link/LinkStore.h"
#include "QVObject/todo/HToDoRelation.h"
#include "QVObject/todo/ToDoStore.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"
#include "system/AdministrationFixture.h"

namespace {

using Parameters = std::map<std::string, HValue>;

class ToDoLinkCommands : public AdministrationFixture {
protected:
    // Each user's personal store with its root, as the first login makes it.
    void SetUp() override
    {
        AdministrationFixture::SetUp();
        RegisterStoredClasses();
        for (const auto& [account, id] : userIDs) {
            HSQLiteDatabase store;
            const std::string path = (scratch / ("tx5/data/personal/" + std::to_string(id) + ".odbx"));
            ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr));
            ASSERT_EQ(store.SetObject("Personal", store.CreateObject("Object")), 1);
            ASSERT_TRUE(store.Commit(1));
            ASSERT_TRUE(store.Close(nullptr));
        }
    }
    static std::string Call(const char* object, const char* method, const Parameters& parameters = {},
                            const std::vector<HValue>& arguments = {})
    {
        for (const auto& [name, value] : parameters)
            GetRequestArgs().Add(name.c_str())->GetValue() = value;
        HArgs args;
        for (const HValue& value : arguments)
            args.Add(value);
        const HValue* answer = GetQVSystem()->GetObject("Command")->GetObject(object)->Call(method, args);
        // "Object or null" answers the result value set to the null value.
        if (answer->GetTag() == HValue::kEmpty)
            return "(null)";
        return answer->GetObject() ? "(object)" : answer->GetString();
    }
    // One request as the actor: what read answers, or "code <n>".
    std::string InRequest(Actor actor, const std::function<std::string()>& read)
    {
        std::filesystem::remove(scratch / "notes");
        const int code = As(actor, [&] {
            // Page-language names are read through the program's script host.
            HQVScriptHost host;
            SetScriptHost(&host);
            Note(read());
            SetScriptHost(nullptr);
        });
        if (code != 0)
            return "code " + std::to_string(code);
        const std::string notes = Notes();
        return notes.empty() ? notes : notes.substr(0, notes.size() - 1);
    }
    std::string Answer(Actor actor, const char* object, const char* method, const Parameters& parameters = {},
                       const std::vector<HValue>& arguments = {})
    {
        return InRequest(actor, [&] { return Call(object, method, parameters, arguments); });
    }
    // The user's open to-dos as "name[limit]" lines.
    std::string OpenToDos(Actor actor)
    {
        return InRequest(actor, [] {
            std::string text;
            for (HIterator* walk = HToDoLogic::GetCurrent()->GetIterator(); walk->HasNext();) {
                HObject* todo = walk->GetNext();
                text += std::string(todo->GetProperty("Name")->GetString()) + "[" +
                        todo->GetProperty("LimitDate")->GetString() + "];";
            }
            return text;
        });
    }
};

HValue Date(int year, int month, int day)
{
    HValue value;
    value.SetDate(HDate{static_cast<int16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)});
    return value;
}

TEST_F(ToDoLinkCommands, ToDoEntriesAndTheirDueDates)
{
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
        if (std::string(c.answer) == "#")
            EXPECT_GT(std::atoi(answer.c_str()), 0) << c.method << ": " << answer;
        else
            EXPECT_EQ(answer, c.answer) << c.method;
    }
    EXPECT_EQ(OpenToDos(kUser), "leap[da.2024.2.29];no limit[];") << "dated to-dos come first";
    EXPECT_EQ(OpenToDos(kAdmin), "") << "another user's list";
    EXPECT_EQ(Answer(kGuest, "ToDo", "Entry", {{"Name", TextValue("x")}, {"NoLimit", IntegerValue(1)}}), "code 10102");
}

TEST_F(ToDoLinkCommands, TheCategoryListTakesTheTextsLines)
{
    EXPECT_EQ(Answer(kUser, "ToDo", "SetUserCategory", {{"Category", TextValue("A\r\nB\n\r\nC")}}), "(null)");
    EXPECT_EQ(InRequest(kUser,
                        [] {
                            std::string text;
                            HVector* categories = HToDoLogic::GetCategories();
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
    ASSERT_GT(std::atoi(category.c_str()), 0) << category;
    const HValue cid = IntegerValue(std::atoi(category.c_str()));
    EXPECT_EQ(Answer(kUser, "Link", "addcategory", {{"Name", TextValue("Work")}}), "code 15301");
    const std::string link =
        Answer(kUser, "Link", "AddLink", {{"CID", cid}, {"Name", TextValue("site")}, {"URL", TextValue("https://a.example/")}});
    ASSERT_GT(std::atoi(link.c_str()), 0) << link;
    EXPECT_EQ(Answer(kUser, "Link", "AddLink", {{"Name", TextValue("bad")}, {"URL", TextValue("javascript:alert(1)")}}),
              "code 14005");
    EXPECT_EQ(Answer(kUser, "Link", "DELETECATEGORY", {{"CID", cid}}), "code 15302");
    // Equal categories move nothing.
    EXPECT_EQ(Answer(kUser, "Link", "MoveLinks", {{"FCID", cid}, {"TCID", cid}, {"LID", IntegerValue(std::atoi(link.c_str()))}}),
              "(null)");
    EXPECT_EQ(Answer(kUser, "Link", "GetAppCategory", {}, {TextValue("")}), "(null)");
    EXPECT_EQ(Answer(kUser, "Link", "GetAppCategory"), "(null)");
    const auto count = [](auto* list) { return std::to_string(list->GetCount()); };
    EXPECT_EQ(InRequest(kUser, [&] { return count(HLinkLogic::GetLinks()) + count(HLinkLogic::GetCategories()); }), "11");
    EXPECT_EQ(InRequest(kAdmin, [&] { return count(HLinkLogic::GetLinks()) + count(HLinkLogic::GetCategories()); }), "00")
        << "another user's links";
    EXPECT_EQ(Answer(kGuest, "Link", "AddCategory", {{"Name", TextValue("x")}}), "code 10102");
    EXPECT_EQ(Answer(kUser, "Link", "DeleteLink", {{"LID", IntegerValue(std::atoi(link.c_str()))}}), "(null)");
    EXPECT_EQ(Answer(kUser, "Link", "DeleteCategory", {{"CID", cid}}), "(null)");
    EXPECT_EQ(InRequest(kUser, [&] { return count(HLinkLogic::GetLinks()) + count(HLinkLogic::GetCategories()); }), "00");
}

} // namespace
