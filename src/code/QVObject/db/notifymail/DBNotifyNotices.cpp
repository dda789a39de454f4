// Record notices from notification entries (see DBNotifyNotices.h).
#include "QVObject/db/notifymail/DBNotifyNotices.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/notifymail/DBNotifyEvents.h"
#include "QVObject/db/notifymail/HDBNotificationMailWriter.h"
#include "QVObject/db/notifymail/HMailHeaderCreator.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "QVObject/mailformat/MailDate.h"
#include "QVObject/mailformat/MimeHeaderDecode.h"
#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/strings/HBasicString.h"
#include "objects/model/HObject.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Turns queue entries and received notification mails into the user's notices, one per record and
// one under number 0 for the whole database. Queue entries arrive through the handlers registered
// for "Library"; a mail is first made into an entry, and both end in ApplyRecordNotice or
// ApplyDatabaseNotice. Those weigh the entry's time against the user's last access and against the
// notice already there, and Fill then writes the result. A comment notice laid over another kind
// keeps that one in "BackUp", from which ApplyCommentsDeleted can bring it back.
constexpr int kReminderType = 12;
constexpr int kCommentType = 10;

// The second line of an entry carries the condition type as text. A missing or non-numeric line
// gives 0, which is neither the comment nor the reminder type.
int32_t ConditionTypeOf(const HInternalAlertData& alert)
{
    return alert.Lines.size() > 1 ? std::atoi(alert.Lines[1].c_str()) : 0;
}

// The third line carries the comment's id. 0 means there is none, which ApplyRecordNotice takes,
// for a comment entry, as comments having been deleted.
uint32_t CommentIDOf(const HInternalAlertData& alert)
{
    return alert.Lines.size() > 2 ? static_cast<uint32_t>(std::strtoul(alert.Lines[2].c_str(), nullptr, 10)) : 0;
}

// Overwrites every property in kNoticeProperties, so nothing of the earlier notice is left; a
// caller that wants to keep it must call KeepBackUp first.
void Fill(HObject* notice, const HInternalAlertData& alert, uint32_t did, int32_t number, const char* word)
{
    HGeneralSystem* system = GetGeneralSystem();
    // The entry's first line is its own time stamp as text; when it is missing or empty, as for a
    // received mail, the request time stands in.
    const int32_t stamp = !alert.Lines.empty() && !alert.Lines[0].empty()
                              ? [&] {
                                    HValue parsed;
                                    parsed.Parse(alert.Lines[0].c_str(), -1);
                                    return NotifyTimeOf(parsed);
                                }()
                              : (system ? system->GetRequestTime() : 0);
    notice->SetProperty("TimeStamp", HValue().SetTimeStamp(stamp));
    notice->SetProperty("DID", HValue().SetInt(static_cast<int32_t>(did)));
    notice->SetProperty("RNumber", HValue().SetInt(number));
    notice->SetProperty("UID", HValue().SetInt(static_cast<int32_t>(alert.CreateorID)));
    notice->SetProperty("Creater", HValue().SetString(alert.Creator.c_str()));
    notice->SetProperty("CTime", HValue().SetTimeStamp(alert.CTime));
    notice->SetProperty("MID", HValue().SetInt(static_cast<int32_t>(alert.ModifierID)));
    notice->SetProperty("Modifier", HValue().SetString(alert.Modifier.c_str()));
    // The same fallback as in EntryTime, so the stored "MTime" can be compared directly with the
    // time of a later entry.
    notice->SetProperty("MTime", HValue().SetTimeStamp(alert.MTime ? alert.MTime : alert.CTime));
    notice->SetProperty("Type", HValue().SetString(word));
    notice->SetProperty("Subject", HValue().SetString(alert.Subject.c_str()));
    notice->SetProperty("Data", HValue().SetString(alert.Data.c_str()));
    notice->SetProperty("CondType", HValue().SetInt(ConditionTypeOf(alert)));
    if (auto add = GetAlertQueueHooks().addNoticeHistory) {
        if (HObject* entry = add("Library", static_cast<uint32_t>(number), alert.MTime ? alert.MTime : alert.CTime)) {
            entry->SetProperty("DID", HValue().SetInt(static_cast<int32_t>(did)));
            entry->SetProperty("Subject", HValue().SetString(alert.Subject.c_str()));
        }
    }
}

