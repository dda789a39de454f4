// Phone memos and memo forwarding (see PhoneMemos.h). Forwarding runs after
// the memo is stored and swallows every failure, so a mail server that is
// down costs the recipient the mail, never the memo.
#include "QVObject/schedule/PhoneMemos.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotAdministrator = 10104;
constexpr int kAddressTooLong = 10201;
constexpr size_t kMaxForwardAddress = 100;
constexpr const char* kSeparator = " : ";
constexpr const char* kLineBreak = "\r\n";

HPhoneMemoHooks g_hooks;

HObject* FindUser(uint32_t userId)
{
    HCollection* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    return users && userId ? users->GetByID(userId) : nullptr;
}

// The parameter's value; the shared empty value when absent.
const HValue& Parameter(const HProperties& parameters, const char* name)
{
    const HProperty* parameter = parameters.Find(name);
    return parameter ? parameter->GetValue() : HValue::GetNullValue();
}

std::string Text(const HProperties& parameters, const char* name)
{
    return Parameter(parameters, name).GetString();
}

std::string Text(HObject* object, const char* name)
{
    return object->GetProperty(name)->GetString();
}

// A request value in its text form ("da.2024.3.10") counts as the value it
// spells.
HValue Typed(const HValue& value)
{
    if (value.GetTag() != HValue::kString)
        return value;
    HValue parsed;
    parsed.Parse(value.GetText(), static_cast<int>(std::strlen(value.GetText())));
    return parsed;
}

int32_t CallTime(const HProperties& parameters)
{
    const HDateTime call{*Typed(Parameter(parameters, "MemoDate")).GetDate(),
                         *Typed(Parameter(parameters, "MemoTime")).GetTime()};
    return call.IsValid() ? call.GetTimeT() : GetGeneralSystem()->GetRequestTime();
}

void CountUnread(HObject* entry)
{
    const int32_t unread = entry->GetProperty("UnreadMemos")->GetInt();
    entry->SetProperty("UnreadMemos", unread < 0 || unread == INT32_MAX ? 0 : unread + 1);
}

std::string CallTimeText(int32_t stamp)
{
    static const char* const kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    HDateTime call = HDateTime::None();
    call.SetTimeT(stamp);
    const int weekday = call.date.GetDayOfWeek();
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d（%s） %d:%02d", call.date.month, call.date.day,
                  weekday >= 0 ? kWeekdays[weekday] : "", call.time.hour, call.time.minute);
    return text;
}

HObject* PrivateMemoUsers(bool create)
{
    HObject* root = GetGeneralSystem()->GetObject("Calendar");
    if (!root)
        HTHROW(HServerException, 501);
    if (!create)
        return root->GetObject("PrivateMemoUIDs");
    return GetChildObject(root, "PrivateMemoUIDs", IFACE_VECTOR, HValues::kClassName);
}

void NotifyPhoneMemo(uint32_t recipient, const HProperties& parameters, HObject* memo)
{
    if (!g_hooks.queueNotice)
        return;
    try {
        const HMemoText text = FormatMemoMail(parameters, memo, false);
        g_hooks.queueNotice(recipient, memo->GetID(), text.subject, text.body);
    } catch (...) {
        // A notice that cannot be queued costs the notice, not the memo.
    }
}

std::string ForwardAddress(uint32_t userId, HObject* entry)
{
    return g_hooks.forwardAddress ? g_hooks.forwardAddress(userId, entry) : std::string();
}

HMemoMailRoute FindRoute(uint32_t recipient)
{
    return g_hooks.findRoute ? g_hooks.findRoute(recipient) : HMemoMailRoute{};
}

bool IsSuspended(HObject* user)
{
    return user->GetProperty("Suspend")->GetInt() != 0;
}

