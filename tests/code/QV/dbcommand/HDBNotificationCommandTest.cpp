// The command object "DBNotification": its method table, the editor's
// working copy in the drafts, the stored conditions and reminder settings
// with their limits and the reminder list of the catalogue, the previews
// cut to what the editor may read, and who may do what.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "NotificationCommandFixture.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Drives the "DBNotification" command by name under several accounts and compares each answer as
// text: an id or key, "(null)", "(object)" or "code N" for a refusal. Two kinds of state are
// covered. A working copy is reached by its key and read back through DraftList, while conditions
// and reminder settings lie in the database's store and are reached by id. NewDraft and Add supply
// the starting key or id, which the later calls of a case need. Limits and rights are checked
// twice, by the code answered and by what the stores hold afterwards.
class HDBNotificationCommandTest : public NotificationCommandFixture {
protected:
    // A new working copy of taro's; its key.
    std::string NewDraft(Parameters parameters = {})
    {
        // The empty key asks for a new working copy, and the 1 takes the form without checking its
        // values. The same call with an existing key answers that key again, and with 0 in place
        // of the 1 a bad field value is refused with 13898.
        return Notify("taro", "MakeDraft", parameters, {Text(""), Int(1)});
    }
    // The entries of one list of taro's working copy, joined by ",".
    std::string DraftList(const std::string& key, const char* list)
    {
        // The draft is looked up while taro is the acting user. A missing draft, a missing "Cond"
        // object and a missing list all give "", just as an empty list does, so a case that
        // expects "" has first shown the list filled.
        return By("taro", [&] {
            HObject* draft = GetQVSystem()->GetDraftObjectByKey(key.c_str(), nullptr, false);
            HObject* cond = draft ? draft->GetObject("Cond") : nullptr;
            auto* items = InterfaceOf<HVector>(cond ? cond->GetObject(list) : nullptr);
            std::string joined;
            // The comma goes before each entry but the first, so the entries "a" and "b" give
            // "a,b" and the order of the list is part of what is compared.
            for (int32_t i = 0; items && i < items->GetCount(); ++i)
                joined += (i ? "," : "") + std::string(items->GetAt(i)->GetString());
            return joined;
        });
    }
    // A condition (or reminder setting) added by taro from a form.
    std::string Add(const char* name, bool remind, Parameters more = {})
    {
        Parameters form = {{"Name", Text(name)}, {"Subject", Text("S")}};
        // A reminder needs more than a name and subject: type 12, the date field it counts from
        // and a span of days. These defaults make a valid one, so a case names just the value it
        // wants to be different.
        if (remind) {
            form.push_back({"Type", Int(12)});
            form.push_back({"FID", Text(std::to_string(due).c_str())});
            form.push_back({"DaySpanValue", Int(3)});
        }
        // The first of a name counts: what the case gives comes first.
        form.insert(form.begin(), more.begin(), more.end());
        // For Add("far", true, {{"DaySpanValue", 1001}}) the form holds 1001 ahead of the default
        // 3, and 1001 is what gets judged. The second argument picks the list, 0 for conditions
        // and 1 for reminders, as it does in the copy and delete calls. The answer is the new
        // entry's id as text, or "code N".
        return Notify("taro", "AddCondition", form, {Int(0), Int(remind ? 1 : 0)});
    }
};

TEST_F(HDBNotificationCommandTest, EveryMethodNameInAnyCase)
{
    // No call in the cases below passes fewer arguments than the number beside its method.
    // GetStringDBField has 3 and is called with database, field and record; ModifyCondition has 1
    // and is called with an id alone as well as with the list flag after it.
    ExpectEveryNameInAnyCase("DBNotification", {
                                                    {"MakeDraft", 0},
                                                    {"AddAddress", 0},
                                                    {"AddInternalUser", 0},
                                                    {"AddInternalUserField", 0},
                                                    {"AddMailUser", 0},
                                                    {"RemoveInternalUser", 0},
                                                    {"RemoveAddress", 0},
                                                    {"AddField", 0},
                                                    {"RemoveField", 0},
                                                    {"GetQuery", 1},
                                                    {"AddCondition", 0},
                                                    {"ModifyCondition", 1},
                                                    {"DeleteCondition", 1},
                                                    {"CopyCondition", 1},
                                                    {"CheckConditionName", 1},
                                                    {"PreviewSubject", 0},
                                                    {"PreviewMail", 1},
                                                    {"PreviewEvent", 1},
                                                    {"PreviewURL", 1},
                                                    {"PreviewComment", 1},
                                                    {"GetDBNotifyList", 1},
                                                    {"ParseDBNotifySubject", 1},
                                                    {"GetStringDBField", 3},
                                                });
}

