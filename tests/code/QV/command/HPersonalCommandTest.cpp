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
#include <sstream>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "CommandTestSupport.h"
#include "QV/program/ProgramServices.h"
#include "QV/server/HFileItem.h"
#include "QV/server/HMultiPart.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "TXTools/crypto/PasswordDigest.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"

namespace {

// Every method of the table, with the least number of arguments below
// which it answers null (those that answer otherwise, 0 or 301, check the
// count themselves and have 0 here).
struct Row {
    // Spelled here as in the table. LetterCases makes further spellings of it, and each of them
    // has to give the same answer.
    const char* name;
    // The short-call loop passes one argument fewer than this, so MovePortlet with 3 is called
    // with two. A row with 0 is left out of that loop.
    int minimum;
};
// Arguments the methods that check their count themselves need to work.
const std::map<std::string, int> kWorkingArguments = {
    {"SetIDDraft", 1}, {"SetCSVItem", 1}, {"SetSearchCondition", 2}, {"RemoveSearchCondition", 2}};
// Both loops of the first test walk this table. A method that answers a guest with something other
// than code 10102 needs an entry in guestAnswers as well, and one that checks its own argument
// count needs its working count in kWorkingArguments. The order of the rows has no meaning.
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

// The helpers come in two kinds. Personal and ChangePassword act through the command and return
// its answer as text, while Stored and Digest open the store file and read what was saved. The
// tests pair the two, because an answer such as "(null)" does not show whether anything was
// written. SetPassword is the one helper that writes to a store without the command.
class PersonalCommand : public CommandFixture {
protected:
    // Command.Personal.<method> in a request as the actor, with the
    // program's bindings (the stored files' read rules among them); a page
    // switch (a guest's password change) reads "page <name>".
    std::string Personal(Actor actor, const char* method, const Parameters& parameters = {},
                         const std::vector<HValue>& arguments = {})
    {
        // The bindings are installed inside the request and before the call, so that the method
        // already finds them when it runs.
        return InRequest(actor, [&] {
            InstallProgramServices();
            try {
                return Call("Personal", method, parameters, arguments);
            } catch (const char* page) {
                // A page switch arrives as a thrown C string. It is caught inside the request,
                // which then ends with an ordinary text, such as "page Login" for a guest's
                // password change.
                return "page " + std::string(page);
            }
        });
    }
    // Command.Personal.ChangePassword as taro in a session that holds his
    // login: the answer, or "code <n>" for a refusal.
    std::string ChangePassword(const Parameters& parameters, const std::vector<HValue>& arguments = {},
                               const char* method = "ChangePassword")
    {
        // As gives back a number alone, so the method's answer travels through the notes file.
        // Removing the file first keeps the answer of an earlier call in the same test from being
        // read as this one's.
        std::filesystem::remove(scratch / "notes");
        const int code = As(kUser, [&](TestRootSystem& system) {
            // The session's cookie lines.
            CapturedOutput output;
            HQVScriptHost host;
            // The host is a local object of this lambda, so the pointer to it is taken back below
            // before the object goes out of scope.
            SetScriptHost(&host);
            // The login has to be in the session before the method is called, since the password
            // change looks for its user there.
            system.StoreLoginInSession(system.GetLoginUser()->GetID(), "session-login", true);
            Note(Call("Personal", method, parameters, arguments));
            SetScriptHost(nullptr);
        });
        // A refused call never gets as far as Note, so there is no answer to read and the number
        // itself is the result.
        if (code != 0)
            return "code " + std::to_string(code);
        const std::string notes = Notes();
        // The last character is the line end after the noted text and is cut off. With no notes at
        // all the length 0 - 1 wraps to the largest size, and substr then gives an empty text.
        return notes.substr(0, notes.size() - 1);
    }
    // The user's personal root as stored: what read answers of it.
    std::string Stored(const char* account, const std::function<std::string(HObject*)>& read)
    {
        // Each user has a personal store file named by his id. The reading function hands back a
        // string and not an object, so nothing read here is used after the store has been left.
        return ReadStore("personal/" + std::to_string(userIDs[account]) + ".odbx",
                         [&](HSQLiteDatabase& store) { return read(store.GetObject("Personal")); });
    }
    // The object at the path of child names below the personal root, null
    // when one is missing.
    static HObject* At(HObject* object, std::initializer_list<const char*> path)
    {
        // Once one step finds nothing, the object stays null for the rest of the path and no
        // further GetObject is called. The path Draft, ScheduleWeek therefore gives null when
        // Draft itself is missing, and an empty path gives the starting object.
        for (const char* name : path)
            object = object ? object->GetObject(name) : nullptr;
        return object;
    }
    // A missing object reads as "(none)" and an empty property as an empty text, so an expected
    // value can tell the two apart. The property itself is not tested for null, so the name must
    // be one the object answers.
    static std::string Property(HObject* object, std::initializer_list<const char*> path, const char* name)
    {
        HObject* found = At(object, path);
        return found ? found->GetProperty(name)->GetString() : "(none)";
    }
    // The values of a vector, joined by ",".
    static std::string Values(HObject* object)
    {
        // "(none)" means that there is no vector, an empty text that it has no values. The comma
        // goes before each value but the first, so the values 12, a1 and an empty text give
        // "12,a1,", where the last comma shows that the empty value was kept.
        HVector* vector = InterfaceOf<HVector>(object);
        if (!vector)
            return "(none)";
        std::string text;
        for (int32_t i = 0; i < vector->GetCount(); ++i)
            text += std::string(i ? "," : "") + vector->GetAt(i)->GetString();
        return text;
    }
    // 0 for a missing list.
    static int32_t Count(HObject* object)
    {
        // A missing list and an empty one both count 0, so a test that must tell them apart has to
        // look at the object itself.
        HCollection* list = InterfaceOf<HCollection>(object);
        return list ? list->GetCount() : 0;
    }
    std::string Digest(const char* account)
    {
        // The digest lies in the common store with the user entry and not in the personal store.
        // The text is returned as stored, so comparing it before and after shows whether a
        // password was touched.
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* user = InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(userIDs[account]);
            return std::string(user ? user->GetProperty("_md5")->GetString() : "(no user)");
        });
    }
    // Writes the starting password straight into the store, since the command would ask for a
    // current one first. The fatal assertions of the test library need a function returning void,
    // and a failed one leaves this helper but not the test that called it.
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
        // The digest has to be committed and the store closed before the next step, which opens
        // the same file again and must find the new value in it.
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
};

