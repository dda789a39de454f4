// Schedule notification mails (see ScheduleNotifyMail.h).
#include "QVObject/schedule/ScheduleNotifyMail.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/mailclient/SystemMail.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/EventDescription.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Builds the text of a schedule mail, finds the participants' forwarding addresses and sends the
// mail in batches through the system account. NotifyScheduleByMail is the outer step: it sorts the
// users by their right to the company's address book and calls SendScheduleMails once per group,
// so each group gets a body that fits its right. Addresses come from the forwarding settings that
// SetScheduleNotifyForward stores in the user's calendar entry. The company hooks are shared state
// and may stay unset.
constexpr int kTooLong = 10201;
constexpr int kRecipientRefused = 1115;
constexpr size_t kBatchSize = 50;
constexpr size_t kMaxForwardAddress = 100;
// Indexed by ScheduleMailKind, so the order here must follow that enum.
constexpr const char* kSubjectPrefixes[] = {"[登録] ", "[変更] ", "[削除] ", "[確定] "};
constexpr const char* kNoCompanyRight = "会社情報:※この会社情報を閲覧する権限はありません。\r\n";

HScheduleMailHooks g_hooks;

// A missing collection, id 0 and an unknown id all give null, which lets the name lists and the
// address lookup pass over users or facilities that are gone.
HObject* FindMember(const char* collection, uint32_t id)
{
    auto* members = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject(collection));
    return members && id != 0 ? members->GetByID(id) : nullptr;
}

// The "Name" of each id found in the system collection, joined by ",".
std::string NameList(const char* collection, const std::vector<uint32_t>& ids)
{
    std::string names;
    for (uint32_t id : ids) {
        if (HObject* member = FindMember(collection, id))
            names += (names.empty() ? "" : ",") + PropertyText(member, "Name");
    }
    return names;
}

std::string OneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return text;
}

HObject* FindCompanyCard(HObject* event)
{
    const uint32_t companyId = event->GetProperty("CompanyID")->GetDWord();
    // Null without a company id or without the hook; the mail then has no company lines at all,
    // not even the one about the missing right.
    return companyId != 0 && g_hooks.findCompanyCard ? g_hooks.findCompanyCard(companyId) : nullptr;
}

// The id of the card's address book: the card links to its book by the
// relation "Book"; 0 without card or book.
uint32_t CompanyBookID(HObject* card)
{
    auto* target = InterfaceOf<HTarget>(card);
    HObject* book = target ? target->GetRelation("Book") : nullptr;
    return book ? book->GetID() : 0;
}

std::string CompanyLines(HObject* card, bool company)
{
    if (!company)
        return kNoCompanyRight;
    return "会社名　:" + PropertyText(card, "Name") + "\r\n" + "郵便番号:" + PropertyText(card, "Zip") + "\r\n" + "住所　　:" +
           PropertyText(card, "Address") + "\r\n" + "Tel 　　:" + PropertyText(card, "Tel") + "\r\n";
}

std::string FileLines(HObject* event)
{
    std::string lines;
    HCollection* files = InterfaceOf<HCollection>(event->GetObject("AttachFiles"));
    for (HIterator* it = files ? files->GetIterator() : nullptr; it && it->HasNext();) {
        // The label stands on the first line only; later names are indented with wide blanks to
        // line up beneath it.
        if (HObject* file = it->GetNext())
            lines += (lines.empty() ? "ファイル:" : "　　　　 ") + PropertyText(file, "FileName") + "\r\n";
    }
    return lines;
}

// The addresses of the users, in batches of at most 50 joined by ", ".
std::vector<std::string> AddressBatches(const std::vector<uint32_t>& userIds)
{
    std::vector<std::string> batches;
    // Starts as if a batch were full, so the first address found opens one. Users without an
    // address never open a batch, and the result is empty when nobody has one. 120 addresses give
    // batches of 50, 50 and 20.
    size_t inBatch = kBatchSize;
    for (uint32_t id : userIds) {
        const std::string address = GetScheduleNotifyAddress(id);
        if (address.empty())
            continue;
        if (inBatch == kBatchSize) {
            batches.emplace_back();
            inBatch = 0;
        }
        batches.back() += (inBatch++ == 0 ? "" : ", ") + address;
    }
    return batches;
}

bool MailSwitchedOff(HObject* mailConfig)
{
    const HValue* available = mailConfig ? mailConfig->GetProperty("AvailableScheduleMail") : nullptr;
    // Only a stored 0 switches the mail off; a missing configuration or an unset property does not
    // count as off.
    return available && !available->IsEmpty() && available->GetInt() == 0;
}

} // namespace

void SetScheduleMailHooks(const HScheduleMailHooks& hooks)
{
    g_hooks = hooks;
}

const HScheduleMailHooks& GetScheduleMailHooks()
{
    return g_hooks;
}

std::string GetScheduleNotifyAddress(uint32_t userId)
{
    HObject* user = FindMember("Users", userId);
    // Suspended users are dropped here, so they get no mail even when their forwarding is still
    // set.
    if (!user || user->GetProperty("Suspend")->GetInt() != 0)
        return {};
    return GetForwardMailAddress(FindCalendarUserEntry(userId), user, "NotifyForward", "NotifyForwardType",
                                 "NotifyForwardAddress");
}

