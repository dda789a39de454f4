// The conversion and removal of the sample templates (see
// SampleDataConvert.h). Templates are visited by id and fetched again for
// each one, because switching the acting user commits the personal store.
#include "QVObject/admin/SampleDataConvert.h"

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "QVObject/admin/AdminTexts.h"
#include "QVObject/admin/SampleDataFiles.h"
#include "QVObject/admin/SampleDataTemplates.h"
#include "QVObject/admin/UserSwitchHooks.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageFollows.h"
#include "QVObject/message/SampleMessages.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventMenus.h"
#include "QVObject/schedule/EventComments.h"
#include "QVObject/schedule/PhoneMemos.h"
#include "QVObject/todo/ToDoLogic.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/InputParsing.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kStoresNotSwitched = 101;
constexpr int kWriteMode = 2;
constexpr int kRefused = 502;
// The child of "Sample" listing the workflow forms of the sample import.
constexpr const char* kSampleForms = "WorkFlowForms";

bool g_userCurrent = false;

// The day of the month, kept within the month so that "TM31" in a month of
// 30 days is its last day rather than an invalid date.
void SetDayOfMonth(HDate& date, long day)
{
    const int last = date.GetDaysInMonth();
    date.day = static_cast<uint8_t>(day < 1 ? 1 : day > last ? last : day);
}

HObject* SystemUser(uint32_t id)
{
    HCollection* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    return users && id ? users->GetByID(id) : nullptr;
}

void ReleaseUser()
{
    if (g_userCurrent && GetUserSwitchHooks().commitPersonalStore)
        GetUserSwitchHooks().commitPersonalStore();
    if (GetUserSwitchHooks().setCurrentUser)
        GetUserSwitchHooks().setCurrentUser(nullptr);
    g_userCurrent = false;
}

void SwitchUser(uint32_t userId)
{
    ReleaseUser();
    HObject* user = SystemUser(userId);
    if (user && GetUserSwitchHooks().setCurrentUser) {
        GetUserSwitchHooks().setCurrentUser(user);
        g_userCurrent = true;
    }
}