TEST_F(PersonalCommand, NamesInAnyCaseUnknownNamesAndTooFewArguments)
{
    ExpectEveryRowFound("Personal");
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
    // ResetMarks works on Data and SetTouchViewFields on VFID. Every call of the loop gets both,
    // so a guest's refusal does not come from an empty request.
    const Parameters marksAndFields = {{"Data", TextValue("Todo,1,0")}, {"VFID", TextValue("1")}};
    // This snapshot is compared at the very end of the test, so it covers the guest's calls, the
    // unknown names and the short calls together.
    const std::map<std::string, std::string> before = StoreRows();
    for (const Row& row : kRows) {
        const auto working = kWorkingArguments.find(row.name);
        // SetSearchCondition has 0 in its row but is called with 2 arguments here. With fewer its
        // own count check could answer, as the 301 further down shows, and the loop would no
        // longer be testing the refusal of the guest.
        const int count = working == kWorkingArguments.end() ? row.minimum : working->second;
        // Every argument is the same text, because the number of arguments is what matters here. A
        // guest is turned away before their values count.
        const std::vector<HValue> arguments(static_cast<size_t>(count), TextValue("Left"));
        const auto special = guestAnswers.find(row.name);
        const std::string expected = special == guestAnswers.end() ? "code 10102" : special->second;
        for (const std::string& name : LetterCases(row.name))
            EXPECT_EQ(Personal(kGuest, name.c_str(), marksAndFields, arguments), expected) << name;
    }
    EXPECT_EQ(Personal(kUser, "getsmartviewfield", {}, {IntegerValue(1)}), "(null)");
    for (const char* unknown : kUnknownMethods)
        EXPECT_EQ(Personal(kUser, unknown), "(null)") << unknown;
    // A name has to match as a whole. Neither a trailing blank nor an extra letter at the end is
    // forgiven.
    EXPECT_EQ(Personal(kUser, "Config "), "(null)");
    EXPECT_EQ(Personal(kUser, "ChangePasswords"), "(null)");

    // Too few arguments: null, and no store changes (the draft too, with
    // a draft key in the request).
    const Parameters draft = {{"SSID", TextValue("2-few")}, {"Data", TextValue("Todo,1,0")}};
    for (const Row& row : kRows) {
        // Without this skip the count below would be -1, which as a size_t is a huge number and
        // not a usable vector length.
        if (row.minimum == 0)
            continue;
        const std::vector<HValue> arguments(static_cast<size_t>(row.minimum - 1), TextValue("Left"));
        EXPECT_EQ(Personal(kUser, row.name, draft, arguments), "(null)") << row.name;
    }
    // One argument too many is refused like one too few, so this method takes exactly one.
    EXPECT_EQ(Personal(kUser, "IsRequiredPortletLibrary", {}, {TextValue("Mail"), TextValue("Mail")}), "(null)");
    // These four check their count themselves, so their answers differ from the table's null: 0
    // for the two that fill the draft, code 301 for the two search methods. One argument is still
    // too few for the latter.
    EXPECT_EQ(Personal(kUser, "SetIDDraft", draft), "0");
    EXPECT_EQ(Personal(kUser, "SetCSVItem", draft), "0");
    EXPECT_EQ(Personal(kUser, "SetSearchCondition", {}, {TextValue("Setting")}), "code 301");
    EXPECT_EQ(Personal(kUser, "RemoveSearchCondition", {}, {TextValue("Setting")}), "code 301");
    // An empty name is treated like a missing one, although the number of arguments is right.
    EXPECT_EQ(Personal(kUser, "GetSearchConfig", {}, {TextValue("")}), "(null)");
    EXPECT_EQ(StoreRows(), before) << "a refused or short call changed a store";
}

TEST_F(PersonalCommand, ThePasswordChangesOnlyWithTheCurrentOneAndOnlyTheUsersOwn)
{
    // Both passwords are set before the snapshot, so the comparison after the refused attempts
    // sees nothing but what those attempts did.
    SetPassword("taro", "taro-pw-1");
    SetPassword("hanako", "hana-pw-1");
    const std::string hanako = Digest("hanako");
    const std::map<std::string, std::string> before = StoreRows();
    // Each attempt breaks one condition of a working change and expects the code for that
    // condition. The wrong current password is the valid one of hanako, which shows that it is
    // checked against the session's user and not against just anybody's. In the last attempt
    // Password and Retype are both absent and so do not differ, yet the missing password is
    // refused with its own code, 10201.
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
    // The digest is read back from the store file, so a change that was answered but never
    // committed would fail here.
    EXPECT_TRUE(VerifyPasswordDigest("new-pw-22", Digest("taro").c_str()));
    // The request named hanako in both ID and UID, so an unchanged digest shows that neither of
    // them picked the user.
    EXPECT_EQ(Digest("hanako"), hanako);

    // The expired-password page must change it: the same one again fails.
    EXPECT_EQ(ChangePassword({{"Current", TextValue("new-pw-22")},
                        {"Password", TextValue("new-pw-22")},
                        {"Retype", TextValue("new-pw-22")}},
                       {TextValue("UserPasswordExpired")}),
              "code 14203");
}

