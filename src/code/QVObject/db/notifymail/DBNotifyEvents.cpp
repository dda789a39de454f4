// Notification events: matching, notification-list entries and mails (see
// DBNotifyEvents.h).
#include "QVObject/db/notifymail/DBNotifyEvents.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "QVObject/common/PropertyText.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/logs/DBOperationLogHooks.h"
#include "QVObject/db/logs/HDBReLookupLogWriter.h"
#include "QVObject/db/notify/DBRecipientRights.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/notifymail/DBNotifyNotices.h"
#include "QVObject/db/notifymail/HDBMailServer.h"
#include "QVObject/db/notifymail/HDBNotificationMailWriter.h"
#include "QVObject/db/notifymail/HMailHeaderCreator.h"
#include "QVObject/db/records/DBBulkRecords.h"
#include "QVObject/db/records/DBRecordLinks.h"
#include "QVObject/db/records/DBRecordReplacer.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/search/DBConditionFactory.h"
#include "QVObject/db/search/DBSearchCondition.h"
#include "QVObject/db/tasks/DBTaskWorkers.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "QVObject/mailclient/SystemMail.h"
#include "TXTools/logs/HLogger.h"
#include "TXTools/process/HException.h"
#include "script/HScriptHost.h"
#include "objects/model/HCollection.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr const char* kMailer = "Tarvex Quaden 10.8";
constexpr const char* kNobody = "ログイン前ユーザー";

// The installation's resource text of a label or code, else ours: a line
// of bare parentheses would tell the administrator nothing.
std::string MailNotifyErrorText(const char* key)
{
    // The members are two plain strings because labels such as "DID" and numeric codes share one
    // table; the caller turns a code into text first, so 5 is looked up as "5".
    struct Default {
        const char* key;
        const char* text;
    };
    static const Default kDefaults[] = {
        {"DID", "アプリID"},
        {"CustomAppName", "アプリ名"},
        {"Detail", "詳細"},
        {"0", "ネットワークの初期化に失敗しました"},
        {"1", "通知メールの送信に失敗しました"},
        {"2", "SMTPサーバーの設定が正しくありません"},
        {"4", "送信者のメールアドレスが正しくありません"},
        {"5", "宛先のメールアドレスが受け付けられませんでした"},
        {"6", "件名が正しくありません"},
        {"7", "本文が正しくありません"},
        {"8", "メールのサイズが大きすぎます"},
        {"9", "SMTPサーバーに接続できません"},
        {"10", "POP before SMTPの認証に失敗しました"},
    };
    // For code 5 the resource path ends in "MailNotifyError.5". A null or an empty resource text
    // both fall through to the built-in table, and a key found in neither place gives "", which
    // leaves that part of the log line blank.
    const std::string path = std::string("Logger.CustomApp.MailNotifyError.") + key;
    const HBasicString<> text = GetScriptHost().GetResourceText(path.c_str());
    if (text.GetText() && *text.GetText())
        return text.GetText();
    for (const Default& entry : kDefaults)
        if (std::strcmp(entry.key, key) == 0)
            return entry.text;
    return "";
}

} // namespace

// A bound hook takes the error over completely and nothing reaches the logger. Otherwise one line
// is built from label and value pairs: database 12 with code 5 and detail "x" gives the database
// label, 12, the name label, the name, the detail label, the text of code 5 and then "(x)". An
// empty detail adds no last bracket.
void LogMailNotifyError(uint32_t did, int32_t code, const std::string& detail)
{
    if (auto log = GetDBNotifyMailHooks().logMailNotifyError) {
        log(did, code, detail);
        return;
    }
    HLogger& logger = HLogger::GetInstance();
    if (!logger.ShouldLog(HLogger::kNotify, "CustomApp", "MailNotifyError"))
        return;
    // The lookup may find no database, and the name may be null; either way the line is still
    // written, with the name left blank.
    HDBDatabase* database = FindDatabase(did);
    const char* name = database ? database->GetProperty("Name")->GetString() : nullptr;
    std::string line = "(" + MailNotifyErrorText("DID") + ")" + std::to_string(did) + "(" +
                       MailNotifyErrorText("CustomAppName") + ")" + (name ? name : "") + "(" +
                       MailNotifyErrorText("Detail") + ")" + MailNotifyErrorText(std::to_string(code).c_str());
    if (!detail.empty())
        line += "(" + detail + ")";
    logger.Write(HLogger::kNotify, "CustomApp", "MailNotifyError", line.c_str());
}

namespace {

// Null when there is no system object. CollectMailAddresses accepts that and then takes just the
// condition's fixed addresses.
HObject* SystemUsers()
{
    HGeneralSystem* system = GetGeneralSystem();
    return system ? system->GetObject("Users") : nullptr;
}

// 0 stands for nobody being logged in. Callers compare it with user ids and store it as the
// modifier's id, so it must stay a value that no user has.
uint32_t LoginUserID()
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system && system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    return user ? user->GetID() : 0;
}

