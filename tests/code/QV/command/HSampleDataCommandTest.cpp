// The command object "SampleData" as the set-up pages call it, one request
// per step in a scratch installation: every name in any letter case,
// unknown names, the administrator's posted form for every method, sample
// templates imported from files that Python's csv module wrote, a file with
// one bad row failing whole, and the templates removed again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CommandFixture.h"
#define QV_PYTHON_CSV_WRITER QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/write_schedule_csv.py"
#include "common/PythonCsvFile.h"
#include "objects/model/HCollection.h"

namespace {

class SampleDataCommands : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        std::filesystem::create_directories(scratch / "tx5/file/Quaden");
    }
    void WriteSample(const char* kind, const std::vector<std::vector<std::string>>& rows, const char* python = "utf-8")
    {
        ASSERT_TRUE(WritePythonCsvRows(rows, scratch / ("tx5/file/Quaden/" + std::string(kind)), python));
    }
    // The "Name" (or "Subject") of each template of the kind's list.
    std::string Templates(const char* child, const char* list, const char* name = "Name")
    {
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* sample = store.GetObject("Quaden")->GetObject("Sample");
            HObject* kind = sample ? sample->GetObject(child) : nullptr;
            HCollection* entries = kind ? InterfaceOf<HCollection>(kind->GetObject(list)) : nullptr;
            std::string text;
            for (HIterator* it = entries ? entries->GetIterator() : nullptr; it && it->HasNext();)
                text += std::string(it->GetNext()->GetProperty(name)->GetString()) + ";";
            return text;
        });
    }
    std::string Quaden(const char* name)
    {
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            return std::string(store.GetObject("Quaden")->GetProperty(name)->GetString());
        });
    }
};

TEST_F(SampleDataCommands, NamesInAnyCaseAndUnknownNames)
{
    ExpectEveryRowFound("SampleData");
    const std::map<std::string, std::string> before = StoreRows();
    // Each name reaches its handler: a guest is refused by every one of
    // them, an unknown name gives null.
    for (const char* method : {"convert", "SETUSERDATA", "importCalendar", "IMPORTMAIL", "importtodo",
                               "ImportPrivateMESSAGE", "importpublicmessage", "ImportUserMemo", "IMPORTWORKFLOW",
                               "delete", "DELETEALL"})
        EXPECT_EQ(Answer(kGuest, "SampleData", method), "code 10102") << method;
    for (const char* method : {"", "Converts", "Delete ", "Import", "SampleData"})
        EXPECT_EQ(Answer(kAdmin, "SampleData", method), "(null)") << method;
    EXPECT_EQ(Answer(kAdmin, "sampledata", "DeleteAll"), "(null)") << "the module name in any case";
    // Without a file the imports fail and change nothing.
    EXPECT_EQ(Answer(kAdmin, "SampleData", "ImportToDo", {{"fencoding", TextValue("")}}), "code 10302");
    // (This installation has no workflow store.)
    EXPECT_EQ(Answer(kAdmin, "SampleData", "ImportWorkFlow", {{"fencoding", TextValue("")}}), "code 501");
    EXPECT_EQ(Templates("ToDo", "ToDoItems"), "");
    const std::map<std::string, std::string> after = StoreRows();
    size_t changed = 0;
    for (const auto& [file, digest] : after)
        changed += before.count(file) && before.at(file) != digest;
    // DeleteAll leaves the sample state: the one change of the main store.
    EXPECT_LE(changed, 1U);
}

