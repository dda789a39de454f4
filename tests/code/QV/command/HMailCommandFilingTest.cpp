// The "Mail" command's signatures, forwarding rules, mbox import and
// export, mail history and calendar entries, one request per step: the
// limits of the rule form, rules changed only from the user's own posted
// form, an import that removes its upload, and the schedule form written
// from a mail's calendar part.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MailCommandFixture.h"
#include "PythonReference.h"
#include "QVObject/mail/HMailHistoryList.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFilters.h"
#include "QVObject/mail/MailHistory.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSizes.h"
#include "objects/model/HPersist.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"

namespace {

// Sends "Mail" commands through the base fixture as a chosen actor and checks the answer text,
// such as "(null)" for a plain success or "code 501" for a refusal. State is then read back in a
// further request, and many refusals are also checked by comparing StoreRows from before and
// after. The steps of a test build on each other: an ID or a rule made early is used later, so
// their order matters. The helpers here render an actor's forwarding rules as one string, build a
// valid rule form that a test can extend, and put an mbox file at the path the import reads.
class MailCommandFiling : public MailCommandFixture {
protected:
    // The rules of the actor: "name[conditions]{uids}<addresses>;".
    std::string Rules(Actor actor)
    {
        // The list is turned into text while the request is still open, so no rule pointer is used
        // after it ends. A rule "boss" with one condition, two uids and no address reads
        // "boss[1]{5,6,}{};", with a comma after each value.
        return InRequest(actor, [] {
            std::string text;
            HContainerList* rules = GetAutoForwardRuleList();
            for (HIterator* it = rules->GetIterator(); it->HasNext();) {
                HObject* rule = it->GetNext();
                text += std::string(rule->GetProperty("Name")->GetString()) + "[" +
                        std::to_string(rule->GetProperty("ConditionCount")->GetInt()) + "]";
                for (const char* list : {"UIDs", "Addresses"}) {
                    text += "{";
                    auto* values = InterfaceOf<HVector>(InterfaceOf<HTarget>(rule)->GetObject(list));
                    // A list that yields no vector still gets its pair of braces, so the first
                    // pair always means UIDs and the second Addresses.
                    for (int32_t i = 0; values && i < values->GetCount(); ++i)
                        text += std::string(values->GetAt(i)->GetString()) + ",";
                    text += "}";
                }
                text += ";";
            }
            return text;
        });
    }
    static Parameters RuleForm(const std::string& name, std::vector<std::pair<std::string, std::string>> more = {})
    {
        // The defaults go in front of the extra fields, so {{"ID", id}} follows a complete
        // one-condition, one-address rule. No uidCount is given, which is why such rules show "{}"
        // for their uids.
        more.insert(more.begin(), {{"Name", name}, {"ConditionCount", "1"}, {"Type0", "From"},
                                   {"Text0", "boss@example.com"}, {"Expr0", "CO"}, {"addressCount", "1"},
                                   {"address0", "me@elsewhere.example"}});
        return Form(more);
    }
    std::filesystem::path UploadedMbox(Actor actor)
    {
        // Any actor other than kUser gets the admin's path, so an upload for another account would
        // need a further case here.
        return scratch / ("tx5/file/Mail/" + std::to_string(userIDs[actor == kUser ? "taro" : "admin"]) + ".mbox");
    }
    void Upload(Actor actor, const std::string& bytes)
    {
        // An ofstream does not create directories, and its failure to open would pass silently.
        // The temporary stream is closed at the end of its statement, so the bytes are on disk
        // before the import command runs.
        std::filesystem::create_directories(UploadedMbox(actor).parent_path());
        std::ofstream(UploadedMbox(actor), std::ios::binary) << bytes;
    }
};

TEST_F(MailCommandFiling, SignaturesKeepValidNames)
{
    const std::string first = Mail(kUser, "AddSignature", Form({{"Name", "Work"}, {"Data", "-- \nTaro"}}));
    // The answer must be a positive ID, since the later steps change and delete this signature. An
    // answer such as "code 10204" makes stoi throw, which fails the test as well.
    ASSERT_GT(std::stoi(first), 0);
    // The two bytes are the start of a three-byte UTF-8 character, cut short.
    EXPECT_EQ(Mail(kUser, "AddSignature", Form({{"Name", "\xe3\x81"}, {"Data", "x"}})), "code 10204");
    EXPECT_EQ(Mail(kUser, "ModifySignature", Form({{"ID", first}, {"Name", "Office"}, {"Data", "T."}})), "(null)");
    EXPECT_EQ(Mail(kUser, "ModifySignature", Form({{"ID", "999999"}, {"Name", "x"}})), "code 501");
    // The byte 0xff occurs in no UTF-8 text. This refusal comes after the successful change, so
    // the read below also shows that the name "Office" survived it.
    EXPECT_EQ(Mail(kUser, "ModifySignature", Form({{"ID", first}, {"Name", "\xff"}})), "code 10204");
    // Each call looks the ID up again in a fresh request, and "none" stands for an ID that is no
    // longer in the list.
    const auto signature = [&] {
        return InRequest(kUser, [&] {
            HObject* found = InterfaceOf<HCollection>(GetSignatureList())->GetByID(std::stoul(first));
            return found ? std::string(found->GetProperty("Name")->GetString()) + ":" +
                               found->GetProperty("Data")->GetString()
                         : std::string("none");
        });
    };
    EXPECT_EQ(signature(), "Office:T.");
    // An account that does not exist: nothing happens.
    EXPECT_EQ(Mail(kUser, "SetDefaultSignature", {}, {IntegerValue(999999), ParsedValue(first.c_str())}), "(null)");
    EXPECT_EQ(Mail(kUser, "DeleteSignature", Form({{"ID", first}})), "(null)");
    EXPECT_EQ(signature(), "none");
    // Deleting an ID that is already gone answers like the first deletion, while changing an
    // unknown ID gives 501.
    EXPECT_EQ(Mail(kUser, "DeleteSignature", Form({{"ID", first}})), "(null)");
}

TEST_F(MailCommandFiling, ForwardingRulesKeepTheirLimits)
{
    EXPECT_EQ(Mail(kUser, "GetAutoForwardLimit"), "20");
    // The uid and address fields are numbered from 0 and come with their own counts; both lists
    // must come back complete and in form order.
    EXPECT_EQ(Mail(kUser, "AddAutoForwardRule",
                   Form({{"Name", "boss"}, {"ConditionCount", "1"}, {"Type0", "From"}, {"Text0", "boss@example.com"},
                         {"Expr0", "CO"}, {"uidCount", "2"}, {"uid0", "5"}, {"uid1", "6"}, {"addressCount", "2"},
                         {"address0", "me@elsewhere.example"}, {"address1", "second@elsewhere.example"}})),
              "(null)");
    EXPECT_EQ(Rules(kUser), "boss[1]{5,6,}{me@elsewhere.example,second@elsewhere.example,};");

    // One blank subject condition is no condition at all.
    EXPECT_EQ(Mail(kUser, "AddAutoForwardRule",
                   Form({{"Name", "all"}, {"ConditionCount", "1"}, {"Type0", "Subject"}, {"Text0", ""},
                         {"Expr0", "CO"}, {"addressCount", "1"}, {"address0", "all@elsewhere.example"}})),
              "(null)");
    EXPECT_NE(Rules(kUser).find("all[0]{}{all@elsewhere.example,};"), std::string::npos) << Rules(kUser);

    // The three refusals below share this snapshot, so none of them may leave a trace in the
    // store.
    const auto before = StoreRows();
    // The bytes c0 af are an overlong encoding of "/", which is not valid UTF-8.
    EXPECT_EQ(Mail(kUser, "AddAutoForwardRule", RuleForm("\xc0\xaf")), "code 10204");
    // The form carries the count without a single Type, Text or Expr field, so the number 1001 by
    // itself has to bring the refusal.
    EXPECT_EQ(Mail(kUser, "AddAutoForwardRule", Form({{"Name", "many"}, {"ConditionCount", "1001"}})), "code 14713");
    EXPECT_EQ(Mail(kUser, "ModifyAutoForwardRule", RuleForm("lost", {{"ID", "999999"}})), "code 501");
    EXPECT_EQ(StoreRows(), before);

    // Twenty rules, and no twenty-first.
    InRequest(kUser, [] {
        // "boss" and "all" already exist, so i from 2 to 19 adds eighteen rules and brings the
        // total to twenty. The answers are not looked at here; a rule that failed to be added
        // would show below, where the next one must be refused.
        for (int i = 2; i < 20; ++i) {
            HCGIArgs& request = GetRequestArgs();
            // All turns share one request, so the fields of the previous rule are cleared before
            // the next form is filled in.
            request.DeleteAll();
            for (const auto& [name, value] : RuleForm("rule " + std::to_string(i)))
                request.Add(name.c_str())->GetValue() = value;
            Call("Mail", "AddAutoForwardRule");
        }
        return std::string();
    });
    const auto twenty = StoreRows();
    EXPECT_EQ(Mail(kUser, "AddAutoForwardRule", RuleForm("one more")), "code 14712");
    EXPECT_EQ(StoreRows(), twenty);

    // The head of the list is the rule added first, "boss", as the check for "chief" at the front
    // confirms.
    const std::string id = InRequest(kUser, [] {
        return std::to_string(GetAutoForwardRuleList()->GetHead()->GetID());
    });
    // A change is accepted even with all twenty places taken, since it adds no rule.
    EXPECT_EQ(Mail(kUser, "ModifyAutoForwardRule", RuleForm("chief", {{"ID", id}})), "(null)");
    // rfind with position 0 tests the start of the text, so the changed rule has kept its place.
    // The form replaces the lists and does not merge them: uids 5 and 6 are gone and one address
    // is left of two.
    EXPECT_EQ(Rules(kUser).rfind("chief[1]{}{me@elsewhere.example,};", 0), 0u) << Rules(kUser);
    EXPECT_EQ(Mail(kUser, "DeleteAutoForwardRule", Form({{"ID", id}})), "(null)");
    EXPECT_EQ(Rules(kUser).find("chief"), std::string::npos);
    // The deletion left nineteen rules, so the same form that met 14712 above is now accepted.
    EXPECT_EQ(Mail(kUser, "AddAutoForwardRule", RuleForm("one more")), "(null)");
}

// A rule sends the user's mail away: another site's link or form must not
// add, change or remove one.
TEST_F(MailCommandFiling, ForwardingRulesChangeOnlyFromTheUsersOwnForm)
{
    // From gives a number, 0 for success. The rule has to exist before the forgeries run, because
    // two of them name its ID.
    ASSERT_EQ(From(kPostWithKey, [&] { Call("Mail", "AddAutoForwardRule", RuleForm("first")); }), 0);
    const std::string id = InRequest(kAdmin, [] {
        return std::to_string(GetAutoForwardRuleList()->GetHead()->GetID());
    });
    // The change and the deletion carry the ID of a real rule, so they cannot be refused merely
    // for naming an unknown one.
    const struct {
        const char* method;
        Parameters form;
    } rows[] = {
        {"AddAutoForwardRule", RuleForm("forged")},
        {"ModifyAutoForwardRule", RuleForm("forged", {{"ID", id}})},
        {"DeleteAutoForwardRule", Form({{"ID", id}})},
    };
    // Each method meets each kind of forged request and must answer 14011; a guest is turned away
    // with 10102 instead. The snapshot is taken anew per method, so a change is reported under the
    // method that made it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.method);
        const auto before = StoreRows();
        for (const Request forgery : kForgeries)
            EXPECT_EQ(From(forgery, [&] { Call("Mail", row.method, row.form); }), 14011) << kRequestNames[forgery];
        EXPECT_EQ(As(kGuest, [&] { Call("Mail", row.method, row.form); }), 10102);
        EXPECT_EQ(StoreRows(), before);
    }
    EXPECT_EQ(Rules(kAdmin), "first[1]{}{me@elsewhere.example,};");
    // The deletion form that was refused above works from the user's own post, which shows that
    // the refusal depended on the request and not on the form.
    EXPECT_EQ(From(kPostWithKey, [&] { Call("Mail", "DeleteAutoForwardRule", Form({{"ID", id}})); }), 0);
    EXPECT_EQ(Rules(kAdmin), "");
}