std::string LoginUserName()
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system && system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    return user ? PropertyText(user, "Name") : kNobody;
}

// Whether mails may go out at all: the system's mail switch, the
// database's "Exec" and an SMTP host.
bool IsMailPossible(HObject* inner)
{
    HObject* config = GetMailConfig();
    if (config == nullptr || !GetDBMailServer()->HasSmtpHost())
        return false;
    // A missing or empty switch counts as on; it takes a stored value that reads as 0 to turn mail
    // off. "Exec" below works the other way round: missing or empty means off, and it is tested as
    // text, not as a number.
    const HValue* available = config->GetProperty("AvailableLibraryMail");
    if (available && !available->IsEmpty() && available->GetInt() == 0)
        return false;
    HObject* notification = inner->GetObject("Notification");
    return notification && !PropertyText(notification, "Exec").empty();
}

// Single additions and edits go through the condition's own matching, which can look at the
// record's values and the changed fields. The remaining events compare the kind alone, so a bulk
// edit reaches kEdited conditions but not kValueMatched or kFieldChanged ones, and an import
// counts as an addition.
bool TypeMatchesEvent(HDBNotificationCondition& condition, int32_t event, HObject* inner, HObject* record,
                      const std::vector<uint32_t>& changed)
{
    const int32_t type = condition.GetEventType();
    switch (event) {
    case kNotifyAdded:
        return condition.MatchesAdded(inner, record);
    case kNotifyEdited:
        return condition.MatchesEdited(inner, record, changed);
    case kNotifyDeleted:
    case kNotifyBulkDeleted:
        return type == HDBNotificationCondition::kDeleted;
    case kNotifyBulkEdited:
    case kNotifyReLookup:
        return type == HDBNotificationCondition::kEdited;
    case kNotifyCSVImported:
    case kNotifyCopied:
    case kNotifyMailImported:
        return type == HDBNotificationCondition::kAdded;
    case kNotifyCommented:
        return type == HDBNotificationCondition::kCommented;
    case kNotifyWorkerAssigned:
        return type == HDBNotificationCondition::kWorkerAssigned;
    default:
        return false;
    }
}

// The condition is borrowed from the database's condition list, so a Matched must not be kept once
// that list is gone. The event is stored beside it because one run can match several events, and
// the mail and entry kinds depend on both.
struct Matched {
    HDBNotificationCondition* condition;
    int32_t event;
};

// Appends the conditions the event matches; false when nothing can match.
bool MatchNotificationConditions(std::vector<Matched>& mailList, std::vector<Matched>& allList, int32_t event,
                                 uint32_t did, HObject* inner, HObject* record, const std::vector<uint32_t>& changed)
{
    // Additions and edits need the record, since their matching reads it. Other events may come
    // with null: a deletion has no record left and a database-wide event never had one.
    if (event > kNotifyWorkerAssigned || ((event == kNotifyAdded || event == kNotifyEdited) && record == nullptr))
        return false;
    HDBNotificationConditionList* conditions = FindNotificationConditions(inner);
    if (conditions == nullptr)
        return false;
    // The mail settings are read once for the whole walk. They decide just the mail list; a
    // matched condition goes into the other list regardless, so entries inside the system still
    // appear when mail is switched off.
    const bool mail = IsMailPossible(inner);
    const bool recordEvent = event == kNotifyAdded || event == kNotifyEdited || event == kNotifyDeleted ||
                             event == kNotifyCommented || event == kNotifyWorkerAssigned;
    EveryCollectionMember(conditions, [&](HObject* member) {
        auto* condition = dynamic_cast<HDBNotificationCondition*>(member);
        if (condition == nullptr || !condition->IsUpToDate() ||
            !TypeMatchesEvent(*condition, event, inner, record, changed))
            return;
        // The condition's query is a second filter on top of the kind. It is asked only where
        // there is one record to test, so a deletion run by RunEvent, which passes null here,
        // matches on its kind alone.
        if (recordEvent && record && !RecordMatchesConditionQuery(did, *condition, record))
            return;
        if (mail)
            mailList.push_back({condition, event});
        allList.push_back({condition, event});
    });
    return true;
}

// Maps an event to the number handed to the alert queue. Everything without a case of its own,
// such as bulk edits, imports and copies, becomes 12, the one kind that also carries a sub-kind. A
// kCommented condition met by an added, assigned or edited event gives 13, the same as a comment
// event.
int QueueKindOf(int32_t event, int32_t type)
{
    switch (event) {
    case kNotifyAdded:
    case kNotifyWorkerAssigned:
        return type == HDBNotificationCondition::kCommented ? 13 : 9;
    case kNotifyEdited:
        return type == HDBNotificationCondition::kCommented ? 13 : 10;
    case kNotifyDeleted:
        return 11;
    case kNotifyCommented:
        return 13;
    default:
        return 12;
    }
}

