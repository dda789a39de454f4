// The command object "DBNotification" (see HDBNotificationCommand.h). The
// form readers live on the stack for one call; the condition being edited
// is the child "Cond" of the editor's draft object of a key.
#include "QV/dbcommand/HDBNotificationCommand.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "QV/dbcommand/HDBVantoNotificationCGIParameter.h"
#include "QV/dbcommand/HDBVantoNotificationMailPreviewParameter.h"
#include "QV/dbcommand/HDBVantoSearchConditionParameter.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBTexts.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/notify/DBRecipientRights.h"
#include "QVObject/db/notify/HDBNotificationCGIParameter.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/notifymail/DBNotifyReminders.h"
#include "QVObject/db/notifymail/HDBNotificationMailWriter.h"
#include "QVObject/db/notifymail/HDBNotifyList.h"
#include "QVObject/db/notifymail/HDBPreviewMailWriter.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/search/DBQuery.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HCollection.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kNotCreatable = 502;
constexpr int kDigitsOnlyAddress = 13891;
constexpr int kNoSubject = 13897;
constexpr int kTooManyReminders = 13915;
constexpr int kTooManyRemindDatabases = 13916;
constexpr int32_t kMostReminders = 5;
constexpr int32_t kMostRemindDatabases = 50;

// The request's database, once the acting user may change its design;
// with writing its store is opened for writing before anything reads it.
uint32_t RequireDesigner(bool writing = false)
{
    const uint32_t did = RequestParameterID("DID");
    RequireDesignRight(did);
    GetDatabase(did);
    if (writing)
        GetDatabaseInner(did, 0);
    return did;
}

// The condition of the key's draft; null when there is no draft object.
// The caller has checked the design right.
HDBNotificationCondition* DraftCondition(const HDBDraftKey& key)
{
    HObject* draft = GetQVSystem()->GetDraftObjectByKey(key.GetText().GetText(), nullptr, false);
    if (!draft)
        return nullptr;
    auto* condition = dynamic_cast<HDBNotificationCondition*>(
        GetChildObject(draft, "Cond", IFACE_TARGET, HDBNotificationCondition::kClassName));
    if (!condition)
        HTHROW(HServerException, kNotFound);
    condition->SetWorkingCopy(true);
    return condition;
}

// The draft condition of the key in argument 0: HServerException 501 when
// the key has no draft object.
HDBNotificationCondition* RequireDraftCondition(HArgs& args)
{
    RequireDesigner();
    const HBasicString<> text = CommandArgText(args, 0);
    HDBNotificationCondition* condition = DraftCondition(HDBDraftKey(text.GetText() ? text.GetText() : ""));
    if (!condition)
        HTHROW(HServerException, kNotFound);
    return condition;
}

bool IsRemindFlag(HArgs& args, int index) { return CommandArgInt(args, index) != 0; }

HDBNotificationConditionList* FindList(uint32_t did, bool remind)
{
    return remind ? FindRemindSettingsByDID(did) : FindNotificationConditionsByDID(did);
}

HDBNotificationConditionList* RequireList(uint32_t did, bool remind)
{
    HDBNotificationConditionList* list = FindList(did, remind);
    if (!list)
        HTHROW(HServerException, kNotFound);
    return list;
}

HDBNotificationCondition* RequireCondition(HDBNotificationConditionList* list, uint32_t id)
{
    HDBNotificationCondition* condition = list->GetCondition(id);
    if (!condition)
        HTHROW(HServerException, kNotFound);
    return condition;
}

HCollection* RemindDatabases()
{
    // The catalogue's store is opened for writing before the list changes;
    // what was read of it before is fetched again by id.
    if (!GetQVSystem()->ReopenStoreForWriting("DB"))
        HTHROW(HServerException, kNotFound);
    auto* list = InterfaceOf<HCollection>(GetRemindDBs());
    if (!list)
        HTHROW(HServerException, kNotFound);
    return list;
}