TEST_F(MailCommandFiling, AnMboxUploadIsImportedIntoTheFolderAndRemoved)
{
    const std::string work = Mail(kUser, "Add", Form({{"Name", "Archive"}}));
    // A line that starts with "From " opens a message in an mbox, so a body line of that kind is
    // quoted as ">From". The text therefore holds two messages, not three.
    Upload(kUser, "From first@example.com Mon Jul  1 10:00:00 2024\n"
                  "From: first@example.com\nSubject: one\n\nfirst body\n>From the start\n\n"
                  "From second@example.com Tue Jul  2 10:00:00 2024\n"
                  "From: second@example.com\nSubject: two\n\nsecond body\n");
    EXPECT_EQ(Mail(kUser, "ImportMailsFromMbox", {}, {IntegerValue(0), ParsedValue(work.c_str())}), "(null)");
    EXPECT_FALSE(std::filesystem::exists(UploadedMbox(kUser)));
    EXPECT_EQ(InRequest(kUser, [&] {
                  std::string subjects;
                  HFolder* folder = GetMailFolder(std::stoul(work));
                  // The mails are visited in ascending order, and the expected "one;two;" is the
                  // order they have in the file.
                  WalkMailsAscending(GetMailFolderElements(folder), false, [&](HPersist* mail) {
                      subjects += std::string(mail->GetProperty("Subject")->GetString()) + ";";
                  });
                  return subjects;
              }),
              "one;two;");

    // No message at all: 11131, and the upload is gone all the same.
    Upload(kUser, "no mbox here\n");
    const auto before = StoreRows();
    EXPECT_EQ(Mail(kUser, "ImportMailsFromMbox", {}, {IntegerValue(0), TextValue("Inbox")}), "code 11131");
    EXPECT_FALSE(std::filesystem::exists(UploadedMbox(kUser)));
    EXPECT_EQ(StoreRows(), before);
    // Without an upload there is nothing to read.
    EXPECT_EQ(Mail(kUser, "ImportMailsFromMbox", {}, {IntegerValue(0), TextValue("Inbox")}), "code 11131");
}