TEST_F(PersonalCommand, TheTopPageLayoutAndItsPortlets)
{
    // The three calls answer null whatever they did. That they leave the nodes Config and TopPage
    // in the personal store is seen in the reading that follows.
    for (const char* method : {"Config", "PersonalConfig", "TopPageConfig"})
        EXPECT_EQ(Personal(kUser, method), "(null)") << method;
    EXPECT_EQ(Stored("taro", [](HObject* root) {
                  return std::string(At(root, {"Config"}) ? "config " : "") + (At(root, {"TopPage"}) ? "top" : "");
              }),
              "config top");
    // Nothing in this test has set the value, so 30 is what a user starts with. A name without a
    // value is refused with code 101 and does not read as empty.
    EXPECT_EQ(Personal(kUser, "ConfigValue", {}, {TextValue("SubjectCols")}), "30");
    EXPECT_EQ(Personal(kUser, "ConfigValue", {}, {TextValue("NeverSet")}), "code 101");

    // Without a layout of his own the user changes none.
    EXPECT_EQ(Personal(kUser, "IsLayoutCustomizeEnabled"), "0");
    EXPECT_EQ(Personal(kUser, "AddPortlet", {}, {TextValue("Left"), TextValue("Mail")}), "code 14208");
    EXPECT_EQ(Personal(kUser, "GetTopPageLayoutInUse"), "(object)");
    // The copy gives the user a layout of his own. The portlet calls below depend on it, since
    // AddPortlet was refused with 14208 just before.
    EXPECT_EQ(Personal(kUser, "CopyTopPageLayoutFromDefault"), "(null)");
    EXPECT_EQ(Personal(kUser, "IsLayoutCustomizeEnabled"), "1");

    const std::string id = Personal(kUser, "AddPortlet", {}, {TextValue("Left"), TextValue("Mail")});
    // atoi gives 0 for a text that does not start with a number, such as "code 14208" or "(null)",
    // so a refusal stops the test here. The steps below need a real id.
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    const HValue portlet = IntegerValue(std::atoi(id.c_str()));
    // A part that the layout does not have is answered with 0 and not with a code.
    EXPECT_EQ(Personal(kUser, "AddPortlet", {}, {TextValue("Nowhere"), TextValue("Mail")}), "0");
    EXPECT_EQ(Personal(kUser, "GetPortletPart", {}, {portlet}), "Left");
    // After the built-in layout's four portlets of "Left".
    EXPECT_EQ(Personal(kUser, "GetPortletOrder", {}, {portlet}), "5");
    EXPECT_EQ(Personal(kUser, "GetPortlet", {}, {portlet}), "(object)");
    // MovePortlet takes the part it comes from, the portlet and the part it goes to.
    // SetPortletLayout below takes the portlet first, then the part and the place in it.
    EXPECT_EQ(Personal(kUser, "MovePortlet", {}, {TextValue("Left"), portlet, TextValue("Right")}), "1");
    EXPECT_EQ(Personal(kUser, "GetPortletPart", {}, {portlet}), "Right");
    EXPECT_EQ(Personal(kUser, "SetPortletLayout", {}, {portlet, TextValue("Middle"), IntegerValue(1)}), "1");
    EXPECT_EQ(Personal(kUser, "GetPortletPart", {}, {portlet}), "Middle");
    // Places count from 1, so 1 is the head of the part. This agrees with the 5 above, the place
    // after four others.
    EXPECT_EQ(Personal(kUser, "GetPortletOrder", {}, {portlet}), "1");
    // The stored layout is read as well. The head of "Middle" must be this portlet, which proves
    // both the part and the place without asking the command.
    EXPECT_EQ(Stored("taro", [&](HObject* root) {
                  HCollection* middle = InterfaceOf<HCollection>(At(root, {"TopPage", "Layout", "Middle"}));
                  return middle && middle->GetHead() ? std::to_string(middle->GetHead()->GetID()) : "(none)";
              }),
              id);
    // The test leaves the exact answer open and rules out 0, the answer for a portlet that was not
    // found. The next two lines show that the portlet is really gone: its part reads as an empty
    // text and the object itself as null.
    EXPECT_NE(Personal(kUser, "RemovePortlet", {}, {TextValue("Middle"), portlet}), "0");
    EXPECT_EQ(Personal(kUser, "GetPortletPart", {}, {portlet}), "");
    EXPECT_EQ(Personal(kUser, "GetPortlet", {}, {portlet}), "(null)");
    // Another user's layout is not his: the portlet ids name nothing there.
    const std::string adminPortlet = InRequest(kAdmin, [] {
        // The administrator needs a layout of his own too before a portlet can be added, so the
        // copy comes first in the same request.
        Call("Personal", "CopyTopPageLayoutFromDefault");
        return Call("Personal", "AddPortlet", {}, {TextValue("Right"), TextValue("Mail")});
    });
    ASSERT_GT(std::atoi(adminPortlet.c_str()), 0);
    const HValue foreign = IntegerValue(std::atoi(adminPortlet.c_str()));
    // Both users have a part "Right" in their layouts, so the 0 comes from the portlet's id and
    // not from the name of the part.
    EXPECT_EQ(Personal(kUser, "RemovePortlet", {}, {TextValue("Right"), foreign}), "0");
    EXPECT_EQ(Personal(kAdmin, "GetPortletPart", {}, {foreign}), "Right");

    EXPECT_EQ(Personal(kUser, "ClearTopPageLayout"), "(null)");
    // Clearing removes the user's own layout as a whole, and with it the right to change portlets
    // until the next copy.
    EXPECT_EQ(Personal(kUser, "IsLayoutCustomizeEnabled"), "0");
    EXPECT_EQ(Personal(kUser, "GetTopPageSystemDefaultLayout"), "(object)");
}

TEST_F(PersonalCommand, GroupsAndTheProfileChangeOnlyFromThePostedFormOfTheUserHimself)
{
    const HValue hanako = IntegerValue(static_cast<int32_t>(userIDs["hanako"]));
    const Parameters team = {{"Name", TextValue("Team")}, {"UID", hanako}, {"Top", IntegerValue(1)}};
    const std::map<std::string, std::string> before = StoreRows();
    EXPECT_EQ(Personal(kGuest, "AddGroup", team), "code 10102");
    // The rights of an administrator do not stand in for the posted form. Both changes are refused
    // with 14011, and the store comparison below covers them together with the guest's attempt.
    EXPECT_EQ(Personal(kAdminWithoutForm, "AddGroup", team), "code 14011");
    EXPECT_EQ(Personal(kAdminWithoutForm, "ModifyUser", {{"Tel", TextValue("03")}}), "code 14011");
    EXPECT_EQ(StoreRows(), before);

    const std::string id = Personal(kUser, "AddGroup", team);
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    // The groups belong to the user entry in the common store. Each one is written as its name and
    // the number of its members, so a group Team with one user reads "Team[1];", and a user
    // without groups gives an empty text.
    const auto groups = [this](const char* account) {
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* user = InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(userIDs[account]);
            std::string text;
            HCollection* list = InterfaceOf<HCollection>(user->GetObject("MyGroups"));
            // A missing list gives a null iterator, which ends the loop before its first step.
            for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* group = it->GetNext();
                // The members hang on the group as the relation "Users" and are counted there, not
                // in a child list of the group.
                text += std::string(group->GetProperty("Name")->GetString()) + "[" +
                        std::to_string(Count(InterfaceOf<HTarget>(group)->GetRelation("Users"))) + "];";
            }
            return text;
        });
    };
    EXPECT_EQ(groups("taro"), "Team[1];");
    const HValue group = IntegerValue(std::atoi(id.c_str()));
    EXPECT_EQ(Personal(kUser, "ModifyGroup", {{"ID", group}, {"Name", TextValue("Team2")}}), "(null)");
    // The form sent no UID this time, and the group lost its member. The posted member list
    // replaces the old one, so a caller that changes just the name has to send the members again.
    EXPECT_EQ(groups("taro"), "Team2[0];");

    // The administrator's own group is no group of taro's.
    const std::string adminGroup = Personal(kAdmin, "AddGroup", {{"Name", TextValue("Mine")}});
    const HValue foreign = IntegerValue(std::atoi(adminGroup.c_str()));
    // The snapshot is taken once both groups exist, so it can show that neither of the next two
    // calls touched the administrator's group.
    const std::map<std::string, std::string> withBoth = StoreRows();
    EXPECT_EQ(Personal(kUser, "ModifyGroup", {{"ID", foreign}, {"Name", TextValue("Stolen")}}), "code 501");
    // Unlike ModifyGroup, the deletion of a group that is not his answers null, the same as a
    // successful one. Only the unchanged stores tell the two apart.
    EXPECT_EQ(Personal(kUser, "DeleteGroup", {{"ID", foreign}}), "(null)");
    EXPECT_EQ(StoreRows(), withBoth);
    EXPECT_EQ(groups("admin"), "Mine[0];");
    EXPECT_EQ(Personal(kUser, "DeleteGroup", {{"ID", group}}), "(null)");
    EXPECT_EQ(groups("taro"), "");

    // The profile: a reading that is not kana and a script address are
    // refused before anything is written.
    const Parameters profile = {{"Yomi", TextValue("たろう")}, {"URL", TextValue("https://example.com/taro")},
                                {"Tel", TextValue("03-1234")}, {"ID", hanako}};
    // The ID in the form is that of hanako. The two readings below show that taro's own entry took
    // the values and hers stayed empty.
    EXPECT_EQ(Personal(kUser, "ModifyUser", profile), "(null)");
    const auto user = [this](const char* account) {
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* found = InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(userIDs[account]);
            return std::string(found->GetProperty("Yomi")->GetString()) + "|" + found->GetProperty("URL")->GetString() +
                   "|" + found->GetProperty("Tel")->GetString();
        });
    };
    EXPECT_EQ(user("taro"), "たろう|https://example.com/taro|03-1234");
    EXPECT_EQ(user("hanako"), "||") << "an id in the request names no target";
    const std::map<std::string, std::string> changed = StoreRows();
    // Each refused form also carries a valid telephone number. Were the fields written one by one
    // as they are checked, the 04 could end up in the store and the comparison below would fail.
    EXPECT_EQ(Personal(kUser, "ModifyUser", {{"Yomi", TextValue("太郎")}, {"Tel", TextValue("04")}}), "code 14003");
    EXPECT_EQ(Personal(kUser, "ModifyUser", {{"URL", TextValue("javascript:alert(1)")}, {"Tel", TextValue("04")}}),
              "code 14005");
    EXPECT_EQ(StoreRows(), changed);
}