// A new reminder setting may be added: fewer than five, and the database
// listed among those with reminders or room for it there.
void CheckReminderRoom(uint32_t did)
{
    HDBNotificationConditionList* list = FindRemindSettingsByDID(did);
    if (list && list->GetCount() >= kMostReminders)
        HTHROW(HQVException, kTooManyReminders);
    if (!IsInRemindDBs(did) && RemindDatabases()->GetCount() >= kMostRemindDatabases)
        HTHROW(HQVException, kTooManyRemindDatabases);
}

void TouchInner(uint32_t did) { TouchMTime(GetDatabaseInner(did, 0)); }

// The condition's query follows the form's "UseQuery": the request's
// search form, or none.
void ApplyQueryChoice(HDBNotificationCondition& condition)
{
    if (RequestParameterInt("UseQuery") == 0) {
        condition.RemoveQuery();
        return;
    }
    auto* query = dynamic_cast<HDBQuery*>(condition.GetQuery() ? condition.GetQuery() : condition.NewQuery());
    if (!query)
        HTHROW(HServerException, kNotCreatable);
    HDBVantoSearchConditionParameter search(GetRequestArgs());
    query->SetFromDraft(search);
}

// Each value of the request parameter, as its text.
template <class Take>
void EveryParameterText(const char* name, Take take)
{
    for (const std::string& text : RequestParameterTexts(name)) {
        if (!text.empty())
            take(text);
    }
}

// The user's address that a notification mail goes to: the smartphone's
// when he reads notices there, else "Mail".
bool HasNotifyAddress(HObject* user)
{
    const bool smart = user->GetProperty("NotifySmart")->GetInt() != 0;
    HObject* source = user;
    if (smart) {
        auto* target = InterfaceOf<HTarget>(user);
        source = target ? target->GetObject("Smart") : nullptr;
    }
    const char* address = source ? source->GetProperty("Mail")->GetText() : nullptr;
    return address && *address;
}

// A preview of the form over the sample in argument 0 (a record), listing
// the fields of argument 1 (a value list) or else the form's "NFID".
template <class Make>
const HValue* Preview(HArgs& args, Make make)
{
    RequireDesigner();
    HObject* sample = CommandArgObject(args, 0);
    if (!sample || !sample->GetInterface(IFACE_RECORD))
        return CommandNull();
    HObject* list = CommandArgObject(args, 1);
    auto* fields = list ? static_cast<HVector*>(list->GetInterface(IFACE_VECTOR)) : nullptr;
    HDBVantoNotificationMailPreviewParameter reader(fields);
    HDBPreviewMailWriter writer(reader, sample);
    const std::string text = make(writer);
    return CommandText(text.c_str());
}

} // namespace