// Used only when QueueKindOf gives 12. A bulk deletion is queued as 12 with 5, a bulk edit or
// re-lookup as 12 with 4, and an import or copy as 12 with 2.
int SubKindOf(int32_t event)
{
    switch (event) {
    case kNotifyBulkDeleted:
        return 5;
    case kNotifyBulkEdited:
    case kNotifyReLookup:
        return 4;
    default:
        return 2;
    }
}

std::string RequestTimeText()
{
    HGeneralSystem* system = GetGeneralSystem();
    HValue now;
    now.SetTimeStamp(system ? system->GetRequestTime() : 0);
    return now.GetString() ? now.GetString() : "";
}

// What the caller of a record event knows of the record.
struct EventRecord {
    HObject* record = nullptr;
    int32_t number = 0;
    uint32_t creatorID = 0, workerID = 0;
    std::string creatorName;
    int32_t creationTime = 0;
    uint32_t commentID = 0;
};

// The notification-list entries of the matched conditions.
void QueueEntries(uint32_t did, const std::vector<Matched>& allList, const EventRecord& event)
{
    HAlertQueueHooks& hooks = GetAlertQueueHooks();
    if (!hooks.queueAlertEvent && !hooks.queueMentionAdd)
        return;
    // Both sets live across the whole loop, so a user named by two matching conditions is queued
    // under the first one, with that condition's subject. Targets and mentions have separate sets,
    // because a user may receive one of each.
    std::set<uint32_t> seen, seenMentions;
    for (const Matched& matched : allList) {
        HDBNotificationCondition& condition = *matched.condition;
        std::vector<uint32_t> targets, mentions;
        for (const HDBNotificationRecipient& r : CollectRecipients(condition, event.record, seen, false))
            targets.push_back(r.userID);
        for (const HDBNotificationRecipient& r : CollectRecipients(condition, event.record, seenMentions, true))
            mentions.push_back(r.userID);
        // The ids go through the same seen set as the ordinary targets, so a creator who is also a
        // listed user, or who is the worker too, is added once. An id of 0 adds nobody.
        if (matched.event == kNotifyDeleted) {
            // the record is gone: its creator and worker stand in for it
            for (uint32_t id : {event.creatorID, event.workerID})
                AddTargetUser(id, targets, seen);
        }
        if (targets.empty() && mentions.empty())
            continue;
        HInternalAlertData alert;
        alert.AppName = "Library";
        alert.DBKey.SetInt(static_cast<int32_t>(did));
        alert.Subject = condition.GetInternalSubject();
        // A deletion has no record pointer but still reports the record's number; database-wide
        // events report "0".
        alert.OID = event.record || matched.event == kNotifyDeleted ? std::to_string(event.number) : "0";
        alert.itemId = alert.OID;
        HGeneralSystem* system = GetGeneralSystem();
        const int32_t now = system ? system->GetRequestTime() : 0;
        const int32_t type = condition.GetEventType();
        if (event.record && matched.event != kNotifyDeleted) {
            HObject* record = event.record;
            // Only an edit fills the modifier from "MID", "Modifier" and "MTime". The other record
            // events repeat the creator and the creation time there.
            const bool edited = matched.event == kNotifyEdited;
            alert.CreateorID = record->GetProperty("UID")->GetDWord();
            alert.Creator = PropertyText(record, "Creater");
            alert.CTime = NotifyTimeOf(*record->GetProperty("CTime"));
            alert.ModifierID = record->GetProperty(edited ? "MID" : "UID")->GetDWord();
            alert.Modifier = PropertyText(record, edited ? "Modifier" : "Creater");
            alert.MTime = NotifyTimeOf(*record->GetProperty(edited ? "MTime" : "CTime"));
            // These two kinds watch one field, so the entry carries that field's name. The other
            // kinds leave Data as it is.
            if (type == HDBNotificationCondition::kValueMatched || type == HDBNotificationCondition::kFieldChanged) {
                HDBField* field = FindField(GetDatabaseInnerOf(&condition), condition.GetFID());
                alert.Data = PropertyText(field, "Name");
            }
        } else {
            // A deletion uses the creator its caller saved beforehand. For a database-wide event
            // the acting user stands in as the creator, and the current request time as the
            // creation time.
            alert.CreateorID = matched.event == kNotifyDeleted ? event.creatorID : LoginUserID();
            alert.Creator = matched.event == kNotifyDeleted ? event.creatorName : LoginUserName();
            alert.CTime = matched.event == kNotifyDeleted && event.creationTime ? event.creationTime : now;
            alert.ModifierID = LoginUserID();
            // Without a login the modifier stays empty, whereas the creator above gets the
            // placeholder name from LoginUserName.
            alert.Modifier = LoginUserID() ? LoginUserName() : "";
            alert.MTime = now;
        }
        // NotifyTimeOf gives 0 for an empty or invalid date, and an entry must not carry that as
        // its creation time.
        if (alert.CTime == 0)
            alert.CTime = now;
        // The order is fixed: request time, condition type, then the comment id if there is one.
        // NotifyCommentAdded builds its own entry with the same three lines, so the two places
        // have to change together.
        alert.Lines = {RequestTimeText(), std::to_string(type)};
        if (event.commentID)
            alert.Lines.push_back(std::to_string(event.commentID));
        const int kind = QueueKindOf(matched.event, type);
        if (!targets.empty() && hooks.queueAlertEvent)
            hooks.queueAlertEvent(kind, kind == 12 ? SubKindOf(matched.event) : 0, alert, targets);
        if (!mentions.empty() && hooks.queueMentionAdd)
            hooks.queueMentionAdd(alert, mentions);
    }
}