TEST_F(PersonalCommand, StartAndHeaderMenusByTheirKind)
{
    const std::string module =
        Personal(kUser, "AddStartMenu",
                 {{"MenuType", TextValue("system")}, {"Module", TextValue("Mail")}, {"ModuleName", TextValue("Mail")}});
    ASSERT_GT(std::atoi(module.c_str()), 0) << module;
    // "App" is a database entry only in the start menu; in the header menu
    // it is a link.
    const std::string link = Personal(kUser, "AddHeaderMenu",
                                      {{"MenuType", TextValue("App")}, {"Name", TextValue("Site")},
                                       {"URL", TextValue("https://example.com/")}, {"DID", IntegerValue(3)}});
    ASSERT_GT(std::atoi(link.c_str()), 0) << link;
    const std::string separator = Personal(kUser, "AddHeaderMenu", {{"MenuType", TextValue("Separator")}});
    ASSERT_GT(std::atoi(separator.c_str()), 0) << separator;
    const auto menu = [this](const char* list) {
        return Stored("taro", [&](HObject* root) {
            std::string text;
            HCollection* entries = InterfaceOf<HCollection>(At(root, {"Config", list}));
            for (HIterator* it = entries ? entries->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* entry = it->GetNext();
                text += std::string(entry->GetProperty("Type")->GetString()) + ":" +
                        entry->GetProperty("Module")->GetString() + entry->GetProperty("URL")->GetString() + ";";
            }
            return text;
        });
    };
    const std::string start = menu("StartMenus");
    // The request gave the type as "system", but it is stored as "System". The kind is recognised
    // in any letter case and saved in one spelling.
    EXPECT_NE(start.find("System:Mail;"), std::string::npos) << start;
    const std::string header = menu("HeaderMenus");
    // The search starts at the colon, so the test does not depend on the type under which a link
    // is stored.
    EXPECT_NE(header.find(":https://example.com/;"), std::string::npos) << header;
    EXPECT_EQ(header.find("DID"), std::string::npos);

    EXPECT_EQ(Personal(kUser, "ModifyHeaderMenu",
                       {{"ID", IntegerValue(std::atoi(link.c_str()))}, {"Name", TextValue("Site")},
                        {"URL", TextValue("https://example.org/")}}),
              "(null)");
    EXPECT_NE(menu("HeaderMenus").find(":https://example.org/;"), std::string::npos);
    // The deletion also answers null, so the entry's absence from the stored start menu is the
    // real check.
    EXPECT_EQ(Personal(kUser, "DeleteStartMenu", {{"ID", IntegerValue(std::atoi(module.c_str()))}}), "(null)");
    EXPECT_EQ(menu("StartMenus").find("System:Mail;"), std::string::npos);
    EXPECT_EQ(Personal(kUser, "InitMenu"), "(null)");
    // InitMenu empties the header menu including the link and the separator added above.
    EXPECT_EQ(menu("HeaderMenus"), "");
    // Another user's entry ids name nothing in his menus.
    const std::string adminEntry = Personal(kAdmin, "AddHeaderMenu",
                                            {{"Name", TextValue("A")}, {"URL", TextValue("https://example.net/")}});
    const std::map<std::string, std::string> before = StoreRows();
    // Name and address are valid here, so code 501 can come from nothing but the entry's id.
    EXPECT_EQ(Personal(kUser, "ModifyHeaderMenu",
                       {{"ID", IntegerValue(std::atoi(adminEntry.c_str()))}, {"Name", TextValue("B")},
                        {"URL", TextValue("https://example.com/")}}),
              "code 501");
    EXPECT_EQ(StoreRows(), before);
}