TEST_F(MailCommandFiling, TheSentAndUnsentFoldersAreNotExported)
{
    MakeSpecialFolders(kUser);
    for (const char* folder : {"sent", "Unsent"}) {
        // The capture is made anew for each folder, so output from one cannot be counted for the
        // other.
        CapturedOutput output;
        EXPECT_EQ(Mail(kUser, "ExportMailsAsMbox", {}, {TextValue(folder)}), "code 301");
        EXPECT_EQ(output.Text(), "") << "nothing was written before the refusal";
    }
    // An unknown folder gets 501, which keeps it apart from the 301 of a folder that exists but
    // may not be exported.
    EXPECT_EQ(Mail(kUser, "ExportMailsAsMbox", {}, {TextValue("999999")}), "code 501");
}

TEST_F(MailCommandFiling, AHistoryWithoutMailsIsGoneWhenAsked)
{
    const uint32_t mail = PutMail(kUser, TextValue("Inbox"), "remembered", "Friend <friend@example.com>");
    // The history is recorded from the mail and then looked up by the bare address, although the
    // sender was given with a display name. A failed lookup becomes "0", which the check below
    // stops on.
    const std::string history = InRequest(kUser, [&] {
        HTarget* element = GetMailElement(mail);
        RecordMailHistory(element);
        HTarget* found = FindMailHistory("friend@example.com", false);
        return std::to_string(found ? found->GetID() : 0);
    });
    ASSERT_NE(history, "0");
    EXPECT_EQ(Mail(kUser, "GetHistory", {}, {ParsedValue(history.c_str())}), "(object)");
    EXPECT_EQ(Mail(kUser, "GetHistoryList", {}, {TextValue("friend@example.com")}), "(object)");
    EXPECT_EQ(InRequest(kUser, [] {
                  return std::to_string(GetMailHistoryList("friend@example.com")->GetCount());
              }),
              "1");
    // The mail goes for good; its history is empty and then removed.
    Mail(kUser, "SetTrash", Form({{"UseTrash", "0"}}));
    // The trash has to be switched off before this step for the mail to be deleted outright.
    // Neither answer is checked here; a mail that stayed would show in the next GetHistory.
    Mail(kUser, "DeleteElements", Form({{"EID", std::to_string(mail)}}));
    EXPECT_EQ(Mail(kUser, "GetHistory", {}, {ParsedValue(history.c_str())}), "(null)");
    // GetHistory has already been asked once at this point, the moment the test's name gives for
    // the removal.
    EXPECT_EQ(InRequest(kUser, [] { return std::to_string(FindMailHistory("friend@example.com", false) != nullptr); }),
              "0");
    // An ID that never existed answers "(null)" too, not an error code.
    EXPECT_EQ(Mail(kUser, "GetHistory", {}, {IntegerValue(999999)}), "(null)");
}