// The same thirteen names that Fill writes. A property added there must be added here too, or a
// restored notice would keep the comment's value for it.
constexpr const char* kNoticeProperties[] = {"TimeStamp", "DID",      "RNumber", "UID",     "Creater",
                                             "CTime",     "MID",      "Modifier", "MTime",  "Type",
                                             "Subject",   "Data",     "CondType"};

// The notice's properties copied into its child "BackUp".
void KeepBackUp(HObject* notice)
{
    // Works only before Fill, which overwrites the properties copied here.
    auto* target = dynamic_cast<HTarget*>(notice);
    if (target == nullptr)
        return;
    HObject* backUp = GetChildObject(notice, "BackUp", IFACE_TARGET, "Object");
    if (backUp == nullptr)
        return;
    for (const char* name : kNoticeProperties)
        backUp->SetProperty(name, *notice->GetProperty(name));
}

int32_t EntryTime(const HInternalAlertData& alert) { return alert.MTime ? alert.MTime : alert.CTime; }

// The notice it covered comes back; without one the notice goes.
void RestoreBackUp(HObject* notice, uint32_t did, int32_t number)
{
    // Reached when a comment notice loses its comment. The properties are copied back directly
    // rather than through Fill, so no new history entry is made.
    HObject* backUp = notice->GetObject("BackUp");
    if (backUp == nullptr) {
        RemoveRecordNotice(did, number);
        return;
    }
    for (const char* name : kNoticeProperties)
        notice->SetProperty(name, *backUp->GetProperty(name));
    notice->RemoveObject("BackUp");
}

int32_t NoticeTime(HObject* notice)
{
    // 0 for no notice, so any later time counts as newer. Also used on a "BackUp" child, which
    // carries the same properties.
    return notice ? NotifyTimeOf(*notice->GetProperty("MTime")) : 0;
}

// Comments of the record were deleted: the newest comment left decides
// against the notice (a comment notice is weighed by the notice it
// covers); with none left a comment notice gives way to what it covered.
void ApplyCommentsDeleted(const HInternalAlertData& alert, uint32_t did, int32_t number, int32_t readTime)
{
    HObject* notice = FindRecordNotice(did, number);
    const int32_t noticeType = notice ? notice->GetProperty("CondType")->GetInt() : 0;
    // A reminder stays whatever happens to the comments.
    if (noticeType == kReminderType)
        return;
    HDBRecordComments* comments = FindRecordComments(FindRecordByNumber(GetDatabaseInner(did, 1), number));
    HObject* latest = comments ? comments->GetLatestComment() : nullptr;
    if (latest == nullptr) {
        if (notice && noticeType == kCommentType)
            RestoreBackUp(notice, did, number);
        return;
    }
    // The deletion entry becomes an entry for the newest remaining comment: writer, time, text and
    // id are replaced, while the subject and the first line stay those of the deletion.
    HInternalAlertData entry = alert;
    entry.CreateorID = entry.ModifierID = latest->GetProperty("UID")->GetDWord();
    const HValue& writer = *latest->GetProperty("Creator");
    entry.Creator = entry.Modifier = writer.GetString() ? writer.GetString() : "";
    entry.CTime = entry.MTime = NotifyTimeOf(*latest->GetProperty("CTime"));
    const HValue& text = *latest->GetProperty("Comment");
    entry.Data = OneLine(text.GetString() ? text.GetString() : "", 128, false);
    entry.Lines.resize(3);
    entry.Lines[1] = std::to_string(kCommentType);
    entry.Lines[2] = std::to_string(latest->GetID());
    const int32_t commentTime = entry.MTime;
    if (notice == nullptr) {
        // Without a notice, the remaining comment gets one only if the user has not opened the
        // record since it was written; a read time of 0 means no known visit.
        if (readTime == 0 || commentTime >= readTime)
            Fill(NewRecordNotice(did), entry, did, number, NoticeKindWord(13));
        return;
    }
    if (noticeType == kCommentType) {
        HObject* backUp = notice->GetObject("BackUp");
        // Example: an edit at 100 is covered by a comment at 120, which is deleted. If the newest
        // comment left is from 90, the edit's notice returns; if it is from 110, the notice is
        // refilled with that comment and the edit stays in "BackUp".
        if (backUp && NoticeTime(backUp) >= commentTime)
            RestoreBackUp(notice, did, number);
        else
            Fill(notice, entry, did, number, NoticeKindWord(13));
        return;
    }
    // The notice is of another kind, so the comment covers it only when strictly newer, and the
    // covered one is saved first.
    if (commentTime > NoticeTime(notice)) {
        KeepBackUp(notice);
        Fill(notice, entry, did, number, NoticeKindWord(13));
    }
}

