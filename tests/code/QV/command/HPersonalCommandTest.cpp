// The command object "Personal" as the personal pages and the top page call
// it, one request per step in a scratch installation: every name in any
// letter case, too few arguments changing nothing, the password change
// that needs the current password and acts on the session's user alone,
// and each group of methods checked by what the user's personal store
// holds afterwards (read from the store file, not through the command).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "CommandTestSupport.h"
#include "QV/server/HMultiPart.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "TXTools/crypto/PasswordDigest.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"

namespace {

// Every method of the table, with the least number of arguments below
// which it answers null (those that answer otherwise, 0 or 301, check the
// count themselves and have 0 here).
struct Row {
    const char* name;
    int minimum;
};
// Arguments the methods that check their count themselves need to work.
const std::map<std::string, int> kWorkingArguments = {
    {"SetIDDraft", 1}, {"SetCSVItem", 1}, {"SetSearchCondition", 2}, {"RemoveSearchCondition", 2}};
const Row kRows[] = {
    {"Config", 0}, {"ConfigValue", 1}, {"PersonalConfig", 0}, {"TopPageConfig", 0}, {"GetTopPageLayoutInUse", 0},
    {"ClearTopPageLayout", 0}, {"AddPortlet", 2}, {"RemovePortlet", 2}, {"MovePortlet", 3},
    {"SetPortletLayout", 3}, {"ResetPortletLayout", 3}, {"GetPortlet", 1}, {"GetPortletPart", 1},
    {"GetPortletOrder", 1}, {"CopyTopPageLayoutFromDefault", 0}, {"GetTopPageSystemDefaultLayout", 0},
    {"IsRequiredPortletLibrary", 1}, {"IsLayoutCustomizeEnabled", 0}, {"ModifyUser", 0}, {"ModifyUserGroup", 0},
    {"AddGroup", 0}, {"ModifyGroup", 0}, {"DeleteGroup", 0}, {"SetLinkView", 0}, {"InitMenu", 0},
    {"AddStartMenu", 0}, {"ModifyStartMenu", 0}, {"DeleteStartMenu", 0}, {"AddHeaderMenu", 0},
    {"ModifyHeaderMenu", 0}, {"UpdateToolMenuTimestamp", 0}, {"AttachFile", 0}, {"ReuseFile", 3},
    {"ReuseDBFieldFile", 5}, {"GetPrivateMessages", 0}, {"GetPublicMessages", 0}, {"GetNotifiedMail", 0},
    {"GetNotifiedReportIdMap", 0}, {"GetNotifiedProjectIds", 0}, {"GetMessageDraft", 0}, {"SetIDDraft", 0},
    {"GetIDDraft", 0}, {"SetBackPageParameter", 2}, {"SetSearchCondition", 0}, {"RemoveSearchCondition", 0},
    {"GetSearchConfig", 1}, {"SaveScheduleSearchCondition", 0}, {"RemoveScheduleSearchCondition", 0},
    {"GetMark", 3}, {"SetMark", 3}, {"ResetMark", 3}, {"ResetMarks", 0}, {"ResetAllMarks", 0}, {"SetCSVItem", 0},
    {"GetCSVDraft", 0}, {"SetMemoVisible", 2}, {"IsMemoVisible", 1}, {"AccessTaskDatabase", 1},
    {"GetSmartViewField", 1}, {"SetTouchViewFields", 0}, {"IsVisibleWelcomePage", 0}, {"ReadWelcomePage", 0},
    {"SetDatabaseDisplay", 0}, {"ChangePassword", 0}, {"IsVisibleTaskList", 0}, {"SetTaskListComplete", 0},
    {"SetTaskRead", 0},
};

class PersonalCommand : public CommandFixture {
protected:
    // Command.Personal.<method> in a request as the actor; a page switch
    // (a guest's password change) reads "page <name>".
    std::string Personal(Actor actor, const char* method, const Parameters& parameters = {},
                         const std::vector<HValue>& arguments = {})
    {
        return InRequest(actor, [&] {
            try {
                return Call("Personal", method, parameters, arguments);
            } catch (const char* page) {
                return "page " + std::string(page);
            }
        });
    }
    // Command.Personal.ChangePassword as taro in a session that holds his
    // login: the answer, or "code <n>" for a refusal.
    std::string ChangePassword(const Parameters& parameters, const std::vector<HValue>& arguments = {},
                               const char* method = "ChangePassword")
    {
        std::filesystem::remove(scratch / "notes");
        const int code = As(kUser, [&](TestRootSystem& system) {
            // The session's cookie lines.
            CapturedOutput output;
            HQVScriptHost host;
            SetScriptHost(&host);
            system.StoreLoginInSession(system.GetLoginUser()->GetID(), "session-login", true);
            Note(Call("Personal", method, parameters, arguments));
            SetScriptHost(nullptr);
        });
        if (code != 0)
            return "code " + std::to_string(code);
        const std::string notes = Notes();
        return notes.substr(0, notes.size() - 1);
    }
    // The user's personal root as stored: what read answers of it.
    std::string Stored(const char* account, const std::function<std::string(HObject*)>& read)
    {
        return ReadStore("personal/" + std::to_string(userIDs[account]) + ".odbx",
                         [&](HSQLiteDatabase& store) { return read(store.GetObject("Personal")); });
    }
    // The object at the path of child names below the personal root, null
    // when one is missing.
    static HObject* At(HObject* object, std::initializer_list<const char*> path)
    {
        for (const char* name : path)
            object = object ? object->GetObject(name) : nullptr;
        return object;
    }
    static std::string Property(HObject* object, std::initializer_list<const char*> path, const char* name)
    {
        HObject* found = At(object, path);
        return found ? found->GetProperty(name)->GetString() : "(none)";
    }
    // The values of a vector, joined by ",".
    static std::string Values(HObject* object)
    {
        HVector* vector = InterfaceOf<HVector>(object);
        if (!vector)
            return "(none)";
        std::string text;
        for (int32_t i = 0; i < vector->GetCount(); ++i)
            text += std::string(i ? "," : "") + vector->GetAt(i)->GetString();
        return text;
    }
    static int32_t Count(HObject* object)
    {
        HCollection* list = InterfaceOf<HCollection>(object);
        return list ? list->GetCount() : -1;
    }
    std::string Digest(const char* account)
    {
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* user = InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(userIDs[account]);
            return std::string(user ? user->GetProperty("_md5")->GetString() : "(no user)");
        });
    }
    void SetPassword(const char* account, const char* password)
    {
        HBasicString<> digest;
        ASSERT_TRUE(MakePasswordDigest(digest, password));
        HSQLiteDatabase store;
        HDatabaseException error(0);
        ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 0, nullptr));
        InterfaceOf<HCollection>(store.GetObject("Users"))
            ->GetByID(userIDs[account])
            ->SetProperty("_md5", digest.GetText());
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
};