TEST_F(HDBNotificationCommandTest, TheWorkingCopysTargetsAndFields)
{
    // Hanako's address has to be in the user store before AddMailUser runs, because users without
    // one are passed over. The administrator is given none here, which makes him the user left out
    // further down.
    ChangeMainStore([&](HSQLiteDatabase& main) {
        auto* users = InterfaceOf<HCollection>(main.GetObject("Users"));
        users->GetByID(userIDs["hanako"])->SetProperty("Mail", "hanako@example.com");
    });
    const std::string key = NewDraft();
    ASSERT_FALSE(key.empty());
    // A refusal comes back as text starting with "code", and rfind with position 0 looks at the
    // start alone, so npos means the call succeeded. The case stops here on failure because each
    // later call needs a real key.
    ASSERT_EQ(key.rfind("code", 0), std::string::npos) << key;
    EXPECT_EQ(key, Notify("taro", "MakeDraft", {}, {Text(key.c_str()), Int(1)}));

    // An empty address is no error and adds nothing, "12345" is refused as an address, and a
    // repeated address is accepted without a second entry. A key that names no draft gives 501.
    // The single entry read back afterwards confirms all four.
    EXPECT_EQ(Notify("taro", "AddAddress", {}, {Text(key.c_str()), Text("")}), "(null)");
    EXPECT_EQ(Notify("taro", "AddAddress", {}, {Text(key.c_str()), Text("12345")}), "code 13891");
    EXPECT_EQ(Notify("taro", "AddAddress", {}, {Text(key.c_str()), Text("a@example.com")}), "(null)");
    EXPECT_EQ(Notify("taro", "AddAddress", {}, {Text(key.c_str()), Text("a@example.com")}), "(null)");
    EXPECT_EQ(Notify("taro", "AddAddress", {}, {Text("zzz"), Text("b@example.com")}), "code 501");
    EXPECT_EQ(DraftList(key, "Addresses"), "a@example.com");

    // Only a user with an address is taken.
    const std::string hanako = std::to_string(userIDs["hanako"]), admin = std::to_string(userIDs["admin"]);
    // The request reader types the ids a form sends.
    Notify("taro", "AddMailUser", {{"AddUID", Int(std::stoi(hanako))}, {"AddUID", Int(std::stoi(admin))}},
           {Text(key.c_str())});
    // The administrator's id is dropped without an error code, so the list itself has to be read
    // to see who was taken.
    EXPECT_EQ(DraftList(key, "UIDs"), hanako);
    Notify("taro", "AddAddress", {}, {Text(key.c_str()), Text("c@example.com")});
    Notify("taro", "RemoveAddress", {{"RemoveAddress", Text(hanako.c_str())}, {"RemoveAddress", Text("a@example.com")}},
           {Text(key.c_str())});
    EXPECT_EQ(DraftList(key, "UIDs"), "");
    EXPECT_EQ(DraftList(key, "Addresses"), "c@example.com");

    // "All" is sent twice but must be stored once. Users, "All" and field entries such as "F7"
    // share the one list "InternalUIDs" in the order they were added, which is why the field added
    // by the next call comes last.
    Notify("taro", "AddInternalUser",
           {{"AddInternalUID", Text(hanako.c_str())}, {"AddInternalUID", Text("All")},
            {"AddInternalUID", Text("All")}},
           {Text(key.c_str())});
    Notify("taro", "AddInternalUserField", {{"AddInternalFID", Text("F7")}}, {Text(key.c_str())});
    EXPECT_EQ(DraftList(key, "InternalUIDs"), hanako + ",All,F7");
    Notify("taro", "RemoveInternalUser", {{"RemoveInternalUser", Text("All")}}, {Text(key.c_str())});
    EXPECT_EQ(DraftList(key, "InternalUIDs"), hanako + ",F7");

    const std::string t = std::to_string(title), p = std::to_string(price);
    // The title's id is sent twice around the price's. After a single removal of the title just
    // the price may be left, so the duplicate must not survive as a second entry.
    Notify("taro", "AddField", {{"AFID", Int(std::stoi(t))}, {"AFID", Int(std::stoi(p))}, {"AFID", Int(std::stoi(t))}},
           {Text(key.c_str())});
    Notify("taro", "RemoveField", {{"RFID", Int(std::stoi(t))}}, {Text(key.c_str())});
    EXPECT_EQ(DraftList(key, "FIDs"), p);
}