// One mail to addresses; a refused address is left out and the rest sent.
void SendNotificationMail(uint32_t did, std::vector<std::string> addresses, const std::string& subject,
                          const std::string& body, const std::string& link, const std::string& uniqueID)
{
    const HDBMailServer& settings = *GetDBMailServer();
    if (!settings.HasSmtpHost())
        return;
    const HSmtpServer server = settings.SmtpServer();
    try {
        // the POP3 login of "POPBeforeSMTP" and its wait
        PrepareSystemSmtp(GetMailConfig());
    } catch (const HServerException& e) {
        // a denied POP3 host is the deny list's refusal and passes on
        if (e.GetCode() == 1124)
            throw;
        LogMailNotifyError(did, 10, "");
        return;
    }
    // This stands outside the try block above, so a refusal of the host passes to the caller and
    // is not logged as a POP3 failure. A non-empty result is given to the client in each round,
    // which keeps the second attempt on the address that was checked here.
    const std::string checked = CheckMailServerHostAllowed(server.host.c_str(), server.port);
    const std::string& sender = settings.sender;
    const SmtpAuthSettings& auth = settings.auth;
    // The second round exists for refused recipients. If A, B and C are tried and the server
    // refuses B, the failed send leaves A and C for round two. A further refusal there is logged
    // and ends the loop, and so does a first round in which everyone was refused. A fresh client
    // is made per round so that no recipients or headers carry over.
    for (int round = 0; round < 2 && !addresses.empty(); ++round) {
        HSmtpClient client;
        client.SetCharset("UTF-8");
        if (!client.SetServer(server.host.c_str(), server.port, server.encryption) ||
            (!checked.empty() && !client.SetCheckedAddress(checked.c_str()))) {
            LogMailNotifyError(did, 2, server.host);
            return;
        }
        if (sender.empty())
            return;
        if (!client.SetFrom(sender.c_str())) {
            LogMailNotifyError(did, 4, sender);
            return;
        }
        std::vector<std::string> taken;
        for (const std::string& address : addresses) {
            // Several recipients go into Bcc so that they do not see one another; a lone one can
            // be named in To. The size is that of the current round: when one of two addresses was
            // refused, the remaining one goes out as To in round two.
            const bool added = addresses.size() == 1 ? client.AddTo(address.c_str()) : client.AddBcc(address.c_str());
            if (added)
                taken.push_back(address);
            else
                LogMailNotifyError(did, 5, address);
        }
        // Nothing is logged here because each rejected address already was, in the loop above.
        if (taken.empty())
            return;
        if (!client.SetSubject(subject.c_str())) {
            LogMailNotifyError(did, 6, subject);
            return;
        }
        if (!client.SetBody(body.c_str(), "text/plain", nullptr)) {
            LogMailNotifyError(did, 7, "");
            return;
        }
        client.SetMailer(kMailer);
        HMailHeaderCreator headers(client);
        headers.AddHeader("Tarvex-Notify-App-Name", "Tarvex Quaden");
        headers.AddHeader("Tarvex-Notify-App-Ver", "10.8.5");
        headers.AddHeader("Tarvex-Notify-App-URL", link.c_str());
        headers.AddHeader("Tarvex-Notify-App-UniqueID", uniqueID.c_str());
        HGeneralSystem* system = GetGeneralSystem();
        // The request time keeps the Date header in step with the times in the queued entries; the
        // clock is the fallback when there is no system object.
        headers.AddDateHeader(system ? system->GetRequestTime() : time(nullptr));
        headers.AddHeader("Tarvex-Notify-Name", LoginUserName().c_str());
        headers.AddDigestHeader();
        if (auth.enabled)
            client.SetAuth(auth.type, auth.user.c_str(), auth.password.c_str());
        // no transcript: it would hold the message and the login exchange
        if (client.Send(nullptr, nullptr))
            return;
        std::set<std::string> refused;
        // The refused addresses lie one after another, each ended by a zero byte, with the total
        // length given. A length of 4 holding "a" and "b" is read in two steps of 2. The step must
        // include the terminator, or the next read would start on it and yield an empty address.
        if (client.refused != nullptr) {
            const char* p = client.refused->Text();
            const char* end = p + client.refused->length;
            while (p < end) {
                const std::string one(p);
                p += one.size() + 1;
                refused.insert(one);
                LogMailNotifyError(did, 5, one);
            }
        }
        // With no refused recipient the failure concerns the whole mail, so dropping addresses
        // would not help and there is no second round. The client's error is folded into the log
        // codes 9, 8, 5 or, for anything else, 1, with the server's last reply as the detail.
        if (refused.empty()) {
            const int32_t error = client.error;
            const std::string reply = client.GetLastReply() ? client.GetLastReply() : "";
            LogMailNotifyError(did,
                     error == SmtpClient::BadArgument || error == 16 || error == 17 ? 9
                     : error == SmtpClient::StorageExceeded                          ? 8
                     : error == SmtpClient::MailboxUnavailable                       ? 5
                                                                                     : 1,
                     reply);
            return;
        }
        std::vector<std::string> rest;
        // Built from the addresses the client accepted, not from the original list, so that one it
        // rejected is neither tried nor logged again.
        for (const std::string& address : taken)
            if (!refused.count(address))
                rest.push_back(address);
        addresses = rest;
    }
}

