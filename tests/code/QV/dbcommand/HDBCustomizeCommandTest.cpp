// The command object "Customize" on real stores: menu entries collected in
// the request's draft, the settings and scripts stored on the database, the
// background image test, and who may change a database's screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DBCommandFixture.h"
#include "QV/dbcommand/HDBCustomizeCommand.h"
#include "QVObject/db/catalogue/DBCustomize.h"
#include "QVObject/db/links/HDBScripts.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "objects/model/HVector.h"

namespace {

// The system of a request whose page keeps a draft object.
class DraftSystem : public OneStoreTestSystem {
public:
    // Holds the draft by plain pointer and does not own it. The test creates the object in a store
    // and may swap or clear the pointer while the system is in use.
    DraftSystem(HDatabase& store, HObject* draftObject) : OneStoreTestSystem(store), draft(draftObject) {}
    // The flag is ignored, and this lookup hands out the same object as the one by key, so what
    // one command writes into the draft the next one finds there.
    HObject* GetDraftObject(bool) override { return draft; }
    HObject* GetDraftObjectByKey(const char* key, const char* name, bool admin) override
    {
        // Records how the draft was asked for: the key, then "|name" if a name came along and
        // "|admin" if the flag was set. A value equal to the bare key therefore also proves that
        // neither was passed.
        asked = std::string(key) + (name ? "|name" : "") + (admin ? "|admin" : "");
        return draft;
    }
    HObject* draft;
    std::string asked;
};

// The test methods address the database by its number, through DID(), and then check the result
// directly on the object behind inner.
class HDBCustomizeCommandTest : public DBCommandFixture {
protected:
    HValue DID() { return Int(static_cast<int32_t>(did)); }
    // The draft's "Menus" as text, ":" between entries.
    static std::string Menus(HObject* draft)
    {
        // A missing list and an empty one both give "", because the loop stops at once when menus
        // is null. Entries CSV and feed give "CSV:feed".
        auto* menus = InterfaceOf<HVector>(draft->GetObject("Menus"));
        std::string text;
        for (int32_t i = 0; menus && i < menus->GetCount(); ++i)
            text += (text.empty() ? "" : ":") + std::string(menus->GetAt(i)->GetString());
        return text;
    }
    // Looks the scripts up anew at each call, so a check after a command does not rest on a
    // pointer taken before it.
    HDBScripts* Scripts() { return FindScripts(inner); }
    HDBCustomizeCommand command;
};

TEST_F(HDBCustomizeCommandTest, EveryNameInAnyCase)
{
    ExpectEveryNameInAnyCase(command, {{"MakeDraft", 0},
                                       {"AddFeature", 0},
                                       {"AddScript", 0},
                                       {"Remove", 0},
                                       {"SetMenu", 0},
                                       {"SetDesign", 0},
                                       {"BackGroundImageExist", 1},
                                       {"CreateScript", 0},
                                       {"EditScript", 0},
                                       {"DeleteScript", 0}});
}

TEST_F(HDBCustomizeCommandTest, TheDraftCollectsKnownFeaturesAndTheDatabasesScripts)
{
    // The fixture's own system supplies no draft here, so the three methods that work on one must
    // answer with an error.
    for (const char* method : {"AddFeature", "AddScript", "Remove"})
        EXPECT_EQ(Call(command, method, {{"MenuOn", Text("csv")}}, {DID()}), "code 501") << method << ": no draft";
    const std::string sid = Call(command, "CreateScript", {{"DID", DID()}, {"Name", Text("Open orders")}});
    // CreateScript answers with the new script's id as text, or with "code" and a number. Stopping
    // here keeps std::stoi below from being given an error text.
    ASSERT_NE(sid.rfind("code", 0), 0U) << sid;
    HObject* draft = main.CreateObject("Object");
    static_cast<HTarget*>(main.GetRoot())->SetObject("Draft", draft);
    {
        DraftSystem drafting(main, draft);
        drafting.loginUser = owner;
        // Of the four values, print is no known feature and the second CSV is a duplicate. Both
        // are dropped without an error, and CSV keeps the case it was posted in.
        EXPECT_EQ(Call(command, "AddFeature",
                       {{"MenuOn", Text("CSV")}, {"MenuOn", Text("print")}, {"MenuOn", Text("feed")}, {"MenuOn", Text("CSV")}}),
                  "(null)");
        EXPECT_EQ(Menus(draft), "CSV:feed");
        // The database number is the argument here and the script ids come in the request. The id
        // 999999 belongs to no script and the repeated id is already listed, so one entry is added
        // behind the features.
        EXPECT_EQ(Call(command, "AddScript", {{"SID", Int(std::stoi(sid))}, {"SID", Int(999999)}, {"SID", Int(std::stoi(sid))}},
                       {DID()}),
                  "(null)");
        EXPECT_EQ(Menus(draft), "CSV:feed:" + sid);
        // xml is not in the list, which is no error, and the remaining entries keep their order.
        EXPECT_EQ(Call(command, "Remove", {{"MenuOff", Text("CSV")}, {"MenuOff", Text("xml")}}), "(null)");
        EXPECT_EQ(Menus(draft), "feed:" + sid);
        // A new draft gets the request's settings under a new key of the
        // acting user, whoever may design the database.
        drafting.loginUser = second;
        // MakeDraft answers with the key it made. Its Menus replace the old entries instead of
        // joining them: "feed:" and the script id become "xml".
        const std::string key =
            Call(command, "MakeDraft", {{"Memo", Text("draft memo")}, {"Menus", Text("xml")}, {"inline", Text("1")}});
        EXPECT_EQ(drafting.asked, key);
        EXPECT_EQ(HDBDraftKey(key.c_str()).GetSlot(), HDBDraftKey::GetCurrentSlot(drafting.requestTime));
        EXPECT_STREQ(draft->GetProperty("Memo")->GetText(), "draft memo");
        EXPECT_TRUE(draft->GetProperty("NoInline")->IsEmpty());
        EXPECT_EQ(Menus(draft), "xml");
        // With no object to be had for the new key, MakeDraft fails with 502, not with the 501 of
        // the methods that need an existing draft.
        drafting.draft = nullptr;
        EXPECT_EQ(Call(command, "MakeDraft"), "code 502");
    }
    // The fixture's system again, which the draft system's end cleared.
    SetSystem(&system);
}

TEST_F(HDBCustomizeCommandTest, SettingsAndScriptsAreStoredOnTheDatabase)
{
    // The request names what is switched on, but the store keeps the opposite. The posted Sort
    // leaves NoSort empty, while the missing inline sets NoInline to "on". The second csv is
    // dropped.
    EXPECT_EQ(Call(command, "SetMenu", {{"DID", DID()}, {"Memo", Text("Welcome")}, {"Sort", Text("on")},
                                        {"Menus", Text("csv")}, {"Menus", Text("xml")}, {"Menus", Text("csv")}}),
              "(null)");
    HObject* customize = GetCustomize(inner);
    EXPECT_STREQ(customize->GetProperty("Memo")->GetText(), "Welcome");
    EXPECT_STREQ(customize->GetProperty("NoInline")->GetText(), "on") << "no inline given";
    EXPECT_TRUE(customize->GetProperty("NoSort")->IsEmpty());
    EXPECT_EQ(Menus(customize), "csv:xml");
    // The change time is the time of the request, which makes an exact comparison possible.
    EXPECT_EQ(inner->GetProperty("MTime")->GetTimeStamp(), system.requestTime);

    const std::string sid =
        Call(command, "CreateScript", {{"DID", DID()}, {"Name", Text("Open")}, {"Sort", Text("5")}, {"Order", Int(1)}});
    ASSERT_NE(sid.rfind("code", 0), 0U) << sid;
    const uint32_t id = static_cast<uint32_t>(std::stoul(sid));
    ASSERT_NE(Scripts()->GetScript(id), nullptr);
    EXPECT_STREQ(Scripts()->GetScript(id)->GetName(), "Open");
    // EditScript and DeleteScript take the script id as their argument and the database from the
    // request, the reverse of AddScript.
    EXPECT_EQ(Call(command, "EditScript", {{"DID", DID()}, {"Name", Text("Closed")}}, {Int(static_cast<int32_t>(id))}),
              "(null)");
    EXPECT_STREQ(Scripts()->GetScript(id)->GetName(), "Closed");
    EXPECT_EQ(Call(command, "EditScript", {{"DID", DID()}, {"Name", Text("x")}}, {Int(999999)}), "code 501");
    EXPECT_EQ(Call(command, "DeleteScript", {{"DID", DID()}}, {Int(static_cast<int32_t>(id))}), "(null)");
    EXPECT_EQ(Scripts()->GetScript(id), nullptr);
}

TEST_F(HDBCustomizeCommandTest, TheBackgroundImageIsThereOrNull)
{
    system.fileDirectory = scratch / "file";
    EXPECT_EQ(Call(command, "BackGroundImageExist", {}, {DID()}), "(null)");
    // The image is looked for under the file directory in DB, then the database number, then
    // BackGroundImage without an extension. Before the folder exists the answer is already
    // "(null)".
    const std::string folder = system.fileDirectory + "/DB/" + std::to_string(did);
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command looks for it.
    std::ofstream(folder + "/BackGroundImage") << "GIF89a";
    EXPECT_EQ(Call(command, "BackGroundImageExist", {}, {DID()}), "1");
    // An unknown database gives the same "(null)" as a missing image, not an error code.
    EXPECT_EQ(Call(command, "BackGroundImageExist", {}, {Int(999999)}), "(null)");
}

TEST_F(HDBCustomizeCommandTest, ChangesNeedTheDesignRightAndThePostedForm)
{
    // EditScript and DeleteScript below both work on this script. DeleteScript stands last in the
    // table because an edit of an unknown id answers code 501.
    const std::string sid = Call(command, "CreateScript", {{"DID", DID()}, {"Name", Text("Open")}});
    const HValue script = Int(std::stoi(sid));
    const struct {
        const char* method;
        Parameters request;
        std::vector<HValue> arguments;
    } calls[] = {
        {"SetMenu", {{"DID", DID()}, {"Memo", Text("m")}}, {}},
        {"SetDesign", {{"DID", DID()}, {"DesignType", Int(1)}, {"BorderType", Int(2)}}, {}},
        {"CreateScript", {{"DID", DID()}, {"Name", Text("Another")}}, {}},
        {"EditScript", {{"DID", DID()}, {"Name", Text("Renamed")}}, {script}},
        {"DeleteScript", {{"DID", DID()}}, {script}},
    };
    for (const auto& call : calls) {
        ExpectFormPostRequired(call.method, [&] { return Call(command, call.method, call.request, call.arguments); });
        ExpectDesignRightTable({{call.method, [&] {
                                     const std::string answer = Call(command, call.method, call.request, call.arguments);
                                     // Turns an error answer back into a thrown number: "code 501"
                                     // loses its first five characters and throws 501. Any other
                                     // answer returns normally.
                                     if (answer.rfind("code ", 0) == 0)
                                         throw std::stoi(answer.substr(5));
                                 }}});
    }
}

} // namespace