// A user who chose mail to his phone is taken by the phone's address, and
// not at all without one; a condition mails a hundred targets at most.
TEST_F(HDBNotificationCommandTest, MailUsersByTheAddressTheyChoseUpToAHundredTargets)
{
    ChangeMainStore([&](HSQLiteDatabase& main) {
        auto* users = InterfaceOf<HCollection>(main.GetObject("Users"));
        HObject* hanako = users->GetByID(userIDs["hanako"]);
        hanako->SetProperty("Mail", "hanako@example.com");
        // Hanako keeps an ordinary address and still chooses the phone, for which she has none. If
        // the ordinary address were used as a fallback, she would show up in "UIDs" below.
        hanako->SetProperty("NotifySmart", 1);
        HObject* admin = users->GetByID(userIDs["admin"]);
        admin->SetProperty("NotifySmart", 1);
        // The phone's object is created by the same store that holds the user and gets its address
        // before it is attached as "Smart". The administrator has no ordinary address set here, so
        // being taken proves the phone's was used.
        HObject* phone = main.CreateObject("Object");
        phone->SetProperty("Mail", "admin@phone.example");
        InterfaceOf<HTarget>(admin)->SetObject("Smart", phone);
    });
    const std::string key = NewDraft();
    ASSERT_EQ(key.rfind("code", 0), std::string::npos) << key;
    const std::string hanako = std::to_string(userIDs["hanako"]), admin = std::to_string(userIDs["admin"]);
    Notify("taro", "AddMailUser", {{"AddUID", Int(std::stoi(hanako))}, {"AddUID", Int(std::stoi(admin))}},
           {Text(key.c_str())});
    EXPECT_EQ(DraftList(key, "UIDs"), admin) << "hanako has no phone address";

    // The loop adds 99 addresses, a1 to a99. With the administrator already in "UIDs" that makes
    // 100 targets, so the limit counts users and addresses together and the next new address is
    // the 101st.
    for (int i = 1; i < 100; ++i) {
        const std::string address = "a" + std::to_string(i) + "@example.com";
        ASSERT_EQ(Notify("taro", "AddAddress", {}, {Text(key.c_str()), Text(address.c_str())}), "(null)") << i;
    }
    EXPECT_EQ(Notify("taro", "AddAddress", {}, {Text(key.c_str()), Text("more@example.com")}), "code 13894");
    // With the list full, a known address still succeeds: the search for a duplicate has to come
    // before the limit, or this would answer 13894 too.
    EXPECT_EQ(Notify("taro", "AddAddress", {}, {Text(key.c_str()), Text("a1@example.com")}), "(null)")
        << "one already there is no new target";
    const std::string addresses = DraftList(key, "Addresses");
    // 99 addresses joined by commas hold 98 commas, so neither the refused address nor the
    // repeated one was stored.
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), ','), 98);
    EXPECT_EQ(addresses.find("more@"), std::string::npos);
}

TEST_F(HDBNotificationCommandTest, AWorkingCopyTakesTheFormWithoutItsChecks)
{
    // An empty subject and an unchecked value: the draft keeps them.
    const std::string key = NewDraft({{"Name", Text("Draft")}, {"UID", Int(static_cast<int32_t>(userIDs["hanako"]))},
                                      {"Address", Text("d@example.com")}, {"FID", Int(static_cast<int32_t>(price))},
                                      {"Value", Text("not a number")}});
    EXPECT_EQ(key.rfind("code", 0), std::string::npos) << key;
    EXPECT_EQ(DraftList(key, "Addresses"), "d@example.com");
    // Reading the value does check it.
    EXPECT_EQ(Notify("taro", "MakeDraft", {{"FID", Int(static_cast<int32_t>(price))}, {"Value", Text("x")}},
                     {Text(key.c_str()), Int(0)}),
              "code 13898");
}