// A recipient group: the same readable fields and link form.
struct MailGroup {
    // Addresses in one group receive the same text, so nothing that differs between recipients may
    // be left out of the grouping key. listed and readable are both handed to the mail writer
    // before the text is made, and a linkUserID of 0 means a shared link.
    std::vector<std::string> addresses;
    std::vector<uint32_t> listed;
    std::set<uint32_t> readable;
    bool comments = false;
    uint32_t linkUserID = 0;
};

// Asks the field rights for the given recipient and not for the logged-in user. The result is an
// ordered set, so two users with equal rights give the same sequence of ids and therefore the same
// group key.
std::set<uint32_t> ReadableFieldsOf(HObject* inner, uint32_t userID)
{
    std::set<uint32_t> readable;
    EveryCollectionMember(inner->GetObject("Fields"), [&](HObject* member) {
        auto* field = dynamic_cast<HDBField*>(member);
        if (field && IsFieldReadableBy(field, userID))
            readable.insert(field->GetID());
    });
    return readable;
}

// Collects the addresses, sorts them into groups by what each owner may read, then writes and
// sends per group. seen is shared by all conditions of one run, so an address already taken by an
// earlier condition gets no second mail.
void CollectNotifyRecipients(uint32_t did, HObject* inner, const EventRecord& event, HDBNotificationCondition& condition,
                             HDBNotificationMailWriter& writer, int32_t eventNumber, std::set<std::string>& seen)
{
    std::vector<std::string> addresses, smart;
    std::vector<uint32_t> smartIDs, owners;
    condition.CollectMailAddresses(SystemUsers(), event.creatorID, event.workerID, addresses, smart, smartIDs, seen,
                                   &owners);
    if (addresses.empty() && smart.empty())
        return;
    // False for a deletion and for database-wide events. No record can be checked then, so the
    // rights tests are skipped and the groups differ by link user alone.
    const bool withRecord = event.number != 0 && eventNumber != kNotifyDeleted;
    std::map<std::string, MailGroup> groups;
    auto place = [&](const std::string& address, uint32_t userID, uint32_t linkUser) {
        MailGroup group;
        if (withRecord && userID != 0) {
            // A user who may not read the record gets no mail about it at all, not one with the
            // values removed.
            if (!MayRecipientReadRecord(did, event.record, userID))
                return;
            group.listed = RecipientReadableFIDs(condition, event.record, userID);
            group.readable = ReadableFieldsOf(inner, userID);
            group.comments = MayRecipientReadComments(did, userID);
        }
        if (withRecord && userID == 0)
            group.listed.clear();  // a fixed address is no user: no field values
        // The key spells out everything the text depends on. For a shared link, readable comments,
        // listed fields 3 and 5 and readable fields 1, 3 and 5 it is "0c:3,5,:1,3,5,"; a fixed
        // address gives "0::". The commas and colons matter: without them fields 1 and 2 would
        // look like field 12.
        std::string key = std::to_string(linkUser) + (group.comments ? "c:" : ":");
        for (uint32_t fid : group.listed)
            key += std::to_string(fid) + ",";
        key += ":";
        for (uint32_t fid : group.readable)
            key += std::to_string(fid) + ",";
        MailGroup& into = groups[key];
        // The first address sets the group's rights. Later ones have the same key and so the same
        // rights, and only add their address.
        if (into.addresses.empty()) {
            into.listed = group.listed;
            into.readable = group.readable;
            into.comments = group.comments;
            into.linkUserID = linkUser;
        }
        into.addresses.push_back(address);
    };
    // owners runs parallel to addresses and holds 0 for a fixed address, which place treats as
    // having no user. These recipients share link form 0, while the smartphone addresses below
    // pass their own user id, so each such user ends up in a group of his own.
    for (size_t i = 0; i < addresses.size(); ++i)
        place(addresses[i], i < owners.size() ? owners[i] : 0, 0);
    for (size_t i = 0; i < smart.size(); ++i)
        place(smart[i], smartIDs[i], smartIDs[i]);
    HBasicString<> link;
    if (event.number != 0)
        MakeRecordURL(did, static_cast<uint32_t>(event.number), link, false, 0);
    else
        MakeViewURL(did, link, false, 0);
    const std::string uniqueID =
        MakeNotifyUniqueID(did, event.number, condition.GetID(), eventNumber);
    for (auto& [key, group] : groups) {
        writer.SetReadableFields(group.listed, group.readable);
        writer.SetCommentReadable(group.comments);
        writer.SetLinkUserID(group.linkUserID);
        const std::string subject = writer.MakeSubject();
        if (subject.empty())
            return;
        const std::string body = writer.MakeBody();
        // a personal link goes to that user alone
        if (group.linkUserID != 0) {
            for (const std::string& address : group.addresses)
                SendNotificationMail(did, {address}, subject, body, link.GetText() ? link.GetText() : "", uniqueID);
        } else {
            SendNotificationMail(did, group.addresses, subject, body, link.GetText() ? link.GetText() : "", uniqueID);
        }
    }
}

