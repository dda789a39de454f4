// Exports as the "DB" command prepares them: the columns of a CSV export,
// chosen in request parameters, counted, saved under the user's draft key
// and marked again from the saved list, and the size of a database export.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "QV/dbcommand/HDBCommand.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/records/DBDraftFile.h"
#include "objects/model/HReferenceMap.h"
#include "objects/model/HVector.h"
#include "script/ScriptVariables.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "TXTools/process/HException.h"
#include "command/CommandTestSupport.h"
#include "db/DBTestSupport.h"

namespace {

// A value list as pages and views keep them.
class Values : public HObject, public HVector {
public:
    explicit Values(std::vector<HValue> values) : m_values(std::move(values)) {}
    // HVector is the second base, so its part of the object need not start at the object's own
    // address. The cast to HVector* must come before the pointer becomes void*, or a caller
    // casting it back would use the wrong address. Any other kind gets nullptr.
    void* GetInterface(int kind) override { return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : nullptr; }
    int32_t GetCount() override { return static_cast<int32_t>(m_values.size()); }
    // A negative index turns into a huge size_t, so at() throws for it just as it does past the
    // end. The pointer refers to the stored element and lives as long as the list does.
    const HValue* GetAt(int32_t at) override { return &m_values.at(static_cast<size_t>(at)); }
    HVectorIterator* GetIterator() override { return nullptr; }

private:
    std::vector<HValue> m_values;
};

// A view the page holds as "vw": its type, its columns and record
// information, and its date, category and form view settings.
class PageView : public HObject {
public:
    PageView(int32_t type, std::vector<HValue> fids, std::vector<HValue> ris) : m_fids(std::move(fids)), m_ris(std::move(ris))
    {
        properties["Type"] = HValue().SetInt(type);
    }
    // An unset name gives the shared null value, never nullptr, so callers can read the result
    // directly. Pointers into the map stay valid when a test adds further properties.
    const HValue* GetProperty(const char* name) override
    {
        auto found = properties.find(name);
        return found == properties.end() ? &HValue::GetNullValue() : &found->second;
    }
    HObject* GetObject(const char* name) override
    {
        if (std::string(name) == "FIDs")
            return withFIDs ? &m_fids : nullptr;
        return std::string(name) == "RIs" ? &m_ris : nullptr;
    }
    std::map<std::string, HValue> properties;
    // When false, "FIDs" is no list at all rather than an empty one. The two lead to different
    // first choices: no list marks every field, an empty list marks none.
    bool withFIDs = true;

private:
    Values m_fids;
    Values m_ris;
};

class HDBCommandExportFieldTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        DBOneDatabaseTest::SetUp();
        // Draft files below the scratch folder.
        system.fileDirectory = scratch.Path();
        As(owner);
        Entry(Grant(database, 0, "EditAccess"), owner, 15);
        first = NewField("String");
        second_ = NewField("Number");
        third = NewField("Date");
    }
    // Folds three outcomes into one comparable text: "(null)" for an empty answer, "code N" for a
    // server exception, otherwise the answer as a string. Exceptions of other types pass through
    // and fail the test.
    std::string Call(const char* method, const std::vector<HValue>& arguments)
    {
        CommandArgs args(arguments);
        try {
            const HValue* answer = command.Call(method, args);
            return answer->GetTag() == HValue::kEmpty ? "(null)" : answer->GetString();
        } catch (const HServerException& error) {
            return "code " + std::to_string(error.GetCode());
        }
    }
    // Starts a fresh request: everything added before is dropped, FSID included, so a test must
    // add its key after calling this. DID is put back each time, and a chosen column is a
    // parameter of that name with the value 1.
    void Choose(const std::vector<std::string>& names)
    {
        GetRequestArgs().DeleteAll();
        request.Add("DID", IntegerValue(static_cast<int32_t>(did)));
        for (const std::string& name : names)
            request.Add(name.c_str(), IntegerValue(1));
    }
    std::string Id(HObject* field) const { return std::to_string(field->GetID()); }
    HValue Object(HObject* object) const { return HValue().SetObject(object); }
    // Reads the draft file directly instead of asking the command, so saving is checked apart from
    // GetExportField. "(none)" tells a failed read from a file that is merely empty.
    std::string Saved(const std::string& key)
    {
        std::string bytes;
        return ReadDraftFile(HDBDraftKey(key.c_str()), bytes, 1 << 20) ? bytes : "(none)";
    }

    RequestParameters request;
    HDBCommand command;
    HDBField* first = nullptr;
    // The underscore keeps this field apart from second, the other user that tests pass to As.
    HDBField* second_ = nullptr;
    HDBField* third = nullptr;
};