namespace {

TEST_F(HDBCustomizeCommandTest, SetMenuCopiesEachScreenPartAndAScriptKeepsItsListSettings)
{
    // Each of these names serves both as the request parameter and as the stored property. Sort
    // and inline are left out because they are stored negated.
    const char* const parts[] = {"Memo",   "LibDetail",  "Query", "View",  "Totaling",   "LinkList",
                                 "Search", "Detail",     "TotalCount", "Print", "FieldLayout"};
    Parameters request = {{"DID", DID()}, {"inline", Text("1")}, {"Sort", Text("")}};
    // Each part gets a text of its own, such as "on-Memo", so a value stored under the wrong name
    // shows up.
    std::vector<std::string> values;
    for (const char* part : parts)
        values.push_back(std::string("on-") + part);
    // A second loop, because a growing vector may move its strings and invalidate pointers from
    // c_str(). All values are in place before the first pointer is taken.
    for (size_t i = 0; i < std::size(parts); ++i)
        request.emplace_back(parts[i], Text(values[i].c_str()));
    EXPECT_EQ(Call(command, "SetMenu", request), "(null)");
    HObject* customize = GetCustomize(inner);
    for (size_t i = 0; i < std::size(parts); ++i)
        EXPECT_STREQ(customize->GetProperty(parts[i])->GetText(), values[i].c_str()) << parts[i];
    EXPECT_TRUE(customize->GetProperty("NoInline")->IsEmpty());
    EXPECT_STREQ(customize->GetProperty("NoSort")->GetText(), "on") << "an empty Sort counts as none";
    EXPECT_EQ(Menus(customize), "") << "no Menus value leaves the list empty";

    const std::string sid = Call(command, "CreateScript",
                                 {{"DID", DID()}, {"Name", Text("Late")}, {"Query", Int(0)}, {"View", Int(0)},
                                  {"Sort", Text("F3")}, {"Order", Int(1)}});
    ASSERT_NE(sid.rfind("code", 0), 0U) << sid;
    HDBScript* script = Scripts()->GetScript(static_cast<uint32_t>(std::stoul(sid)));
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(script->GetSortField()->GetText(), "F3");
    EXPECT_TRUE(script->GetOrder());
    // Posting the script's own name again is accepted, although the same name is refused for a new
    // script below.
    EXPECT_EQ(Call(command, "EditScript", {{"DID", DID()}, {"Name", Text("Late")}, {"Sort", Text("F4")}, {"Order", Int(0)}},
                   {Int(std::stoi(sid))}),
              "(null)");
    script = Scripts()->GetScript(static_cast<uint32_t>(std::stoul(sid)));
    EXPECT_STREQ(script->GetSortField()->GetText(), "F4");
    EXPECT_FALSE(script->GetOrder());
    // A name another script has is refused and adds nothing.
    const int32_t count = Scripts()->GetCount();
    // With start position 0, rfind gives either 0 or npos, so anything but npos means the answer
    // begins with "code".
    EXPECT_NE(Call(command, "CreateScript", {{"DID", DID()}, {"Name", Text("Late")}}).rfind("code", 0), std::string::npos);
    EXPECT_EQ(Scripts()->GetCount(), count);
}

} // namespace