// The common flow of every entry operation.
struct EventData {
    std::vector<int32_t> events;
    int32_t number = 0;  // 0: a database-wide event
    std::vector<uint32_t> changed;
    uint32_t creatorID = 0, workerID = 0;
    // Set when the caller supplies the creator and worker because the record can no longer be
    // read. RunEvent then skips the lookup, which would find nothing and end the run without any
    // notice.
    bool creatorGiven = false;
    std::string creatorName;
    int32_t creationTime = 0;
    uint32_t commentID = 0;
    // Suppresses the mails only; the entries inside the system are still queued.
    bool noMail = false;
    uint32_t fid = 0, relationID = 0, sourceDID = 0;
    int32_t count = 0;
    std::string replaced, replacement;
    bool change = false;
};

// For single-record events the condition's type outranks the event: an edit that matches a
// kWorkerAssigned condition is mailed as an assignment. In the other cases the event number itself
// is returned as the writer's kind, so the event numbers and the writer's kinds must keep matching
// values.
int32_t MailKindOf(int32_t event, int32_t type)
{
    if (event == kNotifyAdded || event == kNotifyEdited || event == kNotifyWorkerAssigned ||
        event == kNotifyCommented) {
        if (type == HDBNotificationCondition::kWorkerAssigned)
            return HDBNotificationMailWriter::kWorkerAssigned;
        if (type == HDBNotificationCondition::kCommented)
            return HDBNotificationMailWriter::kCommentAdded;
        return event == kNotifyWorkerAssigned || event == kNotifyCommented ? HDBNotificationMailWriter::kEdited
                                                                            : event;
    }
    return event;
}

// Runs one change from start to end: find the record, match the conditions for each event, queue
// the entries, then send the mails. The order of data.events matters, because recipients are taken
// by the first match and skipped in later ones.
void RunEvent(uint32_t did, const EventData& data)
{
    GetDatabase(did);
    // The inner object is fetched after the commit and close, so matching reads the stored state.
    // Callers should not carry object pointers across this call; NotifyCommentAdded fetches the
    // inner object and the record again afterwards.
    CommitAndCloseDatabase(did);
    HObject* inner = GetDatabaseInner(did, 0);
    EventRecord event;
    event.number = data.number;
    event.commentID = data.commentID;
    if (data.number != 0 && !data.creatorGiven) {
        event.record = FindRecordByNumber(inner, data.number);
        // A record that is gone by now ends the run quietly, with neither entries nor mails.
        if (event.record == nullptr)
            return;
        event.creatorID = event.record->GetProperty("UID")->GetDWord();
        event.workerID = GetTaskWorkersOf(inner, event.record);
    } else if (data.creatorGiven) {
        event.creatorID = data.creatorID;
        event.creatorName = data.creatorName;
        event.creationTime = data.creationTime;
        event.workerID = data.workerID;
    }
    std::vector<Matched> mailList, allList;
    for (int32_t number : data.events)
        MatchNotificationConditions(mailList, allList, number, did, inner, event.record, data.changed);
    // Queued ahead of the mails on purpose of order: SendNotificationMail can throw for a denied
    // host, and by then the entries are already in.
    QueueEntries(did, allList, event);
    if (data.noMail)
        return;
    std::set<std::string> seen;
    for (const Matched& matched : mailList) {
        HDBNotificationCondition& condition = *matched.condition;
        HDBNotificationMailWriter writer(MailKindOf(matched.event, condition.GetEventType()), condition);
        writer.SetDatabaseID(did);
        writer.SetRecordNumber(data.number);
        writer.SetCommentID(data.commentID);
        writer.SetAssigneeID(event.workerID);
        writer.SetFieldID(data.fid);
        writer.SetRelationID(data.relationID);
        writer.SetSourceDatabaseID(data.sourceDID);
        writer.SetCount(data.count);
        writer.SetReplacedText(data.replaced);
        writer.SetReplacementText(data.replacement);
        writer.SetChange(data.change);
        // Database-wide events concern no single record, so the copy's creator and worker are
        // cleared and a condition's "Creator" and "Worker" flags add no address.
        EventRecord forMail = event;
        if (matched.event != kNotifyAdded && matched.event != kNotifyEdited && matched.event != kNotifyDeleted &&
            matched.event != kNotifyCommented && matched.event != kNotifyWorkerAssigned) {
            forMail.creatorID = forMail.workerID = 0;
        }
        CollectNotifyRecipients(did, inner, forMail, condition, writer, matched.event, seen);
    }
}

} // namespace