TEST_F(HDBCommandExportFieldTest, ChosenColumnsAreCountedSavedAndMarkedAgain)
{
    // Six names give a count of 5: two fields and three kinds of record information, with
    // "Unknown" ignored. They are deliberately not in the order in which they are saved.
    Choose({Id(third), Id(first), "MTime", "RNumber", "Comment", "Unknown"});
    EXPECT_EQ(Call("ExportFieldCount", {Object(FieldList())}), "5");
    EXPECT_EQ(Call("ExportFieldCount", {IntegerValue(1)}), "(null)");

    const std::string key = HDBDraftKey(nullptr).GetText().GetText();
    request.Add("FSID", TextValue(key.c_str()));
    EXPECT_EQ(Call("SetExportField", {Object(inner), Object(FieldList())}), "(null)");
    // Fields in list order, then the record information in its order.
    EXPECT_EQ(Saved(key), Id(first) + "\n" + Id(third) + "\nRNumber\nMTime\nComment\n");

    // The marks are wiped first, so the count of 5 below can only come from the saved list. The
    // key goes in as an argument here, not as FSID.
    Choose({});
    EXPECT_EQ(Call("GetExportField", {TextValue(key.c_str())}), "(null)");
    EXPECT_EQ(Call("ExportFieldCount", {Object(FieldList())}), "5");
    EXPECT_EQ(GetRequestArgs().GetValue(Id(second_).c_str()).IsEmpty(), true);
    EXPECT_EQ(GetRequestArgs().GetValue("MTime").GetInt(), 1);
}

TEST_F(HDBCommandExportFieldTest, CommentsOnlyForWhoMayReadThemAndKeysOnlyTheUsersOwn)
{
    const std::string key = HDBDraftKey(nullptr).GetText().GetText();
    // The user must change before the next key is made, since a new key belongs to whoever is
    // current at that moment.
    As(second);
    const std::string his = HDBDraftKey(nullptr).GetText().GetText();
    Choose({Id(first), "Comment"});
    request.Add("FSID", TextValue(his.c_str()));
    EXPECT_EQ(Call("SetExportField", {Object(inner), Object(FieldList())}), "(null)");
    // Not the administrator, and the database's comments are off.
    EXPECT_EQ(Saved(his), Id(first) + "\n");

    // The owner's key is not his: nothing is written under it, nothing read.
    Choose({Id(first)});
    request.Add("FSID", TextValue(key.c_str()));
    EXPECT_EQ(Call("SetExportField", {Object(inner), Object(FieldList())}), "code 101");
    // Back to the owner before looking, so that the key is read by the user it belongs to.
    As(owner);
    EXPECT_EQ(Saved(key), "(none)");
    // Invalid keys and arguments that are no objects do nothing.
    Choose({Id(first)});
    request.Add("FSID", TextValue("../x"));
    EXPECT_EQ(Call("SetExportField", {Object(inner), Object(FieldList())}), "(null)");
    EXPECT_EQ(Call("SetExportField", {IntegerValue(1), Object(FieldList())}), "(null)");
    EXPECT_EQ(Call("SetExportField", {Object(inner)}), "(null)");
    EXPECT_EQ(Call("GetExportField", {TextValue("")}), "(null)");
}

TEST_F(HDBCommandExportFieldTest, TheSizeOfAnExport)
{
    HDBField* files = NewField("File");
    const std::filesystem::path folder = std::filesystem::path(scratch.Path()) / "DB" / std::to_string(did);
    const auto write = [](const std::filesystem::path& path, size_t size) {
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary and closes at the end of this statement, so the full size is
        // on disk before anything measures it.
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    };
    write(folder / std::to_string(files->GetID()) / "1-2", 10);
    write(folder / std::to_string(first->GetID()) / "1-3", 5000); // no File field
    write(folder / "Comment" / "5", 2000);
    // A folder among the comment files must neither add to the size nor make the call fail.
    std::filesystem::create_directories(folder / "Comment" / "sub");
    HBasicString<> storePath;
    std::error_code error;
    // The error_code overload does not throw when the file is absent. Its return value is
    // meaningless then, so the sum below uses 0 instead.
    const auto store = std::filesystem::file_size(GetDatabaseFilePath(storePath, did), error);
    // Bytes are added up before the one division. With a store of 1100 bytes, 3110 / 1024 gives 3,
    // while rounding each part down first would give 0 + 1 + 1 = 2. The 5000 bytes under the
    // String field are left out.
    const int64_t expected = (10 + 2000 + (error ? 0 : static_cast<int64_t>(store))) / 1024;
    const HValue id = IntegerValue(static_cast<int32_t>(did));
    EXPECT_EQ(Call("GetTotalAppSizeKB", {id}), std::to_string(expected));
    // Exactly 1024 KB more, so the result grows by 1024 whatever remainder the earlier sum had.
    write(folder / "Comment" / "6", 1024 * 1024);
    EXPECT_EQ(Call("GetTotalAppSizeKB", {id}), std::to_string(expected + 1024));

    // Only the database's readers see its sizes.
    Grant(inner, 0);
    // A signed-in user without access and no user at all get different codes, 10103 and 10102.
    As(second);
    EXPECT_EQ(Call("GetTotalAppSizeKB", {id}), "code 10103");
    As(nullptr);
    EXPECT_EQ(Call("GetTotalAppSizeKB", {id}), "code 10102");
    As(owner);
    EXPECT_EQ(Call("GetTotalAppSizeKB", {id}), std::to_string(expected + 1024));
    // A database without fields has nothing to report.
    HDBDatabase* empty = NewDatabase("Empty");
    EXPECT_EQ(Call("GetTotalAppSizeKB", {IntegerValue(static_cast<int32_t>(empty->GetID()))}), "(null)");
}