TEST_F(HDBNotificationCommandTest, ConditionsAreAddedChangedCopiedAndDeleted)
{
    const std::string first = Add("Watch", false, {{"Event", Int(1)}, {"Address", Text("a@example.com")}});
    ASSERT_EQ(first.rfind("code", 0), std::string::npos) << first;
    EXPECT_EQ(StoredNames(false), std::vector<std::string>{"Watch"});
    EXPECT_EQ(Add("Watch", false), "code 13895");
    // The byte 0xff occurs in no valid UTF-8 text, so the name is refused for its encoding, with a
    // code different from that of a name already in use.
    EXPECT_EQ(Add("Bad\xff", false), "code 10204");
    EXPECT_EQ(Notify("taro", "AddCondition", {{"Name", Text("No subject")}}, {}), "code 13897");
    EXPECT_EQ(Notify("taro", "CheckConditionName", {}, {Text("Watch"), Int(0)}), "code 13895");
    // The second argument is the id of the condition being edited, which is left out of the
    // comparison. With 0 "Watch" collides with the stored condition; with that condition's own id
    // it may keep its name.
    EXPECT_EQ(Notify("taro", "CheckConditionName", {}, {Text("Watch"), Int(std::stoi(first))}), "(null)");
    EXPECT_EQ(StoredNames(false), std::vector<std::string>{"Watch"});

    // "UseQuery" decides on each change whether the condition has a query. Sent as 1 it makes
    // GetQuery answer an object; the second change leaves it out, and the stored query is gone
    // rather than kept from before.
    EXPECT_EQ(Notify("taro", "ModifyCondition", {{"Name", Text("Renamed")}, {"Subject", Text("S2")}, {"UseQuery", Int(1)}},
                     {Int(std::stoi(first)), Int(0)}),
              "(null)");
    EXPECT_EQ(StoredNames(false), std::vector<std::string>{"Renamed"});
    EXPECT_EQ(Notify("taro", "GetQuery", {}, {Int(std::stoi(first)), Int(0)}), "(object)");
    Notify("taro", "ModifyCondition", {{"Name", Text("Renamed")}, {"Subject", Text("S2")}}, {Int(std::stoi(first))});
    EXPECT_EQ(Notify("taro", "GetQuery", {}, {Int(std::stoi(first)), Int(0)}), "(null)");
    EXPECT_EQ(Notify("taro", "ModifyCondition", {{"Name", Text("X")}, {"Subject", Text("S")}}, {Int(9999)}),
              "code 501");
    EXPECT_EQ(Notify("taro", "GetQuery", {}, {Int(9999), Int(0)}), "code 501");

    // The copy needs a name of its own, since names are unique within the list: "Renamed" becomes
    // "Renamed - 1" and is stored after the original. Deleting the original then leaves the copy
    // untouched.
    const std::string copy = Notify("taro", "CopyCondition", {}, {Int(std::stoi(first)), Int(0)});
    ASSERT_EQ(copy.rfind("code", 0), std::string::npos) << copy;
    EXPECT_EQ(StoredNames(false), (std::vector<std::string>{"Renamed", "Renamed - 1"}));
    EXPECT_EQ(Notify("taro", "CopyCondition", {}, {Int(9999), Int(0)}), "code 501");
    EXPECT_EQ(Notify("taro", "DeleteCondition", {}, {Int(std::stoi(first)), Int(0)}), "(null)");
    EXPECT_EQ(StoredNames(false), std::vector<std::string>{"Renamed - 1"});
    // Reminder lists that were never made are missing.
    EXPECT_EQ(Notify("taro", "DeleteCondition", {}, {Int(std::stoi(copy)), Int(1)}), "code 501");
}