TEST_F(PersonalCommand, TheRequestsDraftsAndTheBackPage)
{
    // The parameters are a list of pairs, so a name may occur several times and its values keep
    // their order. SSID is the key under which the draft is found again by a later request.
    const Parameters draft = {{"SSID", TextValue("2-list")}, {"ids", IntegerValue(5)}, {"ids", IntegerValue(7)},
                              {"items", TextValue("12")},    {"items", TextValue("a1")}, {"items", TextValue("")}};
    // Personal would show no more than "(object)" for a draft, so this helper calls the command
    // object directly and writes out the values of the vector it gets.
    const auto values = [this](const char* method, const Parameters& parameters) {
        return InRequest(kUser, [&] {
            // The direct call below has no place for parameters, so they are put into the
            // request's arguments by hand.
            for (const auto& [name, value] : parameters)
                GetRequestArgs().Add(name.c_str())->GetValue() = value;
            HArgs none;
            const HValue* answer = GetQVSystem()->GetObject("Command")->GetObject("Personal")->Call(method, none);
            // An exclamation mark is added when the answer is an integer. No expected text
            // contains one, so a number in place of the list makes the comparison fail.
            return Values(answer->GetObject()) + (answer->GetTag() == HValue::kInteger ? "!" : "");
        });
    };
    // The answer is the number of ids stored, here 5 and 7. The argument names the request
    // parameter that holds them.
    EXPECT_EQ(Personal(kUser, "SetIDDraft", draft, {TextValue("ids")}), "2");
    EXPECT_EQ(values("GetIDDraft", {{"SSID", TextValue("2-list")}}), "5,7");
    // Without an argument the list stays.
    EXPECT_EQ(Personal(kUser, "SetIDDraft", draft), "0");
    EXPECT_EQ(values("GetIDDraft", {{"SSID", TextValue("2-list")}}), "5,7");
    EXPECT_EQ(Personal(kUser, "SetCSVItem", draft, {TextValue("items")}), "(null)");
    // All three items come back in their order, and the comma at the end stands for the empty
    // third one.
    EXPECT_EQ(values("GetCSVDraft", {{"SSID", TextValue("2-list")}}), "12,a1,");
    EXPECT_EQ(InRequest(kUser,
                        [] {
                            GetRequestArgs().Add("SSID")->GetValue() = TextValue("2-list");
                            HArgs none;
                            const HValue* answer =
                                GetQVSystem()->GetObject("Command")->GetObject("Personal")->Call("GetCSVDraft", none);
                            // Written out as text, the number 12 and the text "12" look the same,
                            // so the type of the first value is read directly.
                            return std::to_string(InterfaceOf<HVector>(answer->GetObject())->GetAt(0)->GetTag() ==
                                                  HValue::kInteger);
                        }),
              "1")
        << "a text of digits is kept as a number";

    EXPECT_EQ(Personal(kUser, "SetBackPageParameter", {}, {TextValue("ScheduleWeek"), TextValue("Date=2030.5.1")}),
              "(null)");
    // The parameter is kept as the plain text it came in, below the draft of the page named by the
    // first argument.
    EXPECT_EQ(Stored("taro", [](HObject* root) {
                  return Property(root, {"Draft", "ScheduleWeek"}, "BackPageParameter");
              }),
              "Date=2030.5.1");
    EXPECT_EQ(Personal(kUser, "GetMessageDraft"), "(object)");
}

TEST_F(PersonalCommand, MarksByKindDataAndSubId)
{
    // The arguments are kind, data id, sub id and a text. Two of the marks share data id 13 and
    // differ in the sub id alone, so a mark is found by the whole triple or not at all.
    for (const auto& [data, sub] : std::vector<std::pair<int, int>>{{12, 5}, {13, 1}, {13, 2}})
        EXPECT_EQ(Personal(kUser, "SetMark", {}, {TextValue("ToDo"), IntegerValue(data), IntegerValue(sub),
                                                 TextValue("supl")}),
                  "(null)");
    // Each mark is written as data id, point and sub id, in stored order. The supplementary text
    // is not part of it.
    const auto marks = [this] {
        return Stored("taro", [](HObject* root) {
            std::string text;
            HCollection* list = InterfaceOf<HCollection>(At(root, {"Marks", "ToDo"}));
            for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* mark = it->GetNext();
                text += std::to_string(mark->GetProperty("DataID")->GetDWord()) + "." +
                        std::to_string(mark->GetProperty("SubID")->GetDWord()) + ";";
            }
            return text;
        });
    };
    EXPECT_EQ(marks(), "12.5;13.1;13.2;");
    // The same mark again is the one stored.
    Personal(kUser, "SetMark", {}, {TextValue("ToDo"), IntegerValue(13), IntegerValue(2), TextValue("again")});
    EXPECT_EQ(marks(), "12.5;13.1;13.2;");
    EXPECT_EQ(Personal(kUser, "GetMark", {}, {TextValue("ToDo"), IntegerValue(13), IntegerValue(2)}), "(object)");
    // No such mark: an object value without object, not the null value.
    EXPECT_EQ(Personal(kUser, "GetMark", {}, {TextValue("ToDo"), IntegerValue(99), IntegerValue(0)}), "");
    EXPECT_EQ(Personal(kUser, "ResetMark", {}, {TextValue("ToDo"), IntegerValue(13), IntegerValue(2)}), "(null)");
    // Mark 13.1 is still there, so a sub id other than 0 removes exactly its own mark.
    EXPECT_EQ(marks(), "12.5;13.1;");
    // A text that does not split into a kind and two numbers removes
    // nothing, also of the good texts beside it.
    const std::map<std::string, std::string> before = StoreRows();
    // The bad texts lack a part, hold a letter, are negative or exceed 32 bits. Cut to 32 bits,
    // 4294967296 would become 0, and sub id 0 stands for any sub id, so it would wrongly remove
    // 12.5. The good text comes first in each request, which shows that all texts are checked
    // before the first mark is removed.
    for (const char* bad : {"ToDo,12", "ToDo,x,0", "ToDo,12,-1", "ToDo,12,4294967296"})
        EXPECT_EQ(Personal(kUser, "ResetMarks", {{"Data", TextValue("ToDo,13,1")}, {"Data", TextValue(bad)}}),
                  "(null)")
            << bad;
    EXPECT_EQ(StoreRows(), before);
    // Sub id 0 removes the data id's mark whatever its sub id.
    EXPECT_EQ(Personal(kUser, "ResetMarks", {{"Data", TextValue("ToDo,12,0")}}), "(null)");
    EXPECT_EQ(marks(), "13.1;");
    EXPECT_EQ(Personal(kUser, "ResetAllMarks"), "(null)");
    // ResetAllMarks removes the node Marks itself and does not leave empty lists per kind behind.
    EXPECT_EQ(Stored("taro", [](HObject* root) { return std::string(At(root, {"Marks"}) ? "marks" : "none"); }),
              "none");
}