TEST_F(PersonalCommand, NamesInAnyCaseUnknownNamesAndTooFewArguments)
{
    // Each name reaches its handler, which shows in the guest's answer: the
    // personal logic refuses him (10102) before anything else, except where
    // a method answers guests (the notification lists are empty for him,
    // a database's memo shows by default), needs an upload first, needs the
    // request's draft (101) or sends him to the login page.
    const std::map<std::string, std::string> guestAnswers = {
        {"AttachFile", "code 10302"},      {"GetPrivateMessages", "(object)"}, {"GetPublicMessages", "(object)"},
        {"GetNotifiedMail", "(object)"},   {"GetIDDraft", "code 101"},         {"GetCSVDraft", "code 101"},
        {"IsMemoVisible", "1"},            {"GetSmartViewField", "(null)"},    {"ChangePassword", "page Login"},
    };
    const Parameters marksAndFields = {{"Data", TextValue("Todo,1,0")}, {"VFID", TextValue("1")}};
    const std::map<std::string, std::string> before = StoreRows();
    for (const Row& row : kRows) {
        const auto working = kWorkingArguments.find(row.name);
        const int count = working == kWorkingArguments.end() ? row.minimum : working->second;
        const std::vector<HValue> arguments(static_cast<size_t>(count), TextValue("Left"));
        const auto special = guestAnswers.find(row.name);
        const std::string expected = special == guestAnswers.end() ? "code 10102" : special->second;
        for (const std::string& name : LetterCases(row.name))
            EXPECT_EQ(Personal(kGuest, name.c_str(), marksAndFields, arguments), expected) << name;
    }
    EXPECT_EQ(Personal(kUser, "getsmartviewfield", {}, {IntegerValue(1)}), "(null)");
    for (const char* unknown : kUnknownMethods)
        EXPECT_EQ(Personal(kUser, unknown), "(null)") << unknown;
    EXPECT_EQ(Personal(kUser, "Config "), "(null)");
    EXPECT_EQ(Personal(kUser, "ChangePasswords"), "(null)");

    // Too few arguments: null, and no store changes (the draft too, with
    // a draft key in the request).
    const Parameters draft = {{"SSID", TextValue("2-few")}, {"Data", TextValue("Todo,1,0")}};
    for (const Row& row : kRows) {
        if (row.minimum == 0)
            continue;
        const std::vector<HValue> arguments(static_cast<size_t>(row.minimum - 1), TextValue("Left"));
        EXPECT_EQ(Personal(kUser, row.name, draft, arguments), "(null)") << row.name;
    }
    EXPECT_EQ(Personal(kUser, "IsRequiredPortletLibrary", {}, {TextValue("Mail"), TextValue("Mail")}), "(null)");
    EXPECT_EQ(Personal(kUser, "SetIDDraft", draft), "0");
    EXPECT_EQ(Personal(kUser, "SetCSVItem", draft), "0");
    EXPECT_EQ(Personal(kUser, "SetSearchCondition", {}, {TextValue("Setting")}), "code 301");
    EXPECT_EQ(Personal(kUser, "RemoveSearchCondition", {}, {TextValue("Setting")}), "code 301");
    EXPECT_EQ(Personal(kUser, "GetSearchConfig", {}, {TextValue("")}), "(null)");
    EXPECT_EQ(StoreRows(), before) << "a refused or short call changed a store";
}