// One instance for the whole process, made on the first call. A function stored in it changes the
// behaviour of LogMailNotifyError from then on.
HDBNotifyMailHooks& GetDBNotifyMailHooks()
{
    static HDBNotifyMailHooks hooks;
    return hooks;
}

bool RecordMatchesConditionQuery(uint32_t did, HDBNotificationCondition& condition, HObject* record)
{
    HObject* query = condition.GetQuery();
    // Having nothing to test counts as a match: no query, no record, or a query from which no
    // condition could be built. Such a condition then depends on its kind alone.
    if (query == nullptr || record == nullptr)
        return true;
    HDBSearchConditionFactory factory;
    HDBSearchCondition* test = factory.CreateFromSearchDraft(did, query, false, 0);
    const bool matches = test == nullptr || test->Match(record) != 0;
    // The match is stored before the release, since the test belongs to the factory and must not
    // be used afterwards.
    factory.Release(test);
    return matches;
}

// Accepts either a stored time stamp or a date value and gives seconds. 0 means "no time", and the
// callers replace it with the current request time.
int32_t NotifyTimeOf(const HValue& value)
{
    if (value.IsEmpty())
        return 0;
    if (value.GetTag() == HValue::kTimeStamp)
        return value.GetTimeStamp();
    const HDateTime* moment = value.GetDateTime();
    return moment && moment->IsValid() ? static_cast<int32_t>(moment->GetTimeT()) : 0;
}

std::string GetNotifyProductID()
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* config = system ? system->GetObject("Config") : nullptr;
    const std::string id = PropertyText(config, "ProductID");
    return id.empty() ? "qv-0000000000-00000-00000" : id;
}

std::string MakeNotifyUniqueID(uint32_t did, int32_t number, uint32_t conditionID, int32_t event)
{
    char text[160];
    // With product id P, database 12, record 5, condition 3 and event 2 the result is
    // "P-12-5-3-2". Without a record number that part is dropped, giving "P-12-3-2". The buffer
    // cuts longer text at 159 characters.
    if (number != 0)
        std::snprintf(text, sizeof text, "%s-%lu-%lu-%lu-%ld", GetNotifyProductID().c_str(),
                      static_cast<unsigned long>(did), static_cast<unsigned long>(number),
                      static_cast<unsigned long>(conditionID), static_cast<long>(event));
    else
        std::snprintf(text, sizeof text, "%s-%lu-%lu-%ld", GetNotifyProductID().c_str(), static_cast<unsigned long>(did),
                      static_cast<unsigned long>(conditionID), static_cast<long>(event));
    return text;
}

void NotifyRecordAdded(uint32_t did, int32_t number, bool workerAssigned, uint32_t commentID)
{
    EventData data;
    // The assignment goes first so that it wins: a user reached by both an assignment condition
    // and an added condition is told of the assignment, since the later match finds him already
    // taken.
    if (workerAssigned)
        data.events.push_back(kNotifyWorkerAssigned);
    data.events.push_back(kNotifyAdded);
    if (commentID)
        data.events.push_back(kNotifyCommented);
    data.number = number;
    data.commentID = commentID;
    RunEvent(did, data);
}

void NotifyRecordEdited(uint32_t did, int32_t number, const std::vector<uint32_t>& changedFieldIDs,
                        bool workerAssigned, uint32_t commentID)
{
    EventData data;
    if (workerAssigned)
        data.events.push_back(kNotifyWorkerAssigned);
    data.events.push_back(kNotifyEdited);
    if (commentID)
        data.events.push_back(kNotifyCommented);
    data.number = number;
    // These ids matter to the kNotifyEdited match alone; the assignment and comment events of the
    // same run ignore them.
    data.changed = changedFieldIDs;
    data.commentID = commentID;
    RunEvent(did, data);
}

// The creator, creation time and workers must be read before the record is deleted, as nothing
// here can look them up any more.
void NotifyRecordDeleted(uint32_t did, int32_t number, uint32_t creatorID, const std::string& creatorName,
                         const HValue& creationTime, const std::vector<uint32_t>& workerIDs)
{
    EventData data;
    data.events = {kNotifyDeleted};
    data.number = number;
    data.creatorGiven = true;
    data.creatorID = creatorID;
    data.creatorName = creatorName;
    data.creationTime = NotifyTimeOf(creationTime);
    // The run carries a single worker, so the first of the list is used, and 0 when the list is
    // empty.
    data.workerID = workerIDs.empty() ? 0 : workerIDs.front();
    RunEvent(did, data);
}