TEST_F(PersonalCommand, SavedSearchConditions)
{
    // Each condition is a numbered group of IID, Text and Expr. CC announces three of them, but
    // the group with number 2 lies behind the empty one and is not kept.
    const Parameters search = {{"Rows", IntegerValue(20)},  {"OR", IntegerValue(1)},   {"CC", IntegerValue(3)},
                               {"IID0", IntegerValue(4)},   {"Text0", TextValue("abc")}, {"Expr0", TextValue("0")},
                               {"IID1", TextValue("")},     {"IID2", IntegerValue(6)}, {"Text2", TextValue("xyz")}};
    EXPECT_EQ(Personal(kUser, "SetSearchCondition", search, {TextValue("result"), TextValue("Mail")}), "(object)");
    EXPECT_EQ(Personal(kUser, "SetSearchCondition", {{"Rows", IntegerValue(5)}},
                       {TextValue(""), TextValue("Mail")}),
              "(object)");
    // Writes a search as rows, OR switch and number of conditions, so the first search reads
    // "20/1/1".
    const auto stored = [this](const char* which) {
        return Stored("taro", [&](HObject* root) {
            HObject* object = At(root, {"Mail", "Search", which});
            return object ? std::to_string(object->GetProperty("Rows")->GetInt()) + "/" +
                                std::to_string(object->GetProperty("OR")->GetInt()) + "/" +
                                std::to_string(Count(object->GetObject("Conditions")))
                          : "(none)";
        });
    };
    // The second condition's empty "IID1" ends the list.
    EXPECT_EQ(stored("Result"), "20/1/1");
    // The empty first argument was taken as "Setting". OR was not sent and reads as 0, and there
    // are no conditions.
    EXPECT_EQ(stored("Setting"), "5/0/0");
    EXPECT_EQ(Personal(kUser, "GetSearchConfig", {}, {TextValue("Mail")}), "(object)");
    EXPECT_EQ(Personal(kUser, "RemoveSearchCondition", {}, {TextValue("RESULT"), TextValue("Mail")}), "(object)");
    // Removing empties the list of conditions, while rows and the OR switch stay as they were. The
    // name "RESULT" also reached the search saved as "result", so its letter case does not matter.
    EXPECT_EQ(stored("Result"), "20/1/0");

    const Parameters schedule = {{"Text", TextValue("meeting")},
                                 {"TL", IntegerValue(1)},
                                 {"sUID", IntegerValue(static_cast<int32_t>(userIDs["hanako"]))},
                                 {"sUID", IntegerValue(static_cast<int32_t>(userIDs["taro"]))},
                                 {"SD", DateOf(2030, 5, 1)}};
    EXPECT_EQ(Personal(kUser, "SaveScheduleSearchCondition", schedule, {TextValue("Setting")}), "(object)");
    // Reads the text and the chosen users of the saved schedule search. The users are expected in
    // the order of the form, hanako before taro.
    const auto calendar = [this] {
        return Stored("taro", [](HObject* root) {
            HObject* setting = At(root, {"Calendar", "Search", "Setting"});
            return setting ? std::string(setting->GetProperty("Text")->GetString()) + "/" +
                                 Values(setting->GetObject("sUID"))
                           : "(none)";
        });
    };
    EXPECT_EQ(calendar(), "meeting/" + std::to_string(userIDs["hanako"]) + "," + std::to_string(userIDs["taro"]));
    // Without an argument "Setting" is meant.
    EXPECT_EQ(Personal(kUser, "RemoveScheduleSearchCondition"), "(null)");
    // Here the whole saved search is gone, unlike the mail search above, which kept its object and
    // lost just its conditions.
    EXPECT_EQ(calendar(), "(none)");
}

TEST_F(PersonalCommand, SwitchesOfThePagesAndOfEachDatabase)
{
    EXPECT_EQ(Personal(kUser, "IsMemoVisible", {}, {IntegerValue(7)}), "1") << "shown while never set";
    EXPECT_EQ(Personal(kUser, "SetMemoVisible", {}, {IntegerValue(7), IntegerValue(0)}), "(null)");
    EXPECT_EQ(Personal(kUser, "IsMemoVisible", {}, {IntegerValue(7)}), "0");
    // The switch is kept for each database separately, so database 8 still has the default after 7
    // was switched off.
    EXPECT_EQ(Personal(kUser, "IsMemoVisible", {}, {IntegerValue(8)}), "1");
    EXPECT_EQ(Personal(kUser, "SetTouchViewFields",
                       {{"DID", IntegerValue(7)}, {"VFID", IntegerValue(3)}, {"VFID", IntegerValue(4)}}),
              "(null)");
    // The second call names no fields. The reading below still finds 3 and 4, so a form without
    // VFID leaves the stored choice alone.
    EXPECT_EQ(Personal(kUser, "SetTouchViewFields", {{"DID", IntegerValue(7)}}), "(null)");
    EXPECT_EQ(Personal(kUser, "AccessTaskDatabase", {}, {IntegerValue(7)}), "(null)");
    // One reading covers three calls on database 7: the fields 3 and 4, the access mark 1 set by
    // AccessTaskDatabase and the memo switch 0.
    EXPECT_EQ(Stored("taro",
                     [](HObject* root) {
                         HObject* libraries = At(root, {"DB", "Libraries"});
                         HMap* map = InterfaceOf<HMap>(libraries);
                         // The entries are keyed by the database id as an integer value and not by
                         // a name, so the path of child names ends at Libraries and the map is
                         // asked from there.
                         HObject* data = map ? map->Lookup(HValue().SetInt(7)) : nullptr;
                         return data ? Values(data->GetObject("TouchViewFields")) + "/" +
                                           std::to_string(data->GetProperty("AlreadyAccess")->GetInt()) + "/" +
                                           std::to_string(data->GetProperty("VisibleMemo")->GetInt())
                                     : "(none)";
                     }),
              "3,4/1/0");
    EXPECT_EQ(InRequest(kUser,
                        [] {
                            // The field is set and read within one request. Earlier, without this
                            // step, the same method answered null.
                            SetSmartViewField(7, TextValue("F12"));
                            return Call("Personal", "GetSmartViewField", {}, {IntegerValue(7)});
                        }),
              "F12");

    EXPECT_EQ(Personal(kUser, "IsVisibleWelcomePage"), "1");
    EXPECT_EQ(Personal(kUser, "ReadWelcomePage"), "(null)");
    // ReadWelcomePage has no answer of its own. Its effect is that the page counts as read from
    // the next request on.
    EXPECT_EQ(Personal(kUser, "IsVisibleWelcomePage"), "0");
    EXPECT_EQ(Personal(kUser, "SetTaskListComplete"), "(null)");
    EXPECT_EQ(Personal(kUser, "IsVisibleTaskList"), "0");
    // The refused names are empty or hold a hyphen, characters outside the Latin alphabet or a
    // blank, while "Mail1" with letters and a digit passes. The reading at the end finds "Mail1"
    // alone, so no refused name was stored.
    for (const char* bad : {"", "ab-c", "タスク", "a b"})
        EXPECT_EQ(Personal(kUser, "SetTaskRead", {}, {TextValue(bad)}), "code 10201") << bad;
    EXPECT_EQ(Personal(kUser, "SetTaskRead", {}, {TextValue("Mail1")}), "(null)");
    // SnapDID lists the databases the form showed and ShowDID those left switched on. What is
    // stored is the difference in ascending order: 5, 3 and 9 without 9 give "3,5".
    EXPECT_EQ(Personal(kUser, "SetDatabaseDisplay",
                       {{"SnapDID", IntegerValue(5)}, {"SnapDID", IntegerValue(3)}, {"SnapDID", IntegerValue(9)},
                        {"ShowDID", IntegerValue(9)}}),
              "(null)");
    // The form says what to show, but the store keeps what to hide, so Show 0 is saved as
    // HideSystemLink 1.
    EXPECT_EQ(Personal(kUser, "SetLinkView", {{"Show", IntegerValue(0)}}), "(null)");
    EXPECT_EQ(Personal(kUser, "UpdateToolMenuTimestamp"), "(null)");
    // The time of the tool menu depends on the clock, so the test asks merely whether one was
    // stored.
    EXPECT_EQ(Stored("taro",
                     [](HObject* root) {
                         return Values(At(root, {"Config", "HiddenDatabaseIDs"})) + "/" +
                                Values(At(root, {"Config", "TaskRead"})) + "/" +
                                Property(root, {"Bookmark"}, "HideSystemLink") + "/" +
                                (Property(root, {"Config"}, "ToolMenuMTime").empty() ? "no time" : "time");
                     }),
              "3,5/Mail1/1/time");
}