// Runs work with the templates' users acting, then gives the request back
// to the administrator who started it, also when work throws.
void AsSampleUsers(const std::function<void()>& work)
{
    const uint32_t administrator = GetGeneralSystem()->GetLoginUser()->GetID();
    auto restore = [&] {
        ReleaseUser();
        if (GetUserSwitchHooks().setCurrentUser)
            GetUserSwitchHooks().setCurrentUser(SystemUser(administrator));
    };
    try {
        work();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

HObject* CurrentUser()
{
    return GetGeneralSystem()->GetLoginUser();
}

std::string FirstGroupName()
{
    auto* user = InterfaceOf<HTarget>(CurrentUser());
    HObject* group = user ? user->GetRelation("Group") : nullptr;
    return group ? group->GetProperty("Name")->GetString() : "";
}

const char* TextOf(HObject* entry, const char* name)
{
    const char* text = entry->GetProperty(name)->GetString();
    return text ? text : "";
}

uint32_t IdOf(HObject* entry, const char* name)
{
    return entry->GetProperty(name)->GetDWord();
}

HIdList ListOf(HObject* entry, const char* name)
{
    return GetVectorIds(entry->GetObject(name));
}

// The ids of the templates of one kind in list order.
std::vector<uint32_t> TemplateIds(const char* child, const char* list)
{
    std::vector<uint32_t> ids;
    HObject* root = GetSampleRoot(false);
    HObject* kind = root ? root->GetObject(child) : nullptr;
    HCollection* entries = kind ? InterfaceOf<HCollection>(kind->GetObject(list)) : nullptr;
    HIterator* it = entries ? entries->GetIterator() : nullptr;
    while (it && it->HasNext())
        ids.push_back(it->GetNext()->GetID());
    return ids;
}

void ForEachTemplate(const char* child, const char* list, const std::function<void(HObject*)>& convert)
{
    for (uint32_t id : TemplateIds(child, list)) {
        HObject* kind = GetSampleRoot(false)->GetObject(child);
        convert(GetItemByID(kind->GetObject(list), id, IFACE_TARGET));
    }
}

HDate SampleDate(HObject* entry, const char* name)
{
    HDate date = HDate::None();
    ParseSampleDate(TextOf(entry, name), date);
    return date;
}

void SetArgument(HProperties& args, const char* name, const HValue& value)
{
    args.Add(name)->GetValue() = value;
}

void SetTextArgument(HProperties& args, const char* name, const std::string& text)
{
    SetArgument(args, name, HValue().SetString(text.c_str()));
}

void ConvertToDo()
{
    ForEachTemplate("ToDo", "ToDoItems", [](HObject* entry) {
        SwitchUser(IdOf(entry, "CID"));
        const std::string name = TextOf(entry, "Name");
        const std::string memo = TextOf(entry, "Memo");
        HToDoLogic::ToDoValues values;
        values.name = name.c_str();
        values.limitDate = SampleDate(entry, "LimitDate");
        values.priority = entry->GetProperty("Priority")->GetInt();
        values.memo = memo.c_str();
        HToDoLogic::AddToDo(values, false);
    });
}

HNewEvent EventEntry(HObject* entry)
{
    HNewEvent event;
    event.menu = NormalizeEventMenu(TextOf(entry, "Event"));
    event.detail = TextOf(entry, "Detail");
    event.memo = TextOf(entry, "Memo");
    event.users = ListOf(entry, "Users");
    event.facilities = ListOf(entry, "Facilities");
    if (event.users.empty() && event.facilities.empty())
        event.users.push_back(IdOf(entry, "CID"));
    return event;
}

// The first day of the third month after this one.
HDate RepeatEnd(const HDate& today)
{
    HDate end = today;
    for (int i = 0; i < 3; ++i)
        end.NextMonth(1);
    return end;
}

void AddEventFollows(HObject* entry, uint32_t eventId, const HDate& date)
{
    for (const char* n : {"1", "2", "3"}) {
        const std::string text = TextOf(entry, (std::string("FData") + n).c_str());
        if (text.empty())
            return;
        const uint32_t writer = IdOf(entry, (std::string("FUser") + n).c_str());
        const HIdList mentioned = ListOf(entry, (std::string("Mention") + n).c_str());
        SwitchUser(writer);
        AddEventFollow(eventId, HValue().SetDate(date), text.c_str(), false, mentioned, {});
    }
}

void ConvertCalendar()
{
    HDate today = HDate::None();
    today.SetToday();
    ForEachTemplate("Calendar", "Events", [&](HObject* entry) {
        SwitchUser(IdOf(entry, "CID"));
        const HNewEvent event = EventEntry(entry);
        const HTime* setTime = entry->GetProperty("SetTime")->GetTime();
        const HTime* endTime = entry->GetProperty("EndTime")->GetTime();
        const std::string type = TextOf(entry, "Type");
        uint32_t eventId = 0;
        HDate start = today;
        if (!type.empty()) {
            eventId = AddRepeatingEvent(today, RepeatEnd(today), type.c_str(),
                                        entry->GetProperty("RegularSpan")->GetInt(), *setTime, *endTime, event);
        } else {
            start = SampleDate(entry, "SetDate");
            const HDate end = SampleDate(entry, "EndDate");
            if (entry->GetProperty("Banner")->GetInt() != 0)
                eventId = AddBannerEvent(start, end, event);
            else
                eventId = AddEvent(HDateTime{start, *setTime}, HDateTime{end, *endTime}, event, true);
        }
        AddEventFollows(entry, eventId, start);
    });
}

// The first user of the system's "Users".
uint32_t FirstUserId()
{
    HCollection* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    HObject* head = users ? users->GetHead() : nullptr;
    return head ? head->GetID() : 0;
}

std::string ReplacedAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

void AddSampleMail(HObject* entry, const std::string& to, int32_t now)
{
    HTimeStampMap* map = GetMailElementMap();
    HTarget* mail = CreateMailElement(map, "Mail", now, now, "Mail", false);
    const std::string subject = TextOf(entry, "Subject");
    const std::string data = TextOf(entry, "Data");
    for (const char* name : {"Subject", "ReplySubject", "ForwardSubject"})
        mail->SetProperty(name, subject.c_str());
    for (const char* name : {"Data", "ReplyContents", "ForwardContents"})
        mail->SetProperty(name, data.c_str());
    mail->SetProperty("From", TextOf(entry, "From"));
    mail->SetProperty("FromName", TextOf(entry, "From"));
    mail->SetProperty("To", to.c_str());
    mail->SetProperty("CC", TextOf(entry, "CC"));
    const int32_t size = static_cast<int32_t>(data.size());
    mail->SetProperty("Size", size);
    mail->SetProperty("SizeKB", (size - 1) / 1024 + 1);
    mail->SetProperty("TimeStamp", HValue().SetTimeStamp(now));
    mail->SetProperty("MIMEType", "text/plain");
    mail->SetProperty("Type", "text/plain");
    mail->SetProperty("ContentType", "text/plain;charset=iso-2022-jp");
    mail->SetProperty("MailSchemeVer", 1);
    const bool sent = entry->GetProperty("IsSend")->GetInt() != 0;
    if (sent)
        mail->SetProperty("Read", 1);
    AddMailToFolder(mail, sent ? GetMailSentFolder() : GetMailInboxFolder(), !sent);
}

void ConvertMail(const std::string& oldName)
{
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    const uint32_t firstUser = FirstUserId();
    ForEachTemplate("Mail", "Mails", [&](HObject* entry) {
        std::string to = TextOf(entry, "To");
        for (uint32_t userId : ListOf(entry, "Users")) {
            SwitchUser(userId);
            HObject* user = SystemUser(userId);
            const std::string name = user ? user->GetProperty("Name")->GetString() : "";
            if (userId == firstUser && !oldName.empty() && !name.empty())
                to = ReplacedAll(to, oldName, name);
            AddSampleMail(entry, to, now);
        }
    });
}

// "FDataN" by "FUserN" for N = 1 to 3, up to the first empty text or
// missing writer.
void AddMessageFollows(HObject* entry, uint32_t messageId, bool isPrivate)
{
    for (const char* n : {"1", "2", "3"}) {
        const std::string text = TextOf(entry, (std::string("FData") + n).c_str());
        const uint32_t writer = IdOf(entry, (std::string("FUser") + n).c_str());
        if (text.empty() || writer == 0)
            return;
        SwitchUser(writer);
        HProperties args;
        SetTextArgument(args, "Data", text);
        const std::string group = FirstGroupName();
        if (!group.empty())
            SetTextArgument(args, "Group", group);
        FollowRequest request;
        request.args = &args;
        AddMessageFollow(messageId, request, isPrivate);
    }
}

void SetMessageArguments(HObject* entry, HProperties& args)
{
    SetTextArgument(args, "Subject", TextOf(entry, "Subject"));
    SetTextArgument(args, "Data", TextOf(entry, "Data"));
    const std::string html = TextOf(entry, "HtmlData");
    if (!html.empty())
        SetTextArgument(args, "HtmlData", html);
    const std::string group = FirstGroupName();
    if (!group.empty())
        SetTextArgument(args, "Group", group);
}

void ConvertMessages()
{
    ForEachTemplate("Message", "PrivateMessages", [](HObject* entry) {
        SwitchUser(IdOf(entry, "CID"));
        HProperties args;
        SetMessageArguments(entry, args);
        const HIdList receivers = ListOf(entry, "Users");
        const uint32_t id =
            CreateSampleMessage(args, {}, receivers.data(), static_cast<int32_t>(receivers.size()));
        AddMessageFollows(entry, id, true);
    });
}

void ConvertForum()
{
    // Every file name is checked before the first file is written, so that
    // a refused one leaves no file behind.
    ForEachTemplate("Forum", "PublicMessages", CheckSampleFiles);
    ForEachTemplate("Forum", "PublicMessages", [](HObject* entry) {
        SwitchUser(IdOf(entry, "CID"));
        HProperties args;
        SetMessageArguments(entry, args);
        for (uint32_t draft : AddSampleDraftFiles(entry))
            SetArgument(args, "File", HValue().SetInt(static_cast<int32_t>(draft)));
        const std::string replyName = TextOf(entry, "SimpleReplyNameSelect");
        if (!replyName.empty()) {
            SetTextArgument(args, "SimpleReplyNameSelect", replyName);
            SetArgument(args, "SimpleReplyEnable", GetTrueValue());
        }
        const bool follows = std::strlen(TextOf(entry, "FData1")) != 0;
        if (follows)
            SetArgument(args, "CanFollow", GetTrueValue());
        // "GID" names the group whose box takes the thread; "FID" is kept
        // on the template only.
        const uint32_t id = CreateBulletinThread(args, IdOf(entry, "GID"), 0);
        if (follows)
            AddMessageFollows(entry, id, false);
    });
}

void ConvertUserMemos()
{
    ForEachTemplate("UserMemo", "Memos", [](HObject* entry) {
        const uint32_t owner = IdOf(entry, "CID");
        SwitchUser(owner);
        HProperties args;
        for (const char* name : {"Writer", "Request", "Whom", "Tel", "Memo"})
            SetTextArgument(args, name, TextOf(entry, name));
        AddPhoneMemo(owner, args);
    });
}

HObject* SampleState()
{
    return GetQuadenObject();
}

// The forms the sample import made, as their ids in "Sample"; the forms
// that the installation made itself are never among them. A form that
// works were started with is real use by now and stays.
void RemoveSampleWorkFlowForms()
{
    HObject* sample = GetSampleRoot(false);
    auto* ids = sample ? InterfaceOf<HVector>(sample->GetObject(kSampleForms)) : nullptr;
    HObject* workflow = GetGeneralSystem()->GetObject("WorkFlow");
    auto* forms = workflow ? InterfaceOf<HCollection>(workflow->GetObject("Forms")) : nullptr;
    for (int32_t i = 0; ids && forms && i < ids->GetCount(); ++i) {
        auto* form = InterfaceOf<HTarget>(forms->GetByID(ids->GetAt(i)->GetDWord()));
        auto* works = form ? InterfaceOf<HCollection>(form->GetRelation("Works")) : nullptr;
        if (form && (!works || works->IsEmpty()))
            forms->Remove(form);
    }
    if (sample)
        sample->RemoveObject(kSampleForms);
}

bool InSampleState()
{
    return SampleState()->GetProperty("Disable")->GetInt() != 0;
}

void RemoveTemplates()
{
    SampleState()->RemoveObject("Sample");
}

} // namespace

bool ParseSampleDateFrom(const std::string& text, const HDate& today, HDate& date)
{
    if (text.empty())
        return false;
    date = today;
    const std::string trimmed = TrimmedText(text);
    const std::string prefix = trimmed.substr(0, 2);
    const std::string rest = trimmed.size() > 2 ? trimmed.substr(2) : "";
    const bool toEnd = strcasecmp(rest.c_str(), "E") == 0;
    const long number = std::strtol(rest.c_str(), nullptr, 10);
    if (strcasecmp(prefix.c_str(), "NW") == 0) {
        if (date.GetDayOfWeek() < number)
            for (int i = 0; i < 7; ++i)
                date.NextDay();
        date.NextWeekday(static_cast<int>(number));
    } else if (strcasecmp(prefix.c_str(), "NM") == 0) {
        date.NextMonth(1);
        SetDayOfMonth(date, toEnd ? LONG_MAX : number);
    } else if (strcasecmp(prefix.c_str(), "TM") == 0) {
        SetDayOfMonth(date, toEnd ? LONG_MAX : number);
    } else if (IsDigitText(trimmed)) {
        // Stops at the calendar's end instead of counting past it.
        for (long long days = std::strtoll(trimmed.c_str(), nullptr, 10); days > 0 && date.NextDay(); --days) {
        }
    }
    return true;
}

bool ParseSampleDate(const std::string& text, HDate& date)
{
    HDate today = HDate::None();
    today.SetToday();
    return ParseSampleDateFrom(text, today, date);
}

void ConvertSampleData(const std::string& oldName)
{
    RequireAdministratorPost();
    if (!InSampleState())
        return;
    SampleState()->SetProperty("Disable", HValue());
    AsSampleUsers([&] {
        ConvertToDo();
        ConvertForum();
        ConvertCalendar();
        ConvertMail(oldName);
        ConvertMessages();
        ConvertUserMemos();
    });
    RemoveTemplates();
}

void ConvertSampleDataForCloudUser()
{
    const uint32_t user = RequireLoginUserID();
    const HUserSwitchHooks& hooks = GetUserSwitchHooks();
    if (!hooks.commitAndReopenStores || !hooks.setStoreMode)
        HTHROW(HServerException, kStoresNotSwitched);
    hooks.commitAndReopenStores(user);
    for (const char* store : {"Calendar", "Cabinet", "Forum", "Message"})
        hooks.setStoreMode(store, kWriteMode);
    SetMessageDatabaseOpenMode(HValue(), kWriteMode);
    AsSampleUsers([] {
        ConvertForum();
        ConvertCalendar();
        ConvertMessages();
        ConvertUserMemos();
    });
    RemoveTemplates();
    hooks.commitAndReopenStores(user);
}

void SetSampleUserData(uint32_t userId, const std::string& name, const std::string& companyName)
{
    RequireAdministratorPost();
    if (!InSampleState())
        return;
    // A user's name is well-formed UTF-8, as the user form makes sure;
    // checked before anything is set.
    if (!IsBlank(name.c_str()))
        CheckUTF8Input(name.c_str());
    if (!IsBlank(companyName.c_str()))
        SampleState()->SetProperty("Name", companyName.c_str());
    HObject* user = SystemUser(userId);
    if (!IsBlank(name.c_str()) && user) {
        user->SetProperty("Name", name.c_str());
        user->RemoveProperty("Yomi");
    }
}

void AddSampleWorkFlowForm(uint32_t formID)
{
    RequireAdministratorPost();
    auto* forms = InterfaceOf<HVector>(GetChildObject(GetSampleRoot(true), kSampleForms, IFACE_VECTOR, "Items"));
    if (!forms || !forms->Add(HValue().SetInt(static_cast<int32_t>(formID))))
        HTHROW(HServerException, kRefused);
}

void DeleteSampleData(const std::string& kind)
{
    RequireAdministratorPost();
    if (strcasecmp(kind.c_str(), "WorkFlow") == 0) {
        RemoveSampleWorkFlowForms();
        return;
    }
    static const char* const kKinds[] = {"Address", "Calendar", "ToDo",    "Message", "Forum",
                                         "Mail",    "UserMemo", "Project", "Report"};
    HObject* sample = GetSampleRoot(false);
    for (const char* known : kKinds) {
        if (sample && strcasecmp(kind.c_str(), known) == 0)
            sample->RemoveObject(known);
    }
}

void DeleteAllSampleData()
{
    RequireAdministratorPost();
    RemoveTemplates();
    SampleState()->SetProperty("Disable", HValue());
}