const HValue* HDBNotificationCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBNotificationCommand> table[] = {
        {"MakeDraft", 0, &HDBNotificationCommand::MakeDraft},
        {"AddAddress", 0, &HDBNotificationCommand::AddAddress},
        {"AddInternalUser", 0, &HDBNotificationCommand::AddInternalUser},
        {"AddInternalUserField", 0, &HDBNotificationCommand::AddInternalUserField},
        {"AddMailUser", 0, &HDBNotificationCommand::AddMailUser},
        {"RemoveInternalUser", 0, &HDBNotificationCommand::RemoveInternalUser},
        {"RemoveAddress", 0, &HDBNotificationCommand::RemoveAddress},
        {"AddField", 0, &HDBNotificationCommand::AddField},
        {"RemoveField", 0, &HDBNotificationCommand::RemoveField},
        {"GetQuery", 1, &HDBNotificationCommand::GetQuery},
        {"AddCondition", 0, &HDBNotificationCommand::AddCondition},
        {"ModifyCondition", 1, &HDBNotificationCommand::ModifyCondition},
        {"DeleteCondition", 1, &HDBNotificationCommand::DeleteCondition},
        {"CopyCondition", 1, &HDBNotificationCommand::CopyCondition},
        {"CheckConditionName", 1, &HDBNotificationCommand::CheckConditionName},
        {"PreviewSubject", 0, &HDBNotificationCommand::PreviewSubject},
        {"PreviewMail", 1, &HDBNotificationCommand::PreviewMail},
        {"PreviewEvent", 1, &HDBNotificationCommand::PreviewEvent},
        {"PreviewURL", 1, &HDBNotificationCommand::PreviewURL},
        {"PreviewComment", 1, &HDBNotificationCommand::PreviewComment},
        {"GetDBNotifyList", 1, &HDBNotificationCommand::GetDBNotifyList},
        {"ParseDBNotifySubject", 1, &HDBNotificationCommand::ParseDBNotifySubject},
        {"GetStringDBField", 3, &HDBNotificationCommand::GetStringDBField},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBNotificationCommand::MakeDraft(HArgs& args)
{
    RequireDesigner();
    const HBasicString<> text = CommandArgText(args, 0);
    const HDBDraftKey key(text.IsEmpty() ? nullptr : text.GetText());
    HDBNotificationCondition* condition = DraftCondition(key);
    if (!condition)
        HTHROW(HServerException, kNotCreatable);
    HDBVantoNotificationCGIParameter reader(CommandArgInt(args, 1) != 0);
    condition->SetFromParameters(ReadNotificationParameters(reader), false);
    return CommandText(key.GetText());
}

const HValue* HDBNotificationCommand::AddAddress(HArgs& args)
{
    const HBasicString<> address = CommandArgText(args, 1);
    const std::string text = address.GetText() ? address.GetText() : "";
    if (text.empty())
        return CommandNull();
    if (IsDigits(text.c_str()))
        HTHROW(HQVException, kDigitsOnlyAddress);
    RequireDraftCondition(args)->AddAddress(text.c_str());
    return CommandNull();
}

const HValue* HDBNotificationCommand::AddInternalUser(HArgs& args)
{
    HDBNotificationCondition* condition = RequireDraftCondition(args);
    EveryParameterText("AddInternalUID", [&](const std::string& id) {
        condition->AddInternalUID(HValue().SetString(id.c_str()));
    });
    return CommandNull();
}

const HValue* HDBNotificationCommand::AddInternalUserField(HArgs& args)
{
    HDBNotificationCondition* condition = RequireDraftCondition(args);
    EveryParameterText("AddInternalFID", [&](const std::string& entry) {
        condition->AddInternalUID(HValue().SetString(entry.c_str()));
    });
    return CommandNull();
}

const HValue* HDBNotificationCommand::AddMailUser(HArgs& args)
{
    HDBNotificationCondition* condition = RequireDraftCondition(args);
    auto* users = InterfaceOf<HCollection>(GetQVSystem()->GetObject("Users"));
    for (uint32_t id : RequestParameterIDs("AddUID")) {
        HObject* user = users && id != 0 && users->ContainsID(id) ? users->GetByID(id) : nullptr;
        if (user && HasNotifyAddress(user))
            condition->AddUID(id);
    }
    return CommandNull();
}

const HValue* HDBNotificationCommand::RemoveInternalUser(HArgs& args)
{
    HDBNotificationCondition* condition = RequireDraftCondition(args);
    EveryParameterText("RemoveInternalUser", [&](const std::string& entry) {
        condition->RemoveInternalUID(HValue().SetString(entry.c_str()));
    });
    return CommandNull();
}

const HValue* HDBNotificationCommand::RemoveAddress(HArgs& args)
{
    HDBNotificationCondition* condition = RequireDraftCondition(args);
    EveryParameterText("RemoveAddress", [&](const std::string& entry) {
        // A user is listed by his id, a fixed address by its text.
        if (IsDigits(entry.c_str())) {
            const unsigned long long id = std::strtoull(entry.c_str(), nullptr, 10);
            if (entry.size() <= 10 && id <= UINT32_MAX)
                condition->RemoveUID(static_cast<uint32_t>(id));
        } else
            condition->RemoveAddress(entry.c_str());
    });
    return CommandNull();
}

const HValue* HDBNotificationCommand::AddField(HArgs& args)
{
    HDBNotificationCondition* condition = RequireDraftCondition(args);
    for (uint32_t fid : RequestParameterIDs("AFID"))
        condition->AddFID(fid);
    return CommandNull();
}

const HValue* HDBNotificationCommand::RemoveField(HArgs& args)
{
    HDBNotificationCondition* condition = RequireDraftCondition(args);
    HVector* fids = condition->GetFIDs();
    for (uint32_t fid : RequestParameterIDs("RFID")) {
        for (int32_t i = fids->GetCount() - 1; i >= 0; --i) {
            if (fids->GetAt(i)->GetDWord() == fid)
                fids->RemoveAt(i);
        }
    }
    return CommandNull();
}

const HValue* HDBNotificationCommand::GetQuery(HArgs& args)
{
    const uint32_t did = RequireDesigner();
    HDBNotificationConditionList* list = RequireList(did, IsRemindFlag(args, 1));
    return CommandObject(RequireCondition(list, CommandArgID(args, 0))->GetQuery());
}

const HValue* HDBNotificationCommand::AddCondition(HArgs& args)
{
    RequireFormPost();
    const uint32_t did = RequireDesigner(true);
    const bool internalOnly = CommandArgInt(args, 0) != 0;
    const bool remind = args.GetCount() >= 2 && IsRemindFlag(args, 1);
    // Everything the form can refuse is read before anything changes.
    HDBVantoNotificationCGIParameter reader;
    const HDBNotificationParameters parameters = ReadNotificationParameters(reader);
    if (!internalOnly && parameters.subject.empty())
        HTHROW(HQVException, kNoSubject);
    if (remind)
        CheckReminderRoom(did);
    ::CheckConditionName(FindList(did, remind), parameters.name.c_str(), 0);
    HDBNotificationConditionList* list = remind ? GetOrCreateRemindSettingsByDID(did)
                                                : GetOrCreateNotificationConditionsByDID(did);
    HDBNotificationCondition* condition = list->NewCondition();
    condition->SetFromParameters(parameters, internalOnly);
    ApplyQueryChoice(*condition);
    const int32_t id = static_cast<int32_t>(condition->GetID());
    if (remind) {
        CheckRemindField(did, parameters.fid.c_str());
        RemindDatabases();
        AddToRemindDBs(GetDatabase(did));
    }
    TouchInner(did);
    return CommandInt(id);
}

const HValue* HDBNotificationCommand::ModifyCondition(HArgs& args)
{
    RequireFormPost();
    const uint32_t did = RequireDesigner(true);
    const bool internalOnly = CommandArgInt(args, 1) != 0;
    const bool remind = args.GetCount() >= 3 && IsRemindFlag(args, 2);
    const uint32_t id = CommandArgID(args, 0);
    HDBNotificationCondition* condition = RequireCondition(RequireList(did, remind), id);
    HDBVantoNotificationCGIParameter reader;
    const HDBNotificationParameters parameters = ReadNotificationParameters(reader);
    if (!internalOnly && parameters.subject.empty())
        HTHROW(HQVException, kNoSubject);
    ::CheckConditionName(FindList(did, remind), parameters.name.c_str(), id);
    if (remind)
        CheckRemindField(did, parameters.fid.c_str());
    condition = RequireCondition(RequireList(did, remind), id);
    condition->SetFromParameters(parameters, internalOnly);
    ApplyQueryChoice(*condition);
    TouchInner(did);
    return CommandNull();
}

const HValue* HDBNotificationCommand::DeleteCondition(HArgs& args)
{
    RequireFormPost();
    const uint32_t did = RequireDesigner(true);
    const uint32_t id = CommandArgID(args, 0);
    const bool remind = IsRemindFlag(args, 1);
    HDBNotificationConditionList* list = RequireList(did, remind);
    // The last reminder setting takes the database off the reminder list.
    if (remind && list->GetCount() == 1 && list->GetCondition(id) && IsInRemindDBs(did)) {
        RemindDatabases()->RemoveByID(did);
        list = RequireList(did, remind);
    }
    list->RemoveByID(id);
    TouchInner(did);
    return CommandNull();
}

const HValue* HDBNotificationCommand::CopyCondition(HArgs& args)
{
    RequireFormPost();
    const uint32_t did = RequireDesigner(true);
    const bool remind = IsRemindFlag(args, 1);
    HDBNotificationConditionList* list = RequireList(did, remind);
    if (remind && list->GetCount() >= kMostReminders)
        HTHROW(HQVException, kTooManyReminders);
    HDBNotificationCondition* source = RequireCondition(list, CommandArgID(args, 0));
    HBasicString<> name;
    MakeUniqueName(source, list, name);
    HDBNotificationCondition* copy = list->NewCondition();
    copy->SetName(name.GetText());
    source->CopyTo(*copy);
    TouchInner(did);
    return CommandInt(static_cast<int32_t>(copy->GetID()));
}

const HValue* HDBNotificationCommand::CheckConditionName(HArgs& args)
{
    const uint32_t did = RequireDesigner(true);
    const bool remind = IsRemindFlag(args, 2);
    HDBNotificationConditionList* list = remind ? GetOrCreateRemindSettingsByDID(did)
                                                : GetOrCreateNotificationConditionsByDID(did);
    const HBasicString<> name = CommandArgText(args, 0);
    ::CheckConditionName(list, name.GetText() ? name.GetText() : "", CommandArgID(args, 1));
    return CommandNull();
}

const HValue* HDBNotificationCommand::PreviewSubject(HArgs&)
{
    RequireDesigner();
    HDBVantoNotificationCGIParameter reader;
    HDBPreviewMailWriter writer(reader, nullptr);
    const std::string subject = writer.MakeSubject();
    return CommandText(subject.c_str());
}

const HValue* HDBNotificationCommand::PreviewMail(HArgs& args)
{
    return Preview(args, [](HDBPreviewMailWriter& writer) { return writer.MakeBody(); });
}

const HValue* HDBNotificationCommand::PreviewEvent(HArgs& args)
{
    return Preview(args, [](HDBPreviewMailWriter& writer) { return writer.MakeEventText(); });
}

const HValue* HDBNotificationCommand::PreviewURL(HArgs& args)
{
    return Preview(args, [](HDBPreviewMailWriter& writer) { return writer.MakeURLText(); });
}

const HValue* HDBNotificationCommand::PreviewComment(HArgs& args)
{
    return Preview(args, [](HDBPreviewMailWriter& writer) { return writer.MakeCommentText(); });
}

const HValue* HDBNotificationCommand::GetDBNotifyList(HArgs& args)
{
    RequireLoginUser();
    return CommandObject(GetNotifyList(CommandArgID(args, 0)));
}

const HValue* HDBNotificationCommand::ParseDBNotifySubject(HArgs& args)
{
    const HBasicString<> text = CommandArgText(args, 0);
    return CommandText(StripFieldRefMarks(text.GetText() ? text.GetText() : ""));
}

const HValue* HDBNotificationCommand::GetStringDBField(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    auto* field = dynamic_cast<HDBField*>(CommandArgObject(args, 1));
    HObject* record = CommandArgObject(args, 2);
    if (!field || !record || !record->GetInterface(IFACE_RECORD))
        return CommandNull();
    // Only what the acting user may read himself.
    const uint32_t user = RequireLoginUserID();
    if (!IsFieldReadableBy(field, user) || !MayRecipientReadRecord(did, record, user))
        return CommandNull();
    HDBMailRecordValueGenerator generator(GetDatabaseInner(did, 1));
    return CommandText(generator.GetValueText(record, field).c_str());
}