// Stored files reach a draft only when the owning area's read rule lets the
// user read them: his own personal files, not another user's, nothing
// outside the file folder, and a custom database's file only through a
// record he may read.
TEST_F(PersonalCommand, OnlyFilesTheUserMayReadBecomeDraftFiles)
{
    const std::string taro = std::to_string(userIDs["taro"]), hanako = std::to_string(userIDs["hanako"]);
    const std::filesystem::path files = scratch / "tx5/file/Personal";
    for (const std::string& owner : {taro, hanako}) {
        std::filesystem::create_directories(files / owner);
        // Both files have the same number, 900, and differ in the folder and in the owner's id
        // written into them. The content of a copy therefore tells whose file was read.
        std::ofstream(files / owner / "900", std::ios::binary) << "bytes of " << owner;
    }
    // This path starts in taro's own folder and leads through ".." into that of hanako, where a
    // file 900 really exists. Judged by its beginning alone, it would pass as his.
    const std::string outside = "Personal/" + taro + "/../" + hanako;
    std::filesystem::create_directories(scratch / "tx5/file/DB/3/2");
    // The file is really there on disk, although no database 3 exists. The refusal therefore comes
    // from the read rule and not from a missing file.
    std::ofstream(scratch / "tx5/file/DB/3/2/1-1", std::ios::binary) << "record file";
    const std::map<std::string, std::string> before = StoreRows();
    // ReuseFile takes the name for the draft, a folder and two numbers that lead to the stored
    // file. ReuseDBFieldFile takes the name and four numbers, the first of which is the database.
    const struct {
        const char* name;
        const char* method;
        std::vector<HValue> arguments;
    } refused[] = {
        {"another user's file", "ReuseFile",
         {TextValue("a.txt"), TextValue("Personal"), IntegerValue(std::stoi(hanako)), IntegerValue(900)}},
        {"a folder of no area", "ReuseFile",
         {TextValue("a.txt"), TextValue("Secret"), IntegerValue(1), IntegerValue(0)}},
        {"a way out of the folder", "ReuseFile",
         {TextValue("a.txt"), TextValue(outside.c_str()), IntegerValue(900), IntegerValue(0)}},
        {"an empty folder", "ReuseFile", {TextValue("a.txt"), TextValue(""), IntegerValue(1), IntegerValue(0)}},
        {"a database that does not exist", "ReuseDBFieldFile",
         {TextValue("r.txt"), IntegerValue(3), IntegerValue(1), IntegerValue(2), IntegerValue(1)}},
    };
    // All five get the same code, so the answer does not reveal whether the file exists.
    for (const auto& attempt : refused)
        EXPECT_EQ(Personal(kUser, attempt.method, {}, attempt.arguments), "code 10103") << attempt.name;
    // The guest asks for a file that taro may read, but he is refused as a guest, with 10102,
    // before the rule of the file is asked.
    EXPECT_EQ(Personal(kGuest, "ReuseFile", {},
                       {TextValue("a.txt"), TextValue("Personal"), IntegerValue(std::stoi(taro)), IntegerValue(900)}),
              "code 10102");
    EXPECT_EQ(StoreRows(), before);

    const std::string id = Personal(kUser, "reusefile", {},
                                    {TextValue("mine.txt"), TextValue("Personal"), IntegerValue(std::stoi(taro)),
                                     IntegerValue(900)});
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    // The draft is a real copy, stored in the user's own folder under the new id, beside the
    // source file 900.
    std::ifstream copy(files / taro / id, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "bytes of " + taro);
    // The draft entry carries the name given in the call and not the number of the source file.
    EXPECT_EQ(Stored("taro",
                     [&](HObject* root) {
                         HObject* file = InterfaceOf<HCollection>(At(root, {"Draft", "Files"}))
                                             ->GetByID(static_cast<uint32_t>(std::stoul(id)));
                         return file ? std::string(file->GetProperty("FileName")->GetString()) : "(none)";
                     }),
              "mine.txt");
}

TEST_F(PersonalCommand, AnUploadBecomesADraftFile)
{
    // The request has no upload, so nothing can be attached. Code 10302 is also what a guest gets,
    // which shows that the upload is looked for before the user.
    EXPECT_EQ(Personal(kUser, "AttachFile"), "code 10302");
    const std::filesystem::path upload = scratch / "tx5/tmp/upload";
    std::ofstream(upload, std::ios::binary) << "uploaded bytes";
    const std::string id = InRequest(kUser, [&] {
        // Parts that are already there are cleared first, so that the field "File" added below is
        // the one upload of this request.
        GetMultiPart().DeleteAll();
        HFileItem* file = GetMultiPart().Add("File");
        // The value of the field is the file name as the browser would send it. The bytes lie in a
        // temporary file of another name, which SetFile ties to the field.
        file->GetValue().SetString("notes.txt");
        file->SetFile("text/plain", upload.c_str());
        const std::string answer = Call("Personal", "AttachFile", {}, {IntegerValue(1), TextValue("Mail")});
        return answer;
    });
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    std::ifstream stored(std::filesystem::path(scratch / "tx5/file/Personal") / std::to_string(userIDs["taro"]) / id,
                         std::ios::binary);
    // The bytes are found in the user's folder under the id that AttachFile returned, not under
    // the name of the upload.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), "uploaded bytes");
}