// The schedule entry form from a mail's calendar part, each value read from
// the vCalendar text given here.
TEST_F(MailCommandFiling, ACalendarPartBecomesTheScheduleEntryForm)
{
    // The mail has two parts, addressed below as ".0" for the text and ".1" for the calendar. The
    // event text is joined directly to END:VEVENT, so each line passed in must bring its own CRLF.
    const auto invitation = [&](const std::string& event) {
        return PutRawMail(kUser, TextValue("Inbox"),
                          "From: Hanako <hanako@example.com>\r\nSubject: invitation\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                          "--b\r\nContent-Type: text/plain\r\n\r\nsee it\r\n"
                          "--b\r\nContent-Type: text/calendar\r\n\r\n"
                          "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\n" +
                              event + "END:VEVENT\r\nEND:VCALENDAR\r\n--b--\r\n");
    };
    // The loop start 115 is expected back as RType month with MDay 15, and the 12 of the weekly
    // event as RType week with wday 2, a Tuesday like 13 January 2026.
    const uint32_t monthly = invitation("DTSTART:20260115T100000\r\nDTEND:20260115T113000\r\nX-ZT-EVENT:Meeting\r\n"
                                        "SUMMARY:Monthly\r\nDESCRIPTION:Room 2\r\nX-ZT-DTLOOP-START:115\r\n"
                                        "X-ZT-DTLOOP-END:20261231T000000\r\nATTENDEE;CN=\"Taro\";ROLE=REQ-PARTICIPANT:mailto:taro@example.com\r\n");
    const uint32_t weekly = invitation("DTSTART:20260113T090000\r\nDTEND:20260113T093000\r\nSUMMARY:Weekly\r\n"
                                       "X-ZT-DTLOOP-START:12\r\n");
    // This event runs over three days and has no loop line, so its repeat fields must all stay
    // empty.
    const uint32_t span = invitation("DTSTART:20260110T090000\r\nDTEND:20260112T170000\r\nSUMMARY:Trip\r\n"
                                     "CLASS:PRIVATE\r\n");
    // The day of the month and of the week of the request, in local time.
    const std::time_t clock = std::time(nullptr);
    std::tm local{};
    localtime_r(&clock, &local);
    // A repeat rule fixes one of the two day fields, and the other is filled from the current day:
    // the monthly form takes today's weekday, the weekly form today's day of the month.
    const std::string today = std::to_string(local.tm_mday), weekday = std::to_string(local.tm_wday);
    const auto form = [&](uint32_t mail) {
        return InRequest(kUser, [&] {
            // The command leaves its results in the request's parameters, so they must be read
            // inside the same request. The leading "1" is the command's own answer.
            std::string text = Call("Mail", "OutputVCalendarValues", {}, {Id(mail), TextValue(".1")}) + ";";
            for (const char* name : {"SetDate", "SetTime", "EndDate", "EndTime", "Event", "Detail", "Memo", "RP",
                                     "RType", "WType", "MDay", "wday", "Limit", "LimitDate", "Private"})
                text += std::string(name) + "=" + RequestParameter(name).GetString() + ";";
            // Partners can hold several values, each written as an entry of its own. A mail
            // without an ATTENDEE line adds none, so its text ends at Private.
            for (const std::string& partner : RequestParameterTexts("Partners"))
                text += "Partner=" + partner + ";";
            return text;
        });
    };
    // Dates and times lose their leading zeros: 20260115T100000 becomes da.2026.1.15 and
    // tm.10.0.0. The loop end sets both Limit and LimitDate, and the partner is the attendee's CN,
    // not the address.
    EXPECT_EQ(form(monthly), "1;SetDate=da.2026.1.15;SetTime=tm.10.0.0;EndDate=da.2026.1.15;EndTime=tm.11.30.0;"
                             "Event=Meeting;Detail=Monthly;Memo=Room 2;RP=1;RType=month;WType=;MDay=15;wday=" +
                                 weekday + ";Limit=1;LimitDate=da.2026.12.31;Private=;Partner=Taro;");
    // Without a loop end both Limit fields stay empty. WType is filled for the weekly event but
    // not for the monthly one.
    EXPECT_EQ(form(weekly), "1;SetDate=da.2026.1.13;SetTime=tm.9.0.0;EndDate=da.2026.1.13;EndTime=tm.9.30.0;"
                            "Event=;Detail=Weekly;Memo=;RP=1;RType=week;WType=week;MDay=" +
                                today + ";wday=2;Limit=;LimitDate=;Private=;");
    EXPECT_EQ(form(span), "1;SetDate=da.2026.1.10;SetTime=tm.9.0.0;EndDate=da.2026.1.12;EndTime=tm.17.0.0;"
                          "Event=;Detail=Trip;Memo=;RP=;RType=;WType=;MDay=;wday=;Limit=;LimitDate=;Private=1;");

    // The two repeating events open the "Regular" page, and the one that ends on a later day than
    // it starts opens "Long".
    const struct {
        uint32_t mail;
        const char* pageType;
    } pages[] = {{monthly, "Regular"}, {weekly, "Regular"}, {span, "Long"}};
    for (const auto& page : pages) {
        // PageType is set on the request and is not part of the returned address, so both are
        // taken in one request and joined with a bar.
        const std::string answer = InRequest(kUser, [&] {
            const std::string url = Call("Mail", "GetVCalEntryURL", {}, {Id(page.mail), TextValue(".1")});
            return url + "|" + RequestParameter("PageType").GetString();
        });
        // The closing "&" makes the ID match as a whole: without it, ID 5 would also be found in
        // "id=51".
        EXPECT_NE(answer.find("?page=ScheduleEntry&id=" + std::to_string(userIDs["taro"]) + "&"), std::string::npos)
            << answer;
        EXPECT_EQ(answer.substr(answer.find('|') + 1), page.pageType);
    }
    // A text part, another user's mail, a guest.
    EXPECT_EQ(Mail(kUser, "OutputVCalendarValues", {}, {Id(monthly), TextValue(".0")}), "code 501");
    EXPECT_EQ(Mail(kAdmin, "GetVCalEntryURL", {}, {Id(monthly), TextValue(".1")}), "code 501");
    EXPECT_EQ(Mail(kGuest, "GetVCalEntryURL", {}, {Id(monthly), TextValue(".1")}), "code 10102");
}