void NotifyCommentAdded(uint32_t did, int32_t number, uint32_t commentID, bool deleted,
                        const std::vector<uint32_t>& mentionedUserIDs)
{
    EventData data;
    data.events = {kNotifyCommented};
    data.number = number;
    data.commentID = commentID;
    // Removing a comment still puts entries in the notification list but sends no mail.
    data.noMail = deleted;
    RunEvent(did, data);
    // The mentioned users not told by a condition get a comment entry.
    HAlertQueueHooks& hooks = GetAlertQueueHooks();
    std::vector<uint32_t> mentioned;
    const uint32_t self = LoginUserID();
    HObject* inner = GetDatabaseInner(did, 1);
    HObject* record = FindRecordByNumber(inner, number);
    // The acting user is not told of his own mention, and a user who may not read the record
    // learns nothing of it. If the record cannot be found, nobody is left and no entry is made.
    for (uint32_t id : mentionedUserIDs)
        if (id != self && record && MayRecipientReadRecord(did, record, id))
            mentioned.push_back(id);
    if (mentioned.empty() || !hooks.queueAlertEvent)
        return;
    HInternalAlertData alert;
    alert.AppName = "Library";
    alert.DBKey.SetInt(static_cast<int32_t>(did));
    alert.OID = alert.itemId = std::to_string(number);
    HGeneralSystem* system = GetGeneralSystem();
    alert.CTime = alert.MTime = system ? system->GetRequestTime() : 0;
    alert.ModifierID = self;
    alert.Modifier = LoginUserName();
    alert.Lines = {RequestTimeText(), std::to_string(HDBNotificationCondition::kCommented), std::to_string(commentID)};
    // 13 with sub-kind 0 is what QueueKindOf and QueueEntries give a comment event, so both sorts
    // of entry arrive in the queue alike.
    hooks.queueAlertEvent(13, 0, alert, mentioned);
}

void NotifyRecordsDeleted(uint32_t did)
{
    EventData data;
    data.events = {kNotifyBulkDeleted};
    RunEvent(did, data);
}

void NotifyBulkEdited(uint32_t did, uint32_t fid, const std::string& replacedText, const std::string& replacementText,
                      uint32_t count, bool change)
{
    EventData data;
    data.events = {kNotifyBulkEdited};
    data.fid = fid;
    data.replaced = replacedText;
    data.replacement = replacementText;
    data.count = static_cast<int32_t>(count);
    data.change = change;
    RunEvent(did, data);
}

void NotifyReLookupEvent(uint32_t did, uint32_t relationID)
{
    EventData data;
    data.events = {kNotifyReLookup};
    data.relationID = relationID;
    RunEvent(did, data);
}

void NotifyCSVImported(uint32_t did, uint32_t count)
{
    EventData data;
    data.events = {kNotifyCSVImported};
    data.count = static_cast<int32_t>(count);
    RunEvent(did, data);
}

void NotifyRecordCopied(uint32_t did, uint32_t sourceDID, uint32_t count)
{
    EventData data;
    data.events = {kNotifyCopied};
    data.sourceDID = sourceDID;
    data.count = static_cast<int32_t>(count);
    RunEvent(did, data);
}

void NotifyMailImported(uint32_t did, const std::vector<int32_t>& recordNumbers)
{
    // An import that brought in no records is no event. Otherwise only the count is passed on: the
    // run is database-wide, and the single record numbers are not used.
    if (recordNumbers.empty())
        return;
    EventData data;
    data.events = {kNotifyMailImported};
    data.count = static_cast<int32_t>(recordNumbers.size());
    RunEvent(did, data);
}

// Connects the record editor, the replacer, the re-lookup and the bulk deletion to the functions
// above, so that those parts need not call this one directly. The plain assignments need matching
// signatures; changing the parameters of a Notify function means changing its hook type too.
void BindNotificationMailHooks()
{
    HDBRecordEditorHooks& editor = GetDBRecordEditorHooks();
    editor.notifyAdded = &NotifyRecordAdded;
    editor.notifyEdited = &NotifyRecordEdited;
    editor.notifyDeleted = &NotifyRecordDeleted;
    GetDBRecordReplaceHooks().notifyReplaced = [](uint32_t did, uint32_t fid, const std::string& oldText,
                                                  const std::string& newText, uint32_t count, int32_t replaceType) {
        // The replacer's numeric type is reduced to a flag here: 0 gives false and any other value
        // true.
        NotifyBulkEdited(did, fid, oldText, newText, count, replaceType != 0);
    };
    GetDBReLookupReportHooks().notifyReLookup = &NotifyReLookupEvent;
    GetDBBulkRecordHooks().notifyRecordsDeleted = &NotifyRecordsDeleted;
    // The operation log's record titles show values as these mails do.
    GetDBOperationLogHooks().recordValueText = [](HObject* inner, HObject* record, HDBField* field) {
        HDBMailRecordValueGenerator values(inner);
        return values.GetValueText(record, field);
    };
    RegisterLibraryAlertHandlers();
}