// Every method that names one of the user's objects by id, called with the
// ids of the administrator's own objects: a guest is refused (10102), taro
// reaches none of them (refused, or nothing found) and no store changes;
// the owner changes his own.
TEST_F(PersonalCommand, IdsOfAnotherUsersObjectsReachNothing)
{
    std::map<std::string, int32_t> ids;
    // All four objects are made in one request, and their ids come back as one text separated by
    // blanks.
    const std::string made = InRequest(kAdmin, [&] {
        Call("Personal", "CopyTopPageLayoutFromDefault");
        const std::string portlet = Call("Personal", "AddPortlet", {}, {TextValue("Right"), TextValue("Mail")});
        const std::string group = Call("Personal", "AddGroup", {{"Name", TextValue("Mine")}});
        const std::string start = Call("Personal", "AddStartMenu",
                                       {{"Name", TextValue("Start")}, {"URL", TextValue("https://example.net/")}});
        const std::string header = Call("Personal", "AddHeaderMenu",
                                        {{"Name", TextValue("Head")}, {"URL", TextValue("https://example.net/")}});
        return portlet + " " + group + " " + start + " " + header;
    });
    std::istringstream read(made);
    // The names stand in the order in which the ids were joined. A word that is not a number makes
    // the reading fail and leaves 0, so the assertion below stops the test and prints the whole
    // text.
    for (const char* name : {"portlet", "group", "start", "header"})
        read >> ids[name];
    for (const auto& [name, id] : ids)
        ASSERT_GT(id, 0) << name << ": " << made;
    // taro has a layout, groups and menus of his own, so that a refusal is
    // not merely the absence of any.
    InRequest(kUser, [] {
        Call("Personal", "CopyTopPageLayoutFromDefault");
        Call("Personal", "AddGroup", {{"Name", TextValue("His")}});
        Call("Personal", "AddHeaderMenu", {{"Name", TextValue("H")}, {"URL", TextValue("https://example.com/")}});
        return std::string();
    });
    const HValue portlet = IntegerValue(ids["portlet"]);
    // Each case holds a call that is valid for its owner. The administrator's run of the same call
    // at the end of the loop proves this, so taro's result can only come from whose object it is.
    const struct {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
        const char* user;  // taro's answer
    } cases[] = {
        // In this order, since the owner's runs move the portlet on.
        {"MovePortlet", {}, {TextValue("Right"), portlet, TextValue("Left")}, "0"},
        {"SetPortletLayout", {}, {portlet, TextValue("Left"), IntegerValue(1)}, "1"},
        {"RemovePortlet", {}, {TextValue("Left"), portlet}, "0"},
        {"ModifyGroup", {{"ID", IntegerValue(ids["group"])}, {"Name", TextValue("Taken")}}, {}, "code 501"},
        {"DeleteGroup", {{"ID", IntegerValue(ids["group"])}}, {}, "(null)"},
        {"ModifyStartMenu",
         {{"ID", IntegerValue(ids["start"])}, {"Name", TextValue("X")}, {"URL", TextValue("https://example.com/")}},
         {},
         "code 501"},
        {"DeleteStartMenu", {{"ID", IntegerValue(ids["start"])}}, {}, "code 501"},
        {"ModifyHeaderMenu",
         {{"ID", IntegerValue(ids["header"])}, {"Name", TextValue("X")}, {"URL", TextValue("https://example.com/")}},
         {},
         "code 501"},
    };
    for (const auto& c : cases) {
        // The snapshot is taken anew for each case, because the owner's run at the end of the
        // previous one has changed the stores.
        const std::map<std::string, std::string> before = StoreRows();
        EXPECT_EQ(Personal(kGuest, c.method, c.parameters, c.arguments), "code 10102") << c.method;
        const std::string answer = Personal(kUser, c.method, c.parameters, c.arguments);
        // SetPortletLayout answers true whatever it did.
        EXPECT_EQ(answer, c.user) << c.method;
        // This is the check that counts where the answer says little, as with the null of
        // DeleteGroup and the 1 of SetPortletLayout.
        EXPECT_EQ(StoreRows(), before) << c.method << ": another user's object changed";
        // rfind with position 0 gives 0 exactly when the answer begins with "code", so any answer
        // other than a refusal passes.
        EXPECT_NE(Personal(kAdmin, c.method, c.parameters, c.arguments).rfind("code", 0), 0u) << c.method;
        // The portlet goes from "Right" to the end of "Left", then to the first place there, then
        // out of the layout, so each of the three calls has something left to change.
        EXPECT_NE(StoreRows(), before) << c.method << ": the owner's change was not stored";
    }
}

// The changes of the user entry, the personal groups and the password come
// only from this site's posted form: a link, a link with the key and forms
// without or with a wrong key change nothing.
TEST_F(PersonalCommand, ChangesOfTheUserEntryNeedThePostedForm)
{
    const std::string group = Personal(kAdmin, "AddGroup", {{"Name", TextValue("Mine")}});
    const HValue id = IntegerValue(std::atoi(group.c_str()));
    // The ids name a group that exists and the values are well formed, so what is missing is the
    // form alone. ChangePassword is sent without the current password, which in a proper form
    // gives 10202; the 14011 expected here shows that the form is checked first.
    const std::vector<std::pair<const char*, Parameters>> changes = {
        {"AddGroup", {{"Name", TextValue("Forged")}}},
        {"ModifyGroup", {{"ID", id}, {"Name", TextValue("Forged")}}},
        {"DeleteGroup", {{"ID", id}}},
        {"ModifyUserGroup", {{"FirstGID", id}}},
        {"ModifyUser", {{"Tel", TextValue("forged")}}},
        {"ChangePassword", {{"Password", TextValue("forged-pw1")}, {"Retype", TextValue("forged-pw1")}}},
    };
    const std::map<std::string, std::string> before = StoreRows();
    for (const auto& [method, parameters] : changes) {
        for (const Request forgery : kForgeries) {
            // From gives the refusal as a number and 0 when there was none, so the answer of the
            // call itself is not needed.
            EXPECT_EQ(From(forgery, [&] { Call("Personal", method, parameters); }), 14011)
                << method << " from " << kRequestNames[forgery];
        }
    }
    EXPECT_EQ(StoreRows(), before);
    // The same method with the same kind of value goes through once the form carries the key.
    // Without this counterpart the refusals above could have another cause.
    EXPECT_EQ(From(kPostWithKey, [&] { Call("Personal", "ModifyUser", {{"Tel", TextValue("03-1")}}); }), 0);
    EXPECT_NE(StoreRows(), before) << "the form with the key changes the entry";
}

} // namespace