// 1 when the mail was handed over; a missing address or route, a refused
// mail or any exception is 0.
int ForwardMemoByMail(uint32_t recipient, const HProperties& parameters, HObject* memo, HObject* entry)
{
    try {
        HObject* user = FindUser(recipient);
        if (!user || IsSuspended(user) || !g_hooks.sendMail)
            return 0;
        const HValue* forward = entry->GetProperty("MemoForward");
        if (!forward->IsEmpty() && forward->GetInt() == 0)
            return 0;
        const HMemoMailRoute route = FindRoute(recipient);
        if (route.way == HMemoMailRoute::kNone)
            return 0;
        HMemoMail mail;
        mail.recipient = recipient;
        mail.system = route.way == HMemoMailRoute::kSystem;
        mail.sender = route.sender;
        mail.address = ForwardAddress(recipient, entry);
        HMemoText text = FormatMemoMail(parameters, memo, true);
        mail.subject = std::move(text.subject);
        mail.body = std::move(text.body);
        mail.replyTo = Text(GetGeneralSystem()->GetLoginUser(), "Mail");
        if (mail.address.empty())
            return 0;
        return g_hooks.sendMail(mail) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace

void SetPhoneMemoHooks(const HPhoneMemoHooks& hooks)
{
    g_hooks = hooks;
}

const HPhoneMemoHooks& GetPhoneMemoHooks()
{
    return g_hooks;
}

HMemoText FormatMemoMail(const HProperties& parameters, HObject* memo, bool full)
{
    HMemoText text;
    const std::string whom = Text(memo, "Whom");
    if (full)
        text.subject = Text(parameters, "Title") + kSeparator;
    text.subject += whom.empty() ? Text(parameters, "TitleNone") : Text(parameters, "Whom") + Text(parameters, "TitleWhom");

    std::string& body = text.body;
    if (full) {
        body += Text(parameters, "TitleTime") + kSeparator + CallTimeText(memo->GetProperty("CTime")->GetTimeStamp());
        body += std::string(kLineBreak) + kLineBreak;
        if (!whom.empty())
            body += whom + Text(parameters, "TitleWhom") + kLineBreak;
    }
    body += Text(memo, "Request");
    if (const std::string tel = Text(memo, "Tel"); !tel.empty())
        body += Text(parameters, "TitleTel") + kSeparator + tel;
    body += kLineBreak;
    if (const std::string note = Text(memo, "Memo"); !note.empty())
        body += Text(parameters, "TitleMemo") + kSeparator + note + kLineBreak;
    if (const std::string writer = Text(memo, "Writer"); full && !writer.empty())
        body += std::string(kLineBreak) + Text(parameters, "TitleWriter") + kSeparator + writer + kLineBreak;
    return text;
}

uint32_t AddPhoneMemo(uint32_t recipient, const HProperties& parameters)
{
    const uint32_t writer = RequireLoginUserID();
    if (!FindUser(recipient))
        return 0;
    HObject* entry = GetCalendarUserData(recipient);
    HObject* memos = GetChildObject(entry, "Memos", IFACE_COLLECTION, "List");
    HPersist* memo = CreateObjectByClassName(HTarget::kClassName, memos);
    for (const char* name : {"Whom", "Request", "Tel", "Memo", "Writer"})
        memo->SetProperty(name, Text(parameters, name).c_str());
    memo->SetProperty("UID", writer);
    memo->SetProperty("CTime", HValue().SetTimeStamp(CallTime(parameters)));
    if (!InterfaceOf<HCollection>(memos)->AddTail(memo))
        HTHROW(HServerException, 502);
    CountUnread(entry);
    NotifyPhoneMemo(recipient, parameters, memo);
    ForwardMemoByMail(recipient, parameters, memo, entry);
    return memo->GetID();
}

bool IsPrivateMemoUser(uint32_t userId)
{
    HVector* users = InterfaceOf<HVector>(PrivateMemoUsers(false));
    return VectorHoldsId(users, userId);
}

const char* GetMemoReadState(uint32_t userId)
{
    const uint32_t asker = RequireLoginUserID();
    HObject* entry = FindCalendarUserEntry(userId);
    HCollection* memos = entry ? InterfaceOf<HCollection>(entry->GetObject("Memos")) : nullptr;
    if (!memos)
        return "None";
    const bool restricted = userId != asker && IsPrivateMemoUser(userId);
    bool seen = false;
    for (HIterator* it = memos->GetIterator(); it && it->HasNext();) {
        HObject* memo = it->GetNext();
        if (!memo || (restricted && memo->GetProperty("UID")->GetDWord() != asker))
            continue;
        if (memo->GetProperty("Read")->GetInt() == 0)
            return "Unread";
        seen = true;
    }
    return seen ? "Read" : "None";
}

int SetPrivateMemoUsers(const HProperties& parameters)
{
    RequireLoginUserID();
    if (!GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kNotAdministrator);
    RequireFormPost();
    HVector* users = InterfaceOf<HVector>(PrivateMemoUsers(true));
    users->RemoveAll();
    for (auto position = parameters.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* parameter = HProperties::ItemAt(position);
        if (strcasecmp(parameter->GetName().GetText(), "UID") != 0)
            continue;
        const uint32_t id = Typed(parameter->GetValue()).GetDWord();
        if (FindUser(id) && !VectorHoldsId(users, id))
            users->Add(IdValue(id));
    }
    return 1;
}

uint32_t SetMemoForward(int32_t forward, const char* kind, const char* address)
{
    const uint32_t user = RequireLoginUserID();
    const std::string forwardAddress = address ? address : "";
    if (forwardAddress.size() > kMaxForwardAddress)
        HTHROW(HServerException, kAddressTooLong);
    HObject* entry = GetCalendarUserData(user);
    entry->SetProperty("MemoForward", forward);
    entry->SetProperty("MemoForwardType", kind ? kind : "");
    entry->SetProperty("MemoForwardAddress", forwardAddress.c_str());
    return entry->GetID();
}

int CanForwardMemos(uint32_t userId)
{
    try {
        RequireLoginUserID();
        HObject* entry = FindCalendarUserEntry(userId);
        if (!FindUser(userId) || !entry || ForwardAddress(userId, entry).empty())
            return 0;
        const HMemoMailRoute route = FindRoute(userId);
        return route.way == HMemoMailRoute::kSystem || (route.way == HMemoMailRoute::kAccount && route.accountUsable);
    } catch (...) {
        return 0;
    }
}