template <int Kind>
int Handle(const HInternalAlertData& alert)
{
    // A registered handler gets just the entry, so the queue kind is fixed as a template argument,
    // one instance for each kind.
    return Kind == 12 ? ApplyDatabaseNotice(alert) : ApplyRecordNotice(alert, Kind);
}

} // namespace

const char* NoticeKindWord(int kind)
{
    switch (kind) {
    case 9:
        return "ra";
    case 10:
        return "rm";
    case 11:
        return "rd";
    case 12:
        return "rb";
    case 13:
        return "rf";
    case 18:
        return "rr";
    default:
        return "";
    }
}

int ApplyRecordNotice(const HInternalAlertData& alert, int kind)
{
    const uint32_t did = alert.DBKey.GetDWord();
    const int32_t type = ConditionTypeOf(alert);
    if (FindDatabase(did) == nullptr || type > 12)
        return 1;
    const int32_t number = std::atoi(alert.OID.c_str());
    const int32_t entryTime = EntryTime(alert);
    const int32_t readTime = NotifyTimeOf(GetRecordAccessTime(did, static_cast<uint32_t>(number)));
    const bool comment = type == kCommentType || kind == 13;
    // A comment entry without an id has nothing of its own to show, so it must branch off before
    // the time checks below, which would weigh the deletion as if it were news.
    if (comment && CommentIDOf(alert) == 0) {
        ApplyCommentsDeleted(alert, did, number, readTime);
        return 1;
    }
    HObject* notice = FindRecordNotice(did, number);
    if (notice == nullptr) {
        // The read time matters only while no notice exists; an existing notice is weighed by its
        // own time instead.
        if (readTime != 0 && entryTime < readTime)
            return 1;  // he looked at the record after it happened
        Fill(NewRecordNotice(did), alert, did, number, NoticeKindWord(kind));
        return 1;
    }
    const int32_t noticeType = notice->GetProperty("CondType")->GetInt();
    const bool reminder = type == kReminderType;
    if (!reminder && noticeType == kReminderType)
        return 1;
    const int32_t noticeTime = NotifyTimeOf(*notice->GetProperty("MTime"));
    // Equal times change nothing, so an entry delivered twice is applied once. A reminder skips
    // this check and replaces any notice.
    if (!reminder && entryTime <= noticeTime)
        return 1;
    const bool noticeIsComment = noticeType == kCommentType;
    // Example: an edit at 100, then a comment at 110, puts the edit in "BackUp". A second comment
    // at 120 leaves that copy alone, since the covered notice is still the edit. A new edit at 130
    // drops the copy, because it supersedes both.
    if (comment && !noticeIsComment && CommentIDOf(alert) != 0)
        KeepBackUp(notice);
    else if (!comment)
        notice->RemoveObject("BackUp");
    Fill(notice, alert, did, number, NoticeKindWord(kind));
    return 1;
}

int ApplyDatabaseNotice(const HInternalAlertData& alert)
{
    const uint32_t did = alert.DBKey.GetDWord();
    if (FindDatabase(did) == nullptr || ConditionTypeOf(alert) > 12)
        return 1;
    const int32_t entryTime = EntryTime(alert);
    const int32_t viewed = NotifyTimeOf(GetViewAccessTime(did));
    // Only a strictly later view suppresses the entry; one from the same second as the view still
    // makes a notice.
    if (viewed != 0 && viewed > entryTime)
        return 1;
    HObject* notice = FindRecordNotice(did, 0);
    // Unlike a record notice, an entry with the same time as the present notice refills it.
    if (notice && entryTime < NotifyTimeOf(*notice->GetProperty("MTime")))
        return 1;
    Fill(notice ? notice : NewRecordNotice(did), alert, did, 0, "rb");
    return 1;
}