TEST_F(PersonalCommand, ThePasswordChangesOnlyWithTheCurrentOneAndOnlyTheUsersOwn)
{
    SetPassword("taro", "taro-pw-1");
    SetPassword("hanako", "hana-pw-1");
    const std::string hanako = Digest("hanako");
    const std::map<std::string, std::string> before = StoreRows();
    const struct {
        const char* name;
        Parameters parameters;
        const char* answer;
    } refused[] = {
        {"no current password", {{"Password", TextValue("new-pw-22")}, {"Retype", TextValue("new-pw-22")}},
         "code 10202"},
        {"a wrong one",
         {{"Current", TextValue("hana-pw-1")}, {"Password", TextValue("new-pw-22")}, {"Retype", TextValue("new-pw-22")}},
         "code 10202"},
        {"a retype that differs",
         {{"Current", TextValue("taro-pw-1")}, {"Password", TextValue("new-pw-22")}, {"Retype", TextValue("new-pw-23")}},
         "code 10203"},
        {"no new password", {{"Current", TextValue("taro-pw-1")}}, "code 10201"},
    };
    for (const auto& attempt : refused)
        EXPECT_EQ(ChangePassword(attempt.parameters), attempt.answer) << attempt.name;
    EXPECT_EQ(StoreRows(), before);

    // A target named in the request is not taken: the session's user
    // changes his own password.
    EXPECT_EQ(ChangePassword({{"ID", IntegerValue(static_cast<int32_t>(userIDs["hanako"]))},
                        {"UID", IntegerValue(static_cast<int32_t>(userIDs["hanako"]))},
                        {"Current", TextValue("taro-pw-1")},
                        {"Password", TextValue("new-pw-22")},
                        {"Retype", TextValue("new-pw-22")}}, {}, "changepassword"),
              "(null)");
    EXPECT_TRUE(VerifyPasswordDigest("new-pw-22", Digest("taro").c_str()));
    EXPECT_EQ(Digest("hanako"), hanako);

    // The expired-password page must change it: the same one again fails.
    EXPECT_EQ(ChangePassword({{"Current", TextValue("new-pw-22")},
                        {"Password", TextValue("new-pw-22")},
                        {"Retype", TextValue("new-pw-22")}},
                       {TextValue("UserPasswordExpired")}),
              "code 14203");
}

} // namespace