void BuildScheduleMailText(HObject* event, std::string& subject, std::string& body, int kind, bool temporary,
                           bool noFacility, bool company)
{
    const std::string title = PropertyText(event, "Title");
    // A kind outside the enum takes the first prefix instead of reading past the array. The title
    // is flattened for the subject because a line break there would end the mail header; the body
    // shows it as stored.
    subject = kSubjectPrefixes[kind >= 0 && kind <= kScheduleMailFix ? kind : 0] + OneLine(title);
    body = temporary ? DescribeCandidateDates(event, noFacility) : "日時　　:" + DescribeEventDate(event) + "\r\n";
    body += "予定　　:" + title + "\r\n";
    if (HObject* card = FindCompanyCard(event))
        body += CompanyLines(card, company);
    body += "参加者　:" + NameList("Users", GetEventUserIds(event)) + "\r\n";
    if (!noFacility)
        body += "設備　　:" + NameList("Facilities", GetEventFacilityIds(event)) + "\r\n";
    body += "メモ　　:\r\n";
    const std::string memo = PropertyText(event, "Memo");
    if (!memo.empty())
        body += memo + "\r\n";
    body += FileLines(event);
}

bool SendScheduleMails(const std::vector<uint32_t>& userIds, HObject* event, int kind, bool temporary,
                       bool noFacility, bool company, std::vector<std::string>* unreached)
{
    std::vector<std::string> batches;
    std::string subject;
    std::string body;
    HSmtpServer server;
    SmtpAuthSettings auth;
    std::string sender;
    // Everything that can be settled before the first send happens in this block. A failure here
    // returns false with unreached untouched, so an empty list does not prove that mail went out.
    try {
        HObject* mailConfig = GetMailConfig();
        if (MailSwitchedOff(mailConfig) || !IsMailAccountReady(mailConfig))
            return false;
        batches = AddressBatches(userIds);
        if (batches.empty())
            return false;
        BuildScheduleMailText(event, subject, body, kind, temporary, noFacility, company);
        server = PrepareSystemSmtp(mailConfig);
        auth = GetSmtpAuthSettings(mailConfig);
        sender = PropertyText(mailConfig, "Mail");
    } catch (const HException&) {
        return false;
    }
    bool allSent = true;
    for (size_t at = 0; at < batches.size(); ++at) {
        // Each batch has its own try, so one that fails cannot undo those already sent. The batch
        // strings go in as blind copies with the visible recipient left empty.
        try {
            SendPlainTextMail(server, auth, sender.c_str(), "", batches[at].c_str(), subject.c_str(), body.c_str());
        } catch (const HToolsException& failure) {
            allSent = false;
            const bool refused = failure.GetCode() == kRecipientRefused;
            // A refused recipient costs just this batch; any other failure is taken to hit the
            // rest as well. If the second of three batches is refused, it alone is listed and the
            // third is still sent; if the connection fails there, the second and third are listed
            // and the loop ends.
            const size_t end = refused ? at + 1 : batches.size();
            if (unreached)
                unreached->insert(unreached->end(), batches.begin() + at, batches.begin() + end);
            if (!refused)
                break;
        }
    }
    return allSent;
}

bool NotifyScheduleByMail(const std::vector<uint32_t>& userIds, HObject* event, int kind, bool temporary,
                          bool noFacility, std::vector<std::string>* unreached)
{
    try {
        HObject* card = FindCompanyCard(event);
        const uint32_t bookId = CompanyBookID(card);
        // Without a card, or with a card that belongs to no book, there is no right to split by,
        // so one mailing goes to all users.
        if (bookId == 0 || !g_hooks.canUseAddressBook)
            return SendScheduleMails(userIds, event, kind, temporary, noFacility, true, unreached);
        std::vector<uint32_t> readers;
        std::vector<uint32_t> others;
        for (uint32_t id : userIds)
            (g_hooks.canUseAddressBook(bookId, id) ? readers : others).push_back(id);
        if (readers.empty() && others.empty())
            return false;
        // The two results are taken separately so that a failure among the readers does not keep
        // the others from being mailed. An empty group counts as done, but a group in which nobody
        // has an address counts as failed.
        const bool readersDone =
            readers.empty() || SendScheduleMails(readers, event, kind, temporary, noFacility, true, unreached);
        const bool othersDone =
            others.empty() || SendScheduleMails(others, event, kind, temporary, noFacility, false, unreached);
        return readersDone && othersDone;
    } catch (...) {
        return false;
    }
}

void SetScheduleNotifyForward(int32_t flag, const char* type, const char* address)
{
    HObject* user = RequireLoginUser();
    const std::string forward = address ? address : "";
    // Counts bytes, not characters, and 100 still passes. The test comes before the entry is
    // fetched, so a refused address changes none of the three settings.
    if (forward.size() > kMaxForwardAddress)
        HTHROW(HServerException, kTooLong);
    HObject* entry = GetCalendarUserData(user->GetID());
    entry->SetProperty("NotifyForward", HValue().SetInt(flag));
    entry->SetProperty("NotifyForwardType", type ? type : "");
    entry->SetProperty("NotifyForwardAddress", forward.c_str());
}
