// The command object "Message" for the bulletin board as a page calls it:
// threads need a box, categories and their members, paging in the public
// what's-new list, subscriptions, the clean-up of old threads, the store
// settings; and that everything that changes the boards or the system's
// settings comes only from the administrator's own form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "CommandTestSupport.h"
#include "MessageCommandFixture.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"

namespace {

// Drives the bulletin board commands one request at a time, as the administrator, as two ordinary
// users and as a guest, and compares the text each request answers. A request leaves its changes
// in the stores, so a test builds its state step by step: the administrator creates a category, a
// member sends a thread into it, and later requests read, change or delete that thread.
// NewCategory supplies the category id that most of this hangs on, and Setting reads back what a
// command left in one user's own settings. Refusals are mostly tested before the accepted change,
// while there is still something they could have altered.
class MessageBoard : public MessageCommandFixture {
protected:
    // A category of the administrator's form with the member users; its id.
    std::string NewCategory(const char* name, const std::vector<const char*>& members)
    {
        // The member names become user ids before the request starts, one "UID" entry for each
        // member, so two members give two entries of the same name.
        Texts texts;
        for (const char* member : members)
            texts.push_back({"UID", Id(member)});
        // The command object is called directly because the new category's "CID" is needed, and
        // the Message helper answers only "(object)" for an object.
        return Run(kAdministrator, texts, [&] {
            HArgs args;
            args.Add(TextValue(name));
            const HValue* made = GetQVSystem()->GetObject("Command")->GetObject("Message")->Call("CreateCategory", args);
            // A refused creation gives no object and ends as "(none)". The callers pass the answer
            // to atoi, which makes 0 of it, so their check for a positive id stops the test and
            // prints the text.
            HObject* category = made->GetObject();
            return category ? std::string(category->GetProperty("CID")->GetString()) : std::string("(none)");
        });
    }
    // The login user's bulletin settings list, one entry a comma; for a
    // record, the number of its entries and whether it holds the id.
    std::string Setting(const Who& who, const char* name, uint32_t id = 0)
    {
        // The settings hang below "Personal", which belongs to the login user, so the lookup has
        // to run inside a request of that user.
        return Run(who, {}, [&] {
            HObject* personal = GetQVSystem()->GetObject("Personal");
            // A missing step on the way ends in an empty text, not a failure. A user who never
            // stored the setting therefore answers "", while a record that exists but has no
            // entries answers "0".
            HObject* forum = personal ? personal->GetObject("Forum") : nullptr;
            HObject* setting = forum ? forum->GetObject(name) : nullptr;
            std::string text;
            // The setting is either a list or a record, and the one that does not apply is
            // skipped. A list of 12 and 77 gives "12,77".
            if (HVector* list = InterfaceOf<HVector>(setting))
                for (int32_t i = 0; i < list->GetCount(); ++i)
                    text += std::string(i ? "," : "") + list->GetAt(i)->GetString();
            // A record with one entry gives "1 with it" when that entry is the id asked for and
            // plain "1" when it is another, so a wrong id is not hidden by a right count.
            if (HRecord* record = InterfaceOf<HRecord>(setting))
                text = std::to_string(record->GetValueCount()) + (record->HasValue(id) ? " with it" : "");
            return text;
        });
    }
};

TEST_F(MessageBoard, AThreadNeedsABoxThatExists)
{
    // Taken before the refused sends and compared after them, so a thread stored without a box
    // would show up even though the answer was an error.
    const std::map<std::string, std::string> before = StoreRows();
    const Texts thread = {{"BC", "1"}, {"Subject", "lunch"}, {"Data", "at noon"}};
    // No box named at all is 14805; a group or category that is named but does not exist is 14814.
    EXPECT_EQ(Message(kTaro, "Send", thread), "code 14805");
    Texts unknownGroup = thread;
    unknownGroup.push_back({"GID", "999"});
    EXPECT_EQ(Message(kTaro, "Send", unknownGroup), "code 14814");
    EXPECT_EQ(StoreRows(), before) << "a refused thread left something behind";
    // Without a "BID" there is no thread to change, which has its own code, 14815. The changes
    // further down name one.
    EXPECT_EQ(Message(kTaro, "Modify", thread), "code 14815");

    const std::string category = NewCategory("news", {"taro"});
    ASSERT_GT(std::atoi(category.c_str()), 0) << category;
    Texts inCategory = thread;
    inCategory.push_back({"CID", category});
    // Send answers the id of the new thread. An error such as "code 14805" starts with a letter,
    // so atoi gives 0 and the check below stops the test.
    const std::string id = Message(kTaro, "Send", inCategory);
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    // The category id goes in the second argument while the first stays 0.
    EXPECT_EQ(Message(kTaro, "GetMessageBox", {}, {IntegerValue(0), IntegerValue(std::atoi(category.c_str()))}),
              "(object)");
    EXPECT_EQ(Message(kTaro, "GetMessageBox", {}, {IntegerValue(0), IntegerValue(4242)}), "code 14814");
    // The creator changes the thread; another user may not.
    const Texts change = {{"BID", id}, {"Subject", "lunch at one"}, {"Data", "later"}};
    // The change names the thread by "BID" alone, without category or kind. The refused attempt
    // comes first, so the creator's change afterwards shows that the thread could still be
    // changed.
    EXPECT_EQ(Message(kHanako, "Modify", change), "code 14823");
    EXPECT_EQ(Message(kTaro, "Modify", change), "(null)");
}

TEST_F(MessageBoard, CategoryMembersAndNonMembers)
{
    const std::string category = NewCategory("sales", {"taro"});
    ASSERT_GT(std::atoi(category.c_str()), 0) << category;
    // The category id as a ready argument list, shared by the calls below that take it as their
    // only argument.
    const std::vector<HValue> id = {IntegerValue(std::atoi(category.c_str()))};
    EXPECT_EQ(Message(kTaro, "IsCategoryMember", {}, id), "1");
    // Not false: null.
    EXPECT_EQ(Message(kHanako, "IsCategoryMember", {}, id), "(null)");
    EXPECT_EQ(Message(kNobody, "IsCategoryMember", {}, id), "(null)");
    // An empty name is refused with the same code on creating and on renaming. An id of 0 counts
    // as no box named and gives 14805, as for a thread.
    EXPECT_EQ(Message(kAdministrator, "CreateCategory", {}, {TextValue("")}), "code 10204");
    EXPECT_EQ(Message(kAdministrator, "ModifyCategory", {{"Name", ""}}, id), "code 10204");
    EXPECT_EQ(Message(kAdministrator, "ModifyCategory", {{"Name", "x"}}, {IntegerValue(0)}), "code 14805");
    // The "UID" entries replace the member list and do not add to it: only hanako is sent, so she
    // becomes a member and taro stops being one, as the next two checks show.
    EXPECT_EQ(Message(kAdministrator, "ModifyCategory", {{"Name", "sales 2"}, {"UID", Id("hanako")}}, id), "1");
    EXPECT_EQ(Message(kHanako, "IsCategoryMember", {}, id), "1");
    EXPECT_EQ(Message(kTaro, "IsCategoryMember", {}, id), "(null)");
    EXPECT_EQ(Message(kAdministrator, "DeleteCategory", {}, id), "(null)");
    // Once deleted, the category answers as one that never existed, not as one that taro may not
    // see.
    EXPECT_EQ(Message(kTaro, "GetMessageBox", {}, {IntegerValue(0), id[0]}), "code 14814");
}

TEST_F(MessageBoard, PagesOfThePublicWhatsNewList)
{
    const std::string category = NewCategory("open", {"taro", "hanako"});
    ASSERT_GT(std::atoi(category.c_str()), 0) << category;
    // All 45 threads are sent within one request. Kind, category and text stay in the request's
    // arguments and only "Subject" is replaced before each Send.
    const std::string made = Run(kTaro, {{"BC", "1"}, {"CID", category}, {"Data", "x"}}, [] {
        int made = 0;
        for (int i = 0; i < 45; ++i) {
            GetRequestArgs().FindOrAdd("Subject")->GetValue().SetString(("thread " + std::to_string(i)).c_str());
            // The comparison adds 1 for an id and 0 for an error, so the total is 45 only when no
            // thread was refused.
            made += std::atoi(Call("Message", "Send").c_str()) > 0;
        }
        return std::to_string(made);
    });
    ASSERT_EQ(made, "45");
    // The pages of 20 over 45 threads; the starts land in "P" and "N".
    const struct {
        int start;
        const char* previous;
        const char* next;
    } cases[] = {{0, "-1", "20"}, {20, "0", "40"}, {40, "20", "-1"}, {5, "0", "25"}, {60, "40", "-1"}, {80, "25", "-1"}};
    // The previous start is the start less 20 but not below 0, so 5 gives 0; the next is the start
    // plus 20, or -1 once that passes the 45 threads, so 40 gives -1. A start of 80 would step
    // back to 60, which is still past the end, and the answer is 25, the start of the last 20
    // threads (45 - 20).
    for (const auto& c : cases) {
        const std::string pages = Run(kHanako, {}, [&] {
            // The method writes both starts into the request's arguments under the names it is
            // given, so they have to be read before this request ends.
            const std::string listed = Call("Message", "GetListIndex", {},
                                            {IntegerValue(c.start), IntegerValue(20), TextValue("P"), TextValue("N")});
            const HValue previous = GetRequestArgs().GetValue("P");
            const HValue next = GetRequestArgs().GetValue("N");
            return listed + " " + std::to_string(previous.GetInt()) + " " + std::to_string(next.GetInt());
        });
        // The leading "1" is the method's own answer. Start 0 is expected to read "1 -1 20".
        EXPECT_EQ(pages, std::string("1 ") + c.previous + " " + c.next) << "start " << c.start;
    }
    EXPECT_EQ(Message(kNobody, "GetListIndex", {}, {IntegerValue(0), IntegerValue(20), TextValue("P"), TextValue("N")}),
              "code 10102");
    // With the fourth argument missing there is no name for the next start, and the call is
    // refused with 501.
    EXPECT_EQ(Message(kTaro, "GetListIndex", {}, {IntegerValue(0), IntegerValue(20), TextValue("P")}), "code 501");
}

TEST_F(MessageBoard, SubscriptionsAreTheUsersOwn)
{
    const std::string category = NewCategory("club", {"taro"});
    const std::string thread = Message(kTaro, "Send", {{"BC", "1"}, {"CID", category}, {"Subject", "s"}, {"Data", "x"}});
    ASSERT_GT(std::atoi(thread.c_str()), 0) << thread;
    // Repeated "Category" entries are all kept, in their order. This test creates neither category
    // 77 nor group 5, and Subscribe stores them all the same.
    EXPECT_EQ(Message(kTaro, "Subscribe", {{"Category", category}, {"Category", "77"}, {"Group", "5"}}), "(null)");
    EXPECT_EQ(Setting(kTaro, "SubscribeCategories"), category + ",77");
    EXPECT_EQ(Setting(kTaro, "SubscribeGroups"), "5");
    EXPECT_EQ(Setting(kHanako, "SubscribeCategories"), "");
    // With a "BID" the request is about one thread: Unsubscribe enters its id in the user's
    // "Unsubscribe" record.
    EXPECT_EQ(Message(kTaro, "Unsubscribe", {{"BC", "1"}, {"BID", thread}}), "(null)");
    const uint32_t id = static_cast<uint32_t>(std::atoi(thread.c_str()));
    EXPECT_EQ(Setting(kTaro, "Unsubscribe", id), "1 with it");
    EXPECT_EQ(Setting(kHanako, "Unsubscribe", id), "");
    // Subscribing to the thread again takes its id out of that record and leaves the record empty,
    // hence "0" and not the "" of hanako, who has none.
    EXPECT_EQ(Message(kTaro, "Subscribe", {{"BC", "1"}, {"BID", thread}}), "(null)");
    EXPECT_EQ(Setting(kTaro, "Unsubscribe", id), "0");
    EXPECT_EQ(Message(kNobody, "Subscribe", {{"Category", category}}), "code 10102");
}

TEST_F(MessageBoard, TheCleanUpNamesItsBoxes)
{
    // The date lies far enough ahead for a thread written in this test to count as old, so only
    // the box decides what is counted.
    const Texts old = {{"BC", "1"}, {"DeleteDate", "da.2031.1.1"}};
    // Works on a copy of the common entries, so one call's box does not stay behind for the next.
    const auto box = [&](const char* gid) {
        Texts texts = old;
        texts.push_back({"GID", gid});
        return texts;
    };
    EXPECT_EQ(Message(kAdministrator, "GetDeleteCount", old), "code 14805");
    // A letter that stands for no kind of box matches nothing and answers 0, whereas a "G" with an
    // unknown group number is an error.
    EXPECT_EQ(Message(kAdministrator, "DeleteAll", box("X5")), "0");
    EXPECT_EQ(Message(kAdministrator, "DeleteAll", box("G9")), "code 14814");
    EXPECT_EQ(Message(kAdministrator, "GetDeleteCount", {{"BC", "1"}, {"GID", "-1"}, {"DeleteDate", "nothing"}}),
              "code 10401");
    const std::string category = NewCategory("old", {"taro"});
    const std::string thread = Message(kTaro, "Send", {{"BC", "1"}, {"CID", category}, {"Subject", "s"}, {"Data", "x"}});
    ASSERT_GT(std::atoi(thread.c_str()), 0) << thread;
    // Box "-1" takes in the thread whatever its category, "F" with the id takes that category
    // only, and "0" finds nothing here.
    EXPECT_EQ(Message(kAdministrator, "GetDeleteCount", box("-1")), "1");
    EXPECT_EQ(Message(kAdministrator, "GetDeleteCount", box(("F" + category).c_str())), "1");
    EXPECT_EQ(Message(kAdministrator, "GetDeleteCount", box("0")), "0");
    // A number past 32 bits names no box, rather than wrapping round to
    // the category's id.
    const std::string wrapped = "F" + std::to_string(4294967296ULL + std::stoull(category));
    // With category 3 the text is "F4294967299", which cut to 32 bits would be 3 again. This and
    // the trailing "x" are asked while the thread still exists; after the deletion 0 would prove
    // nothing.
    EXPECT_EQ(Message(kAdministrator, "GetDeleteCount", box(wrapped.c_str())), "0");
    EXPECT_EQ(Message(kAdministrator, "GetDeleteCount", box(("F" + category + "x").c_str())), "0");
    // DeleteAll answers how many threads it removed, and the count over all boxes then falls to 0.
    EXPECT_EQ(Message(kAdministrator, "DeleteAll", box(("F" + category).c_str())), "1");
    EXPECT_EQ(Message(kAdministrator, "GetDeleteCount", box("-1")), "0");
    // "BC" chooses between the two limits, and an ordinary user may ask for them.
    for (const auto& [bc, most] : {std::pair{"0", "100"}, std::pair{"1", "10000"}})
        EXPECT_EQ(Message(kTaro, "GetDeleteMax", {{"BC", bc}}), most);
    // Without a "DBID" the answer is a bare 1; only a named store gives its real limit, which is
    // larger.
    EXPECT_EQ(Message(kAdministrator, "GetDatabaseMax"), "1");
    EXPECT_GT(std::atoi(Message(kAdministrator, "GetDatabaseMax", {{"DBID", "1"}}).c_str()), 1);
    // The thread was deleted above, so this names something that no longer exists, and the call
    // still answers null and not an error.
    EXPECT_EQ(Message(kAdministrator, "MoveMessages", {{"BC", "0"}, {"EID", thread}}), "(null)");
}

// Every method that changes the boards or the store settings refuses a
// guest, an ordinary user, the administrator without the form and each
// request another site can forge, and changes no store.
TEST_F(MessageBoard, BoardsAndSettingsChangeOnlyFromTheAdministratorsForm)
{
    // The category and the thread really exist, so the requests below that name them would have
    // something to change if they were let through.
    const std::string category = NewCategory("staff", {"taro"});
    const std::string thread = Message(kTaro, "Send", {{"BC", "1"}, {"CID", category}, {"Subject", "s"}, {"Data", "x"}});
    ASSERT_GT(std::atoi(thread.c_str()), 0) << thread;
    const struct {
        const char* method;
        Texts texts;
        std::vector<HValue> arguments;
    } cases[] = {
        {"CreateCategory", {{"UID", Id("taro")}}, {TextValue("more")}},
        {"ModifyCategory", {{"Name", "renamed"}}, {IntegerValue(std::atoi(category.c_str()))}},
        {"DeleteCategory", {}, {IntegerValue(std::atoi(category.c_str()))}},
        {"SetFolderAccess", {{"CID", category}, {"All", "0"}}, {}},
        {"MoveMessages", {{"BC", "1"}, {"EID", thread}, {"PID", "0"}, {"FID", "0"}}, {}},
        {"DeleteMessages", {{"EID", thread}}, {}},
        {"DeleteAll", {{"BC", "1"}, {"GID", "-1"}, {"DeleteDate", "da.2031.1.1"}}, {}},
        {"SetDatabaseMax", {{"DBID", "1"}}, {IntegerValue(50)}},
        {"ImportBulletinCSV", {{"CID", category}, {"fencoding", "UTF-8"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // These requests do not go through Run, so the body does the preparation itself: classes
        // and services first, then the arguments, then the call.
        ExpectOnlyTheAdministratorsForm([&] {
            RegisterStoredClasses();
            InstallProgramServices();
            for (const auto& [name, text] : c.texts) {
                HProperty* item = GetRequestArgs().AddNew();
                item->SetName(name.c_str());
                item->GetValue().Parse(text.c_str(), static_cast<int>(text.size()));
            }
            // The page's names ("DeleteDate") are read through its host.
            HQVScriptHost host;
            // The host lives only inside this block, so it is taken out again after the call;
            // otherwise the program would keep a pointer to an object that is gone.
            SetScriptHost(&host);
            Call("Message", c.method, {}, c.arguments);
            SetScriptHost(nullptr);
        });
    }
    // Reading the store settings and the clean-up counts is the
    // administrator's too.
    for (const char* method : {"GetDatabaseMax", "GetDeleteCount"}) {
        // A guest is told to log in (10102), while a known user without the right gets 10104.
        EXPECT_EQ(Message(kNobody, method, {{"DBID", "1"}}), "code 10102") << method;
        EXPECT_EQ(Message(kTaro, method, {{"DBID", "1"}}), "code 10104") << method;
    }
}

// The lists of waiting and published threads over the public what's-new
// list, on 2030-06-15 at noon; each thread's term as a page enters it.
TEST_F(MessageBoard, WaitingAndPublishedThreads)
{
    const std::string open = NewCategory("open", {"taro", "hanako"});
    const std::string closed = NewCategory("closed", {"taro", "hanako"});
    // The threads are written in January, so the terms entered below all still lie ahead at that
    // time.
    now = "dt.2030.1.1.9.0.0";
    const auto thread = [&](const Who& who, const std::string& box, const char* subject, Texts term) {
        Texts texts = {{"BC", "1"}, {"CID", box}, {"Subject", subject}, {"Data", "x"}};
        texts.insert(texts.end(), term.begin(), term.end());
        const std::string id = Message(who, "Send", texts);
        EXPECT_GT(std::atoi(id.c_str()), 0) << subject << ": " << id;
    };
    // For "Publish", 6 and 15 the entries are "SetPublish" 1, "PublishDate.Year" 2030,
    // "PublishDate.Month" 6 and "PublishDate.Day" 15.
    const auto date = [](const char* kind, int month, int day) {
        const std::string prefix = std::string(kind) + "Date.";
        return Texts{{std::string("Set") + kind, "1"}, {prefix + "Year", "2030"}, {prefix + "Month", std::to_string(month)},
                     {prefix + "Day", std::to_string(day)}};
    };
    // One thread for each side of the limits: a start today or in July, an end today or yesterday,
    // and no term at all.
    thread(kTaro, open, "no term", {});
    thread(kTaro, open, "from today", date("Publish", 6, 15));
    thread(kTaro, open, "until today", date("Finish", 6, 15));
    thread(kTaro, open, "until yesterday", date("Finish", 6, 14));
    thread(kTaro, open, "taro from July", date("Publish", 7, 1));
    thread(kHanako, open, "hanako from July", date("Publish", 7, 1));
    thread(kTaro, closed, "in the closed box", {});
    // The box is closed only after taro's thread is in it, so what is tested is the reading of an
    // existing thread and not the sending.
    ASSERT_EQ(Message(kAdministrator, "SetFolderAccess", {{"CID", closed}, {"All", "0"}}), "(null)");

    // From here the requests run in the middle of the day on which one term starts and another
    // ends.
    now = "dt.2030.6.15.12.0.0";
    const auto list = [&](const char* method, std::vector<HValue> more) {
        // The relation object is found inside the request that uses it. "(no list)" means the
        // relation was missing, "(null)" that the method answered nothing, so a failure tells
        // which.
        return Run(kTaro, {}, [&] {
            HTarget* forum = InterfaceOf<HTarget>(GetQVSystem()->GetObject("Forum"));
            HObject* relation = forum ? forum->GetRelation("PublicWhatsNew", RELATION_MAP, nullptr) : nullptr;
            if (!relation)
                return std::string("(no list)");
            std::vector<HValue> arguments = {HValue().SetObject(relation)};
            arguments.insert(arguments.end(), more.begin(), more.end());
            HArgs args;
            for (const HValue& value : arguments)
                args.Add(value);
            HObject* rows = GetQVSystem()->GetObject("Command")->GetObject("Message")->Call(method, args)->GetObject();
            if (!rows)
                return std::string("(null)");
            // 100 rows are far more than the seven threads written, so a short page cannot pass
            // for a filtered list.
            rows->SetProperty("Rows", HValue().SetInt(100));
            std::vector<std::string> subjects;
            for (HIterator* it = InterfaceOf<HCollection>(rows)->GetIterator(); it && it->HasNext();)
                subjects.push_back(it->GetNext()->GetProperty("Subject")->GetString());
            // Sorting makes the expected text independent of the order in which the rows come.
            std::sort(subjects.begin(), subjects.end());
            std::string text;
            for (const std::string& subject : subjects)
                text += subject + ";";
            return text;
        });
    };
    // Both ends of a term include their whole day: at noon the thread from today is already there
    // and the one until today still is. With 0 the closed box's thread is listed too; with 1,
    // below, it is left out.
    EXPECT_EQ(list("GetPublishingMessageRowSet", {IntegerValue(0)}),
              "from today;in the closed box;no term;until today;");
    EXPECT_EQ(list("GetPublishingMessageRowSet", {IntegerValue(1)}), "from today;no term;until today;");
    // Only the caller's own waiting threads are listed: hanako's thread from July is missing, and
    // so is taro's that ended yesterday.
    EXPECT_EQ(list("GetMyWaitingMessageRowSet", {}), "taro from July;");
    // The closed box itself, which lists its threads, is handed out to the
    // administrator only.
    const std::vector<HValue> closedBox = {IntegerValue(0), IntegerValue(std::atoi(closed.c_str()))};
    EXPECT_EQ(Message(kTaro, "GetMessageBox", {}, closedBox), "code 10103");
    EXPECT_EQ(Message(kAdministrator, "GetMessageBox", {}, closedBox), "(object)");
    EXPECT_EQ(Message(kTaro, "GetMessageBox", {}, {IntegerValue(0), IntegerValue(std::atoi(open.c_str()))}),
              "(object)");
}

TEST_F(MessageBoard, ReadTimesAndThreadsLeftWithoutABox)
{
    const std::string category = NewCategory("temporary", {"taro"});
    const std::string thread = Message(kTaro, "Send", {{"BC", "1"}, {"CID", category}, {"Subject", "s"}, {"Data", "x"}});
    ASSERT_GT(std::atoi(thread.c_str()), 0) << thread;
    EXPECT_EQ(Message(kTaro, "UpdateAccessTime", {{"BID", thread}}), "(null)");
    const uint32_t id = static_cast<uint32_t>(std::atoi(thread.c_str()));
    EXPECT_EQ(Setting(kTaro, "Read", id), "1 with it");
    EXPECT_EQ(Setting(kHanako, "Read", id), "");
    // Asked before the category is deleted, so the 1 below can only come from the thread that lost
    // its box.
    EXPECT_EQ(Message(kAdministrator, "UnclassifiedMessagesExist"), "0");
    // The category goes; its thread stays, unclassified.
    EXPECT_EQ(Message(kAdministrator, "DeleteCategory", {}, {IntegerValue(std::atoi(category.c_str()))}), "(null)");
    EXPECT_EQ(Message(kAdministrator, "UnclassifiedMessagesExist"), "1");
    EXPECT_EQ(Message(kNobody, "UnclassifiedMessagesExist"), "code 10102");
}

} // namespace
