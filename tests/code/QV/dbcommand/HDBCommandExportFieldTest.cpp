// The columns of a CSV export as the "DB" command keeps them: chosen in
// request parameters, counted, saved under the user's draft key and marked
// again from the saved list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QV/dbcommand/HDBCommand.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/records/DBDraftFile.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "TXTools/process/HException.h"
#include "command/CommandTestSupport.h"
#include "db/DBTestSupport.h"

namespace {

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
    void Choose(const std::vector<std::string>& names)
    {
        GetRequestArgs().DeleteAll();
        request.Add("DID", IntegerValue(static_cast<int32_t>(did)));
        for (const std::string& name : names)
            request.Add(name.c_str(), IntegerValue(1));
    }
    std::string Id(HObject* field) const { return std::to_string(field->GetID()); }
    HValue Object(HObject* object) const { return HValue().SetObject(object); }
    std::string Saved(const std::string& key)
    {
        std::string bytes;
        return ReadDraftFile(HDBDraftKey(key.c_str()), bytes, 1 << 20) ? bytes : "(none)";
    }

    RequestParameters request;
    HDBCommand command;
    HDBField* first = nullptr;
    HDBField* second_ = nullptr;
    HDBField* third = nullptr;
};

TEST_F(HDBCommandExportFieldTest, ChosenColumnsAreCountedSavedAndMarkedAgain)
{
    Choose({Id(third), Id(first), "MTime", "RNumber", "Comment", "Unknown"});
    EXPECT_EQ(Call("ExportFieldCount", {Object(FieldList())}), "5");
    EXPECT_EQ(Call("ExportFieldCount", {IntegerValue(1)}), "(null)");

    const std::string key = HDBDraftKey(nullptr).GetText().GetText();
    request.Add("FSID", TextValue(key.c_str()));
    EXPECT_EQ(Call("SetExportField", {Object(inner), Object(FieldList())}), "(null)");
    // Fields in list order, then the record information in its order.
    EXPECT_EQ(Saved(key), Id(first) + "\n" + Id(third) + "\nRNumber\nMTime\nComment\n");

    Choose({});
    EXPECT_EQ(Call("GetExportField", {TextValue(key.c_str())}), "(null)");
    EXPECT_EQ(Call("ExportFieldCount", {Object(FieldList())}), "5");
    EXPECT_EQ(GetRequestArgs().GetValue(Id(second_).c_str()).IsEmpty(), true);
    EXPECT_EQ(GetRequestArgs().GetValue("MTime").GetInt(), 1);
}

TEST_F(HDBCommandExportFieldTest, CommentsOnlyForWhoMayReadThemAndKeysOnlyTheUsersOwn)
{
    const std::string key = HDBDraftKey(nullptr).GetText().GetText();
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

} // namespace
