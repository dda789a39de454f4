// The command object "FieldFormat" on real stores: "RtoF" and "FtoR" make a
// new layout from the request's "DID", "VID" and "Name" and answer its id,
// their failures and who may run them. What a conversion carries over is
// the views' own test (db/views/DBLayoutConversionTest).
#include <gtest/gtest.h>

#include <string>

#include "DBCommandFixture.h"
#include "QV/dbcommand/HDBCommandObjects.h"
#include "QV/dbcommand/HDBFieldFormatCommand.h"
#include "QVObject/db/forms/DBFormViewSettings.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/views/DBViewSettings.h"
#include "QVObject/db/views/HDBView.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"

namespace {

class HDBFieldFormatCommandTest : public DBCommandFixture {
protected:
    void SetUp() override
    {
        DBCommandFixture::SetUp();
        field = NewField("String")->GetID();
        viewID = AddView(did, "List");
        GetFIDList(FindViews(inner)->GetView(viewID))->Add(HValue().SetInt(static_cast<int32_t>(field)));
        GetRIList(FindViews(inner)->GetView(viewID))->Add(HValue().SetString("RNumber"));
        formID = CreateFormView(did, "Form");
    }
    Parameters Request(uint32_t source, const char* name)
    {
        return {{"DID", Int(static_cast<int32_t>(did))}, {"VID", Int(static_cast<int32_t>(source))}, {"Name", Text(name)}};
    }
    int32_t Count(HObject* list) { return list ? InterfaceOf<HCollection>(list)->GetCount() : 0; }

    uint32_t field = 0, viewID = 0, formID = 0;
    HDBFieldFormatCommand command;
};

TEST_F(HDBFieldFormatCommandTest, EveryNameInAnyCase)
{
    ExpectEveryNameInAnyCase(command, {{"RtoF", 0}, {"FtoR", 0}});
    // The "Command" object hands out this class under its area name.
    HDBCommandObjects objects;
    EXPECT_NE(dynamic_cast<HDBFieldFormatCommand*>(objects.GetObject("fieldformat")), nullptr);
}

TEST_F(HDBFieldFormatCommandTest, EachDirectionAnswersTheNewLayoutsID)
{
    const std::string form = Call(command, "RtoF", Request(viewID, "From the list"));
    ASSERT_NE(form.rfind("code", 0), 0U) << form;
    HDBFormView* made = FindFormViews(inner)->GetFormView(static_cast<uint32_t>(std::stoul(form)));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetProperty("Name")->GetText(), "From the list");
    EXPECT_EQ(GetFIDList(made)->GetCount(), 1);
    EXPECT_NE(made->GetProperty("RNumber")->GetInt(), 0);
    EXPECT_EQ(made->GetProperty("CTime")->GetInt(), 0);

    const std::string view = Call(command, "FtoR", Request(formID, "From the form"));
    ASSERT_NE(view.rfind("code", 0), 0U) << view;
    HDBView* list = FindViews(inner)->GetView(static_cast<uint32_t>(std::stoul(view)));
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->GetProperty("Name")->GetText(), "From the form");
    EXPECT_EQ(GetRIList(list)->GetCount(), 5) << "a new form view shows all five items";
}

TEST_F(HDBFieldFormatCommandTest, FailuresMakeNothing)
{
    CommitAll();
    const struct {
        const char* method;
        uint32_t source;
        const char* name;
        const char* answer;
    } cases[] = {
        {"RtoF", 999999, "New", "code 501"},
        {"FtoR", 999999, "New", "code 501"},
        {"RtoF", 0, "New", "code 501"},
        {"RtoF", 0, "Form", "code 501"},
        {"FtoR", 0, "List", "code 501"},
    };
    for (const auto& c : cases) {
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(Call(command, c.method, Request(c.source, c.name)), c.answer) << c.method << " " << c.source;
        EXPECT_FALSE(AnyStoreChanged(before)) << c.method << " " << c.source;
    }
    const int32_t forms = Count(FindFormViews(inner));
    const int32_t views = Count(FindViews(inner));
    EXPECT_EQ(Call(command, "RtoF", Request(viewID, "Form")), "code 13850");
    EXPECT_EQ(Call(command, "FtoR", Request(formID, "List")), "code 13750");
    EXPECT_EQ(Call(command, "RtoF", Request(viewID, "\xff")), "code 10204");
    EXPECT_EQ(Count(FindFormViews(inner)), forms);
    EXPECT_EQ(Count(FindViews(inner)), views);
}

TEST_F(HDBFieldFormatCommandTest, OnlyADesignerWithThePostedFormConverts)
{
    for (const char* method : {"RtoF", "FtoR"}) {
        for (size_t i = 0; i < 3; ++i) {
            CommitAll();
            const RefusedActor actor = SettingsRefusals(second, owner)[i];
            As(actor.user);
            system.formPost = actor.form;
            const std::vector<uint64_t> before = ChangeCounts();
            EXPECT_EQ(Call(command, method, Request(method[0] == 'R' ? viewID : formID, "New")), actor.answer)
                << method << " as " << actor.name;
            EXPECT_FALSE(AnyStoreChanged(before)) << method << " as " << actor.name;
            system.formPost = true;
        }
        As(owner);
        EXPECT_NE(Call(command, method, Request(method[0] == 'R' ? viewID : formID, method)).rfind("code", 0), 0U);
    }
}

} // namespace