TEST_F(HDBNotificationCommandTest, RemindersKeepTheDatabaseOnTheReminderList)
{
    EXPECT_FALSE(InRemindList());
    std::vector<int32_t> ids;
    for (const char* name : {"r1", "r2", "r3", "r4", "r5"}) {
        const std::string id = Add(name, true);
        ASSERT_EQ(id.rfind("code", 0), std::string::npos) << name << ": " << id;
        ids.push_back(std::stoi(id));
        EXPECT_TRUE(InRemindList()) << name;
    }
    EXPECT_EQ(Add("r6", true), "code 13915");
    // Copying is a second way to gain a reminder, so it must meet the same limit of five as adding
    // does.
    EXPECT_EQ(Notify("taro", "CopyCondition", {}, {Int(ids[0]), Int(1)}), "code 13915");
    EXPECT_EQ(StoredNames(true).size(), 5u);
    // A reminder's day count is its own: 1000 at most.
    Notify("taro", "DeleteCondition", {}, {Int(ids[4]), Int(1)});
    // The deletion just before brings the count down to four. Without it the limit on the number
    // of reminders, 13915, could answer in place of the limit on days. 1001 is refused and 1000,
    // the largest span allowed, is stored.
    EXPECT_EQ(Add("far", true, {{"DaySpanValue", Int(1001)}}), "code 13914");
    const std::string far = Add("far", true, {{"DaySpanValue", Int(1000)}});
    EXPECT_EQ(far.rfind("code", 0), std::string::npos) << far;
    // The fifth id was deleted above, so its place takes the new reminder's id; the loop below
    // expects each id it deletes to exist.
    ids[4] = std::stoi(far);
    // Only the last one going takes the database off the list.
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(Notify("taro", "DeleteCondition", {}, {Int(ids[i]), Int(1)}), "(null)");
        // With five ids the expectation is true for i from 0 to 3 and false for i = 4, where 4 + 1
        // is no longer below 5.
        EXPECT_EQ(InRemindList(), i + 1 < ids.size()) << i;
    }
    EXPECT_TRUE(StoredNames(true).empty());
}

// Reminders are kept for fifty databases at most: the first reminder of
// one more database is refused, and nothing of it is stored.
TEST_F(HDBNotificationCommandTest, FiftyDatabasesWithRemindersAreTheMost)
{
    HBasicString<> path;
    ASSERT_TRUE(MakeDatabasePath(path, "db", 0, nullptr));
    {
        // The catalogue is changed through a connection of its own, which is committed and closed
        // inside this block, so the command called afterwards meets the finished list.
        HSQLiteDatabase catalogue;
        HDatabaseException error(0);
        ASSERT_TRUE(catalogue.Open(path.GetText(), 2, &error, 0, nullptr));
        HObject* root = catalogue.GetObject("DB");
        auto* databases = InterfaceOf<HCollection>(root->GetObject("Databases"));
        auto* reminded = InterfaceOf<HCollection>(
            GetRelationObject(root, "RemindDBs", RELATION_LIST, "RemindDB", HRelationList::kClassName));
        ASSERT_NE(reminded, nullptr);
        // The fifty entries are new databases, each put among the databases and on the reminder
        // list. The fixture's own database is not one of them, so its first reminder would make it
        // the fifty-first.
        for (int i = 0; i < 50; ++i) {
            auto* other = dynamic_cast<HDBDatabase*>(catalogue.CreateObject(HDBDatabase::kClassName));
            ASSERT_EQ(databases->Add(other), 1);
            ASSERT_EQ(reminded->Add(other), 1);
        }
        ASSERT_TRUE(catalogue.Commit(1));
        ASSERT_TRUE(catalogue.Close(nullptr));
    }
    EXPECT_EQ(Add("r1", true), "code 13916");
    EXPECT_TRUE(StoredNames(true).empty());
    EXPECT_FALSE(InRemindList());
    // Conditions that are no reminders are not counted.
    EXPECT_EQ(Add("plain", false).rfind("code", 0), std::string::npos);
}