TEST_F(SampleDataCommands, EveryMethodIsTheAdministratorsPostedForm)
{
    WriteSample("ToDo", {{"Task", "3", "1", "memo", ""}});
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Convert", [] { Call("SampleData", "Convert", {{"OldName", TextValue("old")}}); }},
        {"SetUserData", [&] { Call("SampleData", "SetUserData", {{"LID", IntegerValue(1)}, {"Name", TextValue("N")}}); }},
        {"ImportToDo", [] { Call("SampleData", "ImportToDo", {{"fencoding", TextValue("")}}); }},
        {"ImportWorkFlow", [] { Call("SampleData", "ImportWorkFlow", {{"fencoding", TextValue("")}}); }},
        {"Delete", [] { Call("SampleData", "Delete", {{"Type", TextValue("ToDo")}}); }},
        {"DeleteAll", [] { Call("SampleData", "DeleteAll"); }},
    };
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        ExpectOnlyTheAdministratorsForm(call);
    }
    EXPECT_TRUE(std::filesystem::exists(scratch / "tx5/file/Quaden/ToDo")) << "a refused import removed its file";
}

TEST_F(SampleDataCommands, TemplatesAreImportedAndRemoved)
{
    for (const CsvFileEncoding& encoding : kCsvFileEncodings) {
        SCOPED_TRACE(CsvEncodingName(encoding));
        WriteSample("ToDo", {{"Name", "LimitDate"}, {"見積り①", "3", "1", "", ""}, {"Order", "NW1", "2"}},
                    encoding.python);
        EXPECT_EQ(Answer(kAdmin, "SampleData", "ImportToDo",
                         {{"fencoding", TextValue(encoding.encoding)}, {"ItemName", IntegerValue(1)}}),
                  "(null)");
        // The list keeps its templates sorted.
        EXPECT_EQ(Templates("ToDo", "ToDoItems"), "Order;見積り①;");
        EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/file/Quaden/ToDo"));
        EXPECT_EQ(Answer(kAdmin, "SampleData", "Delete", {{"Type", TextValue("todo")}}), "(null)");
        EXPECT_EQ(Templates("ToDo", "ToDoItems"), "");
    }
    // One bad row (a quote not doubled) fails the whole file with 20000,
    // and the request stores none of its rows.
    std::ofstream(scratch / "tx5/file/Quaden/UserMemo", std::ios::binary)
        << "Admin,,,,,memo 1\r\nAdmin,,,,,\"memo \"2\",\r\n";
    EXPECT_EQ(Answer(kAdmin, "SampleData", "ImportUserMemo", {{"fencoding", TextValue("")}}), "code 20000");
    EXPECT_EQ(Templates("UserMemo", "Memos", "Memo"), "");

    WriteSample("ToDo", {{"Task", "3"}});
    EXPECT_EQ(Answer(kAdmin, "SampleData", "ImportToDo", {{"fencoding", TextValue("")}}), "(null)");
    EXPECT_EQ(Templates("ToDo", "ToDoItems"), "Task;");
    EXPECT_EQ(Answer(kAdmin, "SampleData", "DeleteAll"), "(null)");
    EXPECT_EQ(Templates("ToDo", "ToDoItems"), "");
}

TEST_F(SampleDataCommands, TheOrganisationIsNamedOnlyInTheSampleState)
{
    const Parameters form = {{"LID", IntegerValue(static_cast<int32_t>(userIDs["taro"]))},
                             {"Name", TextValue("山田太郎")},
                             {"Mail", TextValue("t@example.com")},
                             {"Company", TextValue("山田商事")}};
    EXPECT_EQ(Answer(kAdmin, "SampleData", "SetUserData", form), "(null)");
    EXPECT_EQ(Quaden("Name"), "");
    ASSERT_EQ(As(kAdmin, [] { GetQVSystem()->GetObject("Quaden")->SetProperty("Disable", 1); }), 0);
    EXPECT_EQ(Answer(kAdmin, "SampleData", "SetUserData", form), "(null)");
    EXPECT_EQ(Quaden("Name"), "山田商事");
    EXPECT_EQ(ReadStore("quaden.odbx",
                        [&](HSQLiteDatabase& store) {
                            HObject* user = InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(userIDs["taro"]);
                            return std::string(user->GetProperty("Name")->GetString());
                        }),
              "山田太郎");
    // DeleteAll leaves the sample state.
    EXPECT_EQ(Answer(kAdmin, "SampleData", "DeleteAll"), "(null)");
    EXPECT_EQ(Quaden("Disable"), "");
}

} // namespace