void RegisterLibraryAlertHandlers()
{
    // Kind 18 is the one RunAppReminders queues its reminders under. Any kind registered here
    // needs its word in NoticeKindWord, or its notices get an empty "Type".
    RegisterAlertHandler("Library", 9, &Handle<9>);
    RegisterAlertHandler("Library", 10, &Handle<10>);
    RegisterAlertHandler("Library", 11, &Handle<11>);
    RegisterAlertHandler("Library", 12, &Handle<12>);
    RegisterAlertHandler("Library", 13, &Handle<13>);
    RegisterAlertHandler("Library", 18, &Handle<18>);
}

bool ApplyReceivedNotifyMail(const char* headerBlock, size_t length, const std::string& abstract)
{
    HNotifyHeaderValues values;
    if (!ReadNotifyHeaders(headerBlock, length, values))
        return false;
    long product[3] = {}, did = 0, number = 0, condition = 0, event = 0;
    bool withRecord = true;
    char rest = 0;
    const char* id = values.uniqueID.c_str();
    // The last %c catches trailing text: a result of 7 means seven numbers and nothing after them.
    // With "qv-1-2-3-5-42-7-1" the database is 5, the record 42, the condition 7 and the event 1.
    if (std::sscanf(id, "qv-%ld-%ld-%ld-%ld-%ld-%ld-%ld%c", &product[0], &product[1], &product[2], &did, &number,
                    &condition, &event, &rest) != 7) {
        withRecord = false;
        // An id with six numbers has no record, yet the first attempt has already stored its fifth
        // number here; it must be cleared because OID is built from it.
        number = 0;
        if (std::sscanf(id, "qv-%ld-%ld-%ld-%ld-%ld-%ld%c", &product[0], &product[1], &product[2], &did, &condition,
                        &event, &rest) != 6)
            return false;
    }
    char rebuilt[64];
    // Reading the numbers dropped their leading zeros, so the padding is put back before the
    // comparison: 12, 34 and 56 give "qv-0000000012-00034-00056".
    std::snprintf(rebuilt, sizeof rebuilt, "qv-%010ld-%05ld-%05ld", product[0], product[1], product[2]);
    if (GetNotifyProductID() != rebuilt || did <= 0 || FindDatabase(static_cast<uint32_t>(did)) == nullptr)
        return false;
    HInternalAlertData alert;
    alert.AppName = "Library";
    alert.DBKey.SetInt(static_cast<int32_t>(did));
    alert.OID = std::to_string(number);
    HBasicString<> dateText(values.date.c_str());
    time_t when = 0;
    if (!ParseMailDate(&when, dateText))
        return false;
    // The mail's date serves as the event time, so a mail that arrives late loses to a newer
    // notice or a later visit.
    alert.CTime = alert.MTime = static_cast<int32_t>(when);
    HByteBuffer name;
    int32_t failure = 0;
    // A name that cannot be decoded leaves both name fields unset, and the notice is still made.
    if (DecodeHeaderValue(name, "X-Tarvex-Notify-Name", values.name.c_str(), static_cast<uint32_t>(values.name.size()),
                          &failure) &&
        failure == 0)
        alert.Modifier = alert.Creator = std::string(name.Text() ? name.Text() : "", name.length);
    alert.Data = abstract;
    // The empty first line makes Fill use the request time, and type 0 keeps the entry from
    // counting as a comment or a reminder, so it cannot displace a reminder notice.
    alert.Lines = {"", "0"};
    // Each record mail is applied as kind 10, whatever its event number. The result is true even
    // if the notice turns out not to change.
    if (withRecord)
        ApplyRecordNotice(alert, 10);
    else
        ApplyDatabaseNotice(alert);
    return true;
}