TEST_F(HDBNotificationCommandTest, PreviewsShowOnlyWhatTheEditorMayRead)
{
    const std::string t = std::to_string(title), s = std::to_string(secret);
    // Record 1 fills the marks: %R gives its number 1, %E the event's name, and % with a field id
    // and F that field's value. "%Z%" is no known mark and has to come through unchanged. The
    // subject is plain text, so "<green>" is not escaped here.
    const std::string subject = "No.%R %E [%" + t + "F] [%" + s + "F] %Z%";
    // The subject over record 1, a field he may not read left empty.
    EXPECT_EQ(Notify("taro", "PreviewSubject", {{"Subject", Text(subject.c_str())}}),
              "No.1 レコード追加 [Tea <green>] [] %Z%");
    // Type 3 changes the event's name from record added to record deleted, and the administrator,
    // who may read the secret field, gets "hidden" where taro got empty brackets.
    EXPECT_EQ(Notify("admin", "PreviewSubject", {{"Subject", Text(subject.c_str())}, {"Type", Int(3)}}),
              "No.1 レコード削除 [Tea <green>] [hidden] %Z%");
    // The body lists the fields of the form, escaped, without the secret.
    const auto body = [&](const char* account) {
        // The record is looked up inside By, under the account that asks for the preview, and
        // passed as an object. "NFID" is added once per field, as a form sends a repeated name.
        return By(account, [&] {
            for (const auto& [name, value] : Parameters{{"DID", Int(static_cast<int32_t>(did))},
                                                         {"Record", Int(1)},
                                                         {"NFID", Text(t.c_str())},
                                                         {"NFID", Text(s.c_str())}})
                GetRequestArgs().Add(name.c_str())->GetValue() = value;
            HObject* record = FindRecordByNumber(GetDatabaseInner(did, 1), 1);
            HArgs args;
            args.Add(HValue().SetObject(record));
            const HValue* answer =
                GetQVSystem()->GetObject("Command")->GetObject("DBNotification")->Call("PreviewMail", args);
            return std::string(answer->GetString() ? answer->GetString() : "(null)");
        });
    };
    // In the body an unreadable field is left out together with its heading, unlike in the
    // subject, where its brackets stay. Hanako is refused the whole preview rather than given a
    // shortened one.
    EXPECT_EQ(body("taro"), "\n件内容:\n[Title]\nTea &lt;green&gt;\n\n");
    EXPECT_EQ(body("admin"), "\n件内容:\n[Title]\nTea &lt;green&gt;\n\n[Secret]\nhidden\n\n");
    EXPECT_EQ(body("hanako"), "code 13776");
    // Without a record sample there is no preview.
    EXPECT_EQ(Notify("taro", "PreviewMail", {}, {Text("x")}), "(null)");
}