// A schedule event as a vCalendar file for a new mail, its fields read back
// by a vCalendar 1.0 reader built on Python's quopri.
TEST_F(MailCommandFiling, AScheduleEventBecomesACalendarFileForAMail)
{
    {
        // The calendar store is written, committed and closed within this block, before the first
        // Calendar request is made.
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/calendar.odbx").c_str(), 3, nullptr));
        HPersist* calendar = store.CreateObject("Object");
        calendar->SetProperty("Private", 1);  // private events are allowed
        ASSERT_EQ(store.SetObject("Calendar", calendar), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    const auto enter = [&](Actor actor, const char* member, const char* detail, bool isPrivate) {
        Parameters event = Form({{"SetDate", "da.2030.5.13"}, {"SetTime", "tm.10.0.0"}, {"EndTime", "tm.11.30.0"},
                                 {"Event", "Meeting"}, {"Detail", detail}, {"Memo", "Room 3"},
                                 {"sUID", std::to_string(userIDs[member])}});
        // The field is left out for an open event and not sent as 0.
        if (isPrivate)
            event.emplace_back("Private", IntegerValue(1));
        const std::string entered = InRequest(actor, [&] { return Call("Calendar", "Entry", event); });
        // atoi gives 0 for an answer such as "code 501", so a refused entry is reported with its
        // text.
        EXPECT_GT(std::atoi(entered.c_str()), 0) << entered;
        return entered;
    };
    const std::string open = enter(kUser, "taro", "Weekly review", false);
    // This event belongs to the admin and is private, which the last refusal below relies on.
    const std::string closed = enter(kAdmin, "admin", "Personnel", true);
    const HValue day = ParsedValue("da.2030.5.13");

    const std::string file = Mail(kUser, "MakeVCalendar", {}, {ParsedValue(open.c_str()), day});
    ASSERT_GT(std::atoi(file.c_str()), 0) << file;
    // "schedule.vcs" is the name stored with the file; on disk it lies in the user's own directory
    // under its ID.
    EXPECT_EQ(Stored(std::stoul(file), "FileName"), "schedule.vcs");
    const std::string path = scratch / ("tx5/file/Personal/" + std::to_string(userIDs["taro"]) + "/" + file);
    const std::string text = ScratchDirectory::Read(path);
    const std::string fields = RunPythonReference("vcalendar_fields.py", text);
    // The comparison starts at X-ZT-EVENT because DTSTAMP comes before it and its value is not
    // fixed. The start of the text is checked separately, up to "DTSTAMP=".
    EXPECT_EQ(fields.substr(fields.find("X-ZT-EVENT")),
              "X-ZT-EVENT=Meeting\nSUMMARY=Weekly review\nDESCRIPTION=Room 3\nDTSTART=20300513T100000\n"
              "DTEND=20300513T113000\nCLASS=PUBLIC\nTZ=+09:00\n")
        << text;
    EXPECT_EQ(fields.rfind("UID=" + std::to_string(userIDs["taro"]) + "\nDTSTAMP=", 0), 0u) << fields;

    // A guest, too few arguments, no such event or date, another user's
    // private event: no file.
    const auto before = StoreRows();
    // A missing argument answers "0", not a code. The day after the event gives 501 like an
    // unknown ID, so the date must match as well, and the admin's private event gives 10103.
    const struct {
        Actor actor;
        std::vector<HValue> arguments;
        const char* answer;
    } refused[] = {
        {kGuest, {ParsedValue(open.c_str()), day}, "code 10102"},
        {kUser, {ParsedValue(open.c_str())}, "0"},
        {kUser, {IntegerValue(999999), day}, "code 501"},
        {kUser, {ParsedValue(open.c_str()), ParsedValue("da.2030.5.14")}, "code 501"},
        {kUser, {ParsedValue(closed.c_str()), day}, "code 10103"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(Mail(c.actor, "MakeVCalendar", {}, c.arguments), c.answer) << c.answer;
    // The snapshot was taken after the successful file was made, so an equal result means that no
    // refused call added one.
    EXPECT_EQ(StoreRows(), before);
}

} // namespace