TEST_F(HDBCommandExportFieldTest, AddingAndRemovingColumns)
{
    Choose({});
    request.Add("Add", IntegerValue(1));
    request.Add("AID", IntegerValue(static_cast<int32_t>(first->GetID())));
    request.Add("AID", TextValue("CTime"));
    request.Add("AID", TextValue("Bogus"));
    request.Add("AID", TextValue("ctime"));
    EXPECT_EQ(Call("UpdateExportField", {}), "(null)");
    // Four AID values leave two columns: "Bogus" is no column, and "ctime" adds nothing beside
    // "CTime".
    EXPECT_EQ(Call("ExportFieldCount", {Object(FieldList())}), "2");
    EXPECT_TRUE(GetRequestArgs().GetValue("Bogus").IsEmpty());
    // The AID values are still in the request. Without this removal the next call would see both
    // "Add" and "Remove".
    GetRequestArgs().Remove("Add");
    request.Add("Remove", IntegerValue(1));
    request.Add("RID", TextValue("CTime"));
    EXPECT_EQ(Call("UpdateExportField", {}), "(null)");
    EXPECT_EQ(Call("ExportFieldCount", {Object(FieldList())}), "1");
}

TEST_F(HDBCommandExportFieldTest, TheFirstChoiceComesFromThePagesView)
{
    const auto id = [](HObject* field) { return HValue().SetInt(static_cast<int32_t>(field->GetID())); };
    // A date view: its columns, its record information and its date column.
    PageView dates(2, {id(first)}, {TextValue("Creater"), TextValue("MTime")});
    // The date column is not in the view's own lists, yet it is expected among the choices. The
    // view's "Creater" is expected back as the parameter "Creator".
    dates.properties["DateFID"] = TextValue("CTime");
    // A category view names its category by field id only.
    PageView categories(3, {}, {});
    categories.properties["CategoryFID"] = id(third);
    PageView named(3, {}, {});
    named.properties["CategoryFID"] = TextValue("CTime");
    // A view without columns of its own.
    PageView bare(0, {}, {});
    bare.withFIDs = false;
    // A view of another type shows its form view's fields.
    HDBFormView* form = GetOrCreateFormViews(inner)->NewFormView();
    // The calendar view's own lists are empty, so the second field and RNumber can only reach the
    // result through the form view named by FVID.
    GetFIDList(form)->Add(id(second_));
    form->SetProperty("RNumber", 1);
    PageView calendar(5, {}, {});
    calendar.properties["FVID"] = HValue().SetInt(static_cast<int32_t>(form->GetID()));
    const struct {
        PageView* view;
        std::vector<std::string> chosen;
    } cases[] = {
        {&dates, {Id(first), "Creator", "MTime", "CTime"}},
        {&categories, {Id(third)}},
        {&named, {}},
        {&bare, {Id(first), Id(second_), Id(third)}},
        {&calendar, {Id(second_), "RNumber"}},
        {nullptr, {Id(first), Id(second_), Id(third)}},
    };
    *GetReferenceMap().GetCell("in") = inner;
    // The views are locals of this test, so the "vw" cell is set to null before they go out of
    // scope.
    for (const auto& c : cases) {
        *GetReferenceMap().GetCell("vw") = c.view;
        // Clears the marks left by the previous case, which would otherwise count as chosen in
        // this one.
        Choose({});
        EXPECT_EQ(Call("UpdateExportField", {}), "(null)");
        std::vector<std::string> chosen;
        for (const std::string& name : {Id(first), Id(second_), Id(third), std::string("RNumber"),
                                        std::string("Creator"), std::string("MTime"), std::string("CTime")}) {
            if (GetRequestArgs().GetValue(name.c_str()).GetInt() == 1)
                chosen.push_back(name);
        }
        // Both lists are sorted because vectors compare element by element, and field ids as text
        // need not follow the order in which they were probed.
        std::sort(chosen.begin(), chosen.end());
        std::vector<std::string> expected = c.chosen;
        std::sort(expected.begin(), expected.end());
        // On failure this prints the view's type, or -1 for the case without a view.
        EXPECT_EQ(chosen, expected) << (c.view ? c.view->GetProperty("Type")->GetInt() : -1);
    }
    // A form already shown ("Draft") keeps its state.
    Choose({});
    // The last case left "vw" null, which marked all three fields. With "Draft" present the same
    // call marks none, so the count is 0.
    request.Add("Draft", IntegerValue(1));
    EXPECT_EQ(Call("UpdateExportField", {}), "(null)");
    EXPECT_EQ(Call("ExportFieldCount", {Object(FieldList())}), "0");
    *GetReferenceMap().GetCell("in") = nullptr;
    *GetReferenceMap().GetCell("vw") = nullptr;
}

} // namespace