// Without a record of number 1 the subject's field placeholders are empty.
TEST_F(HDBNotificationCommandTest, APreviewWithoutRecordOneLeavesTheFieldsEmpty)
{
    HBasicString<> path;
    ASSERT_TRUE(MakeDatabasePath(path, "db", did, "dbmx"));
    {
        HSQLiteDatabase store;
        HDatabaseException error(0);
        ASSERT_TRUE(store.Open(path.GetText(), 2, &error, 0, nullptr));
        HMap* records = InterfaceOf<HMap>(store.GetObject("Database")->GetObject("Records"));
        ASSERT_NE(records, nullptr);
        // The record is taken out of the store's map under its number, and the answer 1 is
        // required so that the case cannot go on with the record still there. Taro reads the title
        // in the case above, so the empty brackets below come from the missing record and not from
        // his rights.
        ASSERT_EQ(records->RemoveKey(HValue().SetInt(1)), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    const std::string t = std::to_string(title), p = std::to_string(price);
    const std::string subject = "[%" + t + "F] [%" + p + "F] end";
    EXPECT_EQ(Notify("taro", "PreviewSubject", {{"Subject", Text(subject.c_str())}}), "[] [] end");
}

TEST_F(HDBNotificationCommandTest, SubjectMarksAndTheNoticeList)
{
    // Each "%" and each "F" is dropped, whether it belongs to a mark or not: "%12F" becomes "12"
    // and "Fun%" becomes "un". The method answers without a login, whereas the notice list asks
    // for one but not for the design right.
    EXPECT_EQ(Notify(nullptr, "ParseDBNotifySubject", {}, {Text("%12F and Fun%")}), "12 and un");
    EXPECT_EQ(Notify("hanako", "GetDBNotifyList", {}, {Int(static_cast<int32_t>(did))}), "(object)");
    EXPECT_EQ(Notify(nullptr, "GetDBNotifyList", {}, {Int(static_cast<int32_t>(did))}), "code 10102");
}

// Guests and users without the design right change nothing; the changes of
// the stored lists need the session's form as well.
TEST_F(HDBNotificationCommandTest, WhoMayDoWhat)
{
    // The condition and the draft really exist, so the calls below fail for the caller's rights
    // and not with 501 for an unknown id or key.
    const std::string id = Add("Kept", false);
    ASSERT_EQ(id.rfind("code", 0), std::string::npos) << id;
    const std::string key = NewDraft();
    struct Row {
        const char* method;
        std::vector<HValue> arguments;
        bool changesStore;
    };
    const std::vector<Row> rows = {
        {"MakeDraft", {Text(""), Int(1)}, false},
        {"AddAddress", {Text(key.c_str()), Text("x@example.com")}, false},
        {"AddInternalUser", {Text(key.c_str())}, false},
        {"AddMailUser", {Text(key.c_str())}, false},
        {"RemoveAddress", {Text(key.c_str())}, false},
        {"AddField", {Text(key.c_str())}, false},
        {"RemoveField", {Text(key.c_str())}, false},
        {"GetQuery", {Int(std::stoi(id)), Int(0)}, false},
        {"AddCondition", {Int(0), Int(0)}, true},
        {"ModifyCondition", {Int(std::stoi(id)), Int(0)}, true},
        {"DeleteCondition", {Int(std::stoi(id)), Int(0)}, true},
        {"CopyCondition", {Int(std::stoi(id)), Int(0)}, true},
        {"CheckConditionName", {Text("Kept"), Int(0)}, false},
        {"PreviewSubject", {}, false},
    };
    const Parameters form = {{"Name", Text("Other")}, {"Subject", Text("S")}, {"AFID", Int(1)}};
    // Taken after the setup above has written its condition; from here to the comparison after the
    // loop no call may change a row.
    const auto before = AllStoreRows();
    for (const Row& row : rows) {
        // The two refusals differ: 10102 for a caller who is not logged in, 13776 for one who is
        // but lacks the design right.
        EXPECT_EQ(Notify(nullptr, row.method, form, row.arguments), "code 10102") << row.method;
        EXPECT_EQ(Notify("hanako", row.method, form, row.arguments), "code 13776") << row.method;
        if (!row.changesStore)
            continue;
        // Taro has the right, so the missing session form is the sole ground for 14011. Methods
        // that leave the stored lists alone were skipped above, because this demand is not made of
        // them.
        EXPECT_EQ(Notify("taro", row.method, form, row.arguments, false), "code 14011") << row.method;
        // The forged requests are made with Call directly, so the form has to name the database
        // itself.
        Parameters withDatabase = form;
        withDatabase.push_back({"DID", Int(static_cast<int32_t>(did))});
        for (const Request forgery : kForgeries)
            EXPECT_EQ(From(forgery, [&] { Call("DBNotification", row.method, withDatabase, row.arguments); }), 14011)
                << row.method << " by " << kRequestNames[forgery];
    }
    EXPECT_EQ(AllStoreRows(), before) << "a refusal changed a store";
    // The owner of the design and the administrator may.
    EXPECT_EQ(Notify("admin", "CheckConditionName", form, {Text("Other"), Int(0)}), "(null)");
    // The counterpart to the refusals: the same arguments succeed for taro with a proper form, so
    // it was not the arguments that were turned down.
    EXPECT_EQ(Notify("taro", "CopyCondition", form, {Int(std::stoi(id)), Int(0)}).rfind("code", 0), std::string::npos);
}

// The parts of a preview and one field's mail text, each over record 1 as
// the page hands it over.
TEST_F(HDBNotificationCommandTest, PreviewPartsAndFieldTexts)
{
    const auto overRecord = [&](const char* account, const char* method, const Parameters& parameters,
                                uint32_t fid = 0) {
        return By(account, [&] {
            GetRequestArgs().Add("DID")->GetValue().SetInt(static_cast<int32_t>(did));
            for (const auto& [name, value] : parameters)
                GetRequestArgs().Add(name.c_str())->GetValue() = value;
            HObject* inner = GetDatabaseInner(did, 1);
            HArgs args;
            // GetStringDBField takes database, field and record in that order, while the preview
            // methods take the record alone. A field id of 0 stands for the shorter form.
            if (fid) {
                args.Add(HValue().SetInt(static_cast<int32_t>(did)));
                args.Add(HValue().SetObject(FindField(inner, fid)));
            }
            args.Add(HValue().SetObject(FindRecordByNumber(inner, 1)));
            const HValue* answer =
                GetQVSystem()->GetObject("Command")->GetObject("DBNotification")->Call(method, args);
            // An empty value and an empty string are kept apart by the tag. The cases need both:
            // an event line that cannot be built is "", a field the user may not read is "(null)".
            return answer->GetTag() == HValue::kEmpty ? std::string("(null)") : std::string(answer->GetString());
        });
    };
    const std::string commented = overRecord("taro", "PreviewEvent", {{"Type", Int(10)}});
    // The text is searched rather than compared whole, because the line starts with the acting
    // user's name, which this case does not pin down.
    EXPECT_NE(commented.find(" さんが\n「Orders」の件(No.1)にコメント(No.1)を追加しました\n"), std::string::npos)
        << commented;
    const std::string updated =
        overRecord("taro", "PreviewEvent", {{"Type", Int(9)}, {"FID", Int(static_cast<int32_t>(title))}});
    EXPECT_NE(updated.find("「Orders」:件(No.1)の\nフィールド「Title」を更新しました\n"), std::string::npos) << updated;
    // A field kind without its field has no event line at all.
    EXPECT_EQ(overRecord("taro", "PreviewEvent", {{"Type", Int(9)}, {"FID", Int(9999)}}), "");
    // The request carries no comment text, so the heading stands alone.
    EXPECT_EQ(overRecord("taro", "PreviewComment", {}), "\nコメント内容:\n");
    // One field's text: only what the acting user may read himself.
    EXPECT_EQ(overRecord("taro", "GetStringDBField", {}, title), "Tea <green>");
    EXPECT_EQ(overRecord("taro", "GetStringDBField", {}, secret), "(null)");
    EXPECT_EQ(overRecord("admin", "GetStringDBField", {}, secret), "hidden");
    EXPECT_EQ(overRecord(nullptr, "GetStringDBField", {}, title), "code 10102");
}

// "UseQuery" stores the request's search form as the condition's query.
TEST_F(HDBNotificationCommandTest, TheConditionsQueryIsTheSearchForm)
{
    // The parameters ending in 0 describe the first row of the search form: field, text and
    // comparison. They travel in the same request as the condition's name and subject.
    const std::string id = Add("Queried", false, {{"UseQuery", Int(1)}, {"CC", Int(1)}, {"FID0", Int(static_cast<int32_t>(title))},
                                                  {"Text0", Text("Tea")}, {"Expr0", Text("CT")}});
    ASSERT_EQ(id.rfind("code", 0), std::string::npos) << id;
    // The query is read from the database's store and not from the command's answer, which shows
    // it was really saved. A missing condition, query or row ends in "none", so a failure tells an
    // absent query from one with wrong contents.
    const std::string stored = ReadStore(did, [&](HSQLiteDatabase& store) {
        HObject* list = store.GetObject("Database")->GetObject("Notification")->GetObject("Conditions");
        HObject* condition = InterfaceOf<HCollection>(list)->GetByID(static_cast<uint32_t>(std::stoi(id)));
        auto* query = dynamic_cast<HDBQuery*>(condition ? condition->GetObject("Query") : nullptr);
        auto* items = InterfaceOf<HCollection>(query ? query->GetConditionList(1) : nullptr);
        HObject* item = items ? items->GetHead() : nullptr;
        return item ? std::string(item->GetProperty("Text")->GetString()) + "|" + item->GetProperty("Expr")->GetString()
                    : std::string("none");
    });
    // "Text0" and "Expr0" have become the first stored row's "Text" and "Expr", without the row
    // number.
    EXPECT_EQ(stored, "Tea|CT");
}

} // namespace
