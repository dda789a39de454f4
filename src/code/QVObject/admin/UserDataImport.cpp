// The personal data import (see UserDataImport.h). Nothing is held from one
// row to the next but ids and flags: a failed row may reload the stores, so
// each record looks up the target user and his personal root again.
#include "QVObject/admin/UserDataImport.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <exception>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

#include "QVObject/address/AddressStore.h"
#include "QVObject/admin/AdminTexts.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/admin/UserSwitchHooks.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/UserTopGroup.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ScheduleHolidays.h"
#include "QVObject/schedule/TimeCardLogic.h"
#include "QVObject/todo/HToDoHistoryRelation.h"
#include "QVObject/todo/ToDoLogic.h"
#include "QVObject/todo/ToDoStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kNotMade = 502;
constexpr int kStoreNotOpened = 401;
constexpr int kBadSequence = 14131;
constexpr int kOtherUser = 14132;
constexpr int kURLNotAllowed = 14005;
constexpr const char* kImportMark = "_ImportedUserData";

HValue Parsed(const std::string& text)
{
    HValue value;
    value.Parse(text.c_str(), static_cast<int>(text.size()));
    return value;
}

bool ParseInteger(const std::string& text, int32_t& number)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX || std::isspace(text[0]))
        return false;
    number = static_cast<int32_t>(parsed);
    return true;
}

// An empty text removes the property.
void SetOrRemoveText(HObject* object, const char* name, const std::string& text)
{
    if (text.empty())
        object->RemoveProperty(name);
    else
        object->SetProperty(name, text.c_str());
}

// A number too large for an integer counts as none.
int32_t AsInteger(uint32_t number) { return number > INT32_MAX ? 0 : static_cast<int32_t>(number); }

HTarget* TargetUser(uint32_t id)
{
    return InterfaceOf<HTarget>(GetItemByID(GetGeneralSystem()->GetObject("Users"), id, IFACE_TARGET));
}

HTarget* Personal()
{
    auto* personal = InterfaceOf<HTarget>(GetGeneralSystem()->GetObject("Personal"));
    if (!personal)
        HTHROW(HServerException, kNotFound);
    return personal;
}

HObject* Child(HObject* owner, const char* name, const char* className = "Object")
{
    return GetChildObject(owner, name, className && std::strcmp(className, "Object") == 0 ? IFACE_TARGET : 0,
                          className);
}

HObject* NewElement(HObject* owner, const char* listName)
{
    HObject* list = GetChildObject(owner, listName, IFACE_COLLECTION, "List");
    auto* element = dynamic_cast<HObject*>(CreateObjectByClassName("Object", list));
    if (!element || !InterfaceOf<HCollection>(list)->AddTail(element))
        HTHROW(HServerException, kNotMade);
    return element;
}

// The first member of the collection whose "Name" is the text.
HObject* NamedMember(HObject* collection, const std::string& name)
{
    return name.empty() ? nullptr : FindItemByProperty(collection, name.c_str(), "Name", 0);
}

HFolder* NamedFolder(const std::string& name)
{
    return dynamic_cast<HFolder*>(NamedMember(GetMyFolderList(), name));
}

void Integers(HUserDataFields& fields, HObject* object, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        fields.IntegerField(object, name);
}

void Texts(HUserDataFields& fields, HObject* object, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        fields.TextField(object, name);
}

void EmptyList(HObject* owner, const char* name)
{
    if (HCollection* list = InterfaceOf<HCollection>(owner->GetObject(name)))
        list->RemoveAll();
}

// The user's groups: field 1 his first group (linked as "Group" and listed
// in its "Tops"), every later field one more of his "Groups".
void ImportGroups(HTarget* user, HUserDataFields& fields)
{
    HObject* groups = GetGeneralSystem()->GetObject("Groups");
    if (HCollection* listed = InterfaceOf<HCollection>(user->GetRelation("Groups", RELATION_MUTUAL_LIST, nullptr)))
        listed->RemoveAll();
    HObject* first = NamedMember(groups, fields.Next());
    SetUserTopGroupRelation(user, first ? first->GetID() : 0);
    HObject* listed = GetRelationObject(user, "Groups", RELATION_MUTUAL_LIST, "Users", "Relation");
    while (!fields.AtEnd()) {
        if (HObject* group = NamedMember(groups, fields.Next()))
            InterfaceOf<HCollection>(listed)->Add(group);
    }
}

void ImportUser(uint32_t targetId, HUserDataFields& fields)
{
    HTarget* user = TargetUser(targetId);
    const std::string name = fields.Next();
    const char* stored = user->GetProperty("Name")->GetString();
    if (!stored || name != stored)
        HTHROW(HQVException, kOtherUser);
    const std::string reading = fields.Next();
    const std::string mail = fields.Next();
    // Pages show it as the user's link: the user form's rule applies.
    const std::string url = fields.Next();
    if (!IsAllowedLinkURL(url.c_str(), false))
        HTHROW(HQVException, kURLNotAllowed);
    if (IsKanaText(reading.c_str(), -1))
        user->SetProperty("Yomi", reading.c_str());
    SetOrRemoveText(user, "Mail", mail);
    SetOrRemoveText(user, "URL", url);
    fields.TextField(user, "Tel");
    fields.Skip(1);
    ImportGroups(user, fields);
}

void ImportMyFolder(HUserDataFields& fields)
{
    const std::string name = fields.Next();
    const std::string parentName = fields.Next();
    const std::string memo = fields.Next();
    if (name.empty() || NamedFolder(name))
        return;
    HFolder* parent = NamedFolder(parentName);
    const uint32_t id = AddMyFolder(name.c_str(), memo.c_str(), parent ? parent->GetID() : GetMyFolderRoot()->GetID());
    SetMyFolderSubscribe(GetMyFolder(id), false, false);
}

void LinkFilterToFolder(HTarget* filter, HFolder* folder)
{
    GetRelationObject(folder, "Filters", RELATION_LIST, "Folder", "Relation");
    if (!filter->AddRelation("Folder", folder, "Filters", RELATION_LIST_LINK))
        HTHROW(HServerException, kNotMade);
}

void ImportMyFolderFilter(HUserDataFields& fields)
{
    const std::string name = fields.Next();
    if (name.empty())
        return;
    HContainerList* filters = GetMyFolderFilterList();
    if (HObject* existing = NamedMember(filters, name)) {
        existing->RemoveProperty(kImportMark);
        return;
    }
    const std::string folderName = fields.Next();
    HFolder* folder = NamedFolder(folderName);
    if (!folder && strcasecmp(folderName.c_str(), "Trash") == 0)
        folder = GetMyFolderTrash();
    if (!folder)
        return;
    const bool conditions = !fields.Next().empty();
    auto* filter = dynamic_cast<HTarget*>(CreateObjectByClassName("Object", filters));
    if (!filter || !filters->AddTail(filter))
        HTHROW(HServerException, kNotMade);
    if (conditions)
        filter->SetProperty(kImportMark, 1);
    filter->SetProperty("Name", name.c_str());
    if (conditions) {
        Integers(fields, filter, {"Mail", "Message", "OR"});
    } else {
        Texts(fields, filter, {"Subject", "SubjectExpr", "From", "To", "CC"});
        Integers(fields, filter, {"Mail", "Message"});
    }
    LinkFilterToFolder(filter, folder);
}

// Conditions come numbered from 0, each only after the one before it.
void ImportFilterCondition(HUserDataFields& fields)
{
    HObject* filter = NamedMember(GetMyFolderFilterList(), fields.Next());
    const uint32_t number = fields.Number(UINT32_MAX);
    if (!filter || filter->GetProperty(kImportMark)->GetInt() == 0 || number > INT32_MAX ||
        static_cast<int32_t>(number) != filter->GetProperty("ConditionCount")->GetInt())
        return;
    const std::string n = std::to_string(number);
    for (const char* prefix : {"Type", "Text", "Expr"})
        fields.TextField(filter, (prefix + n).c_str());
    filter->SetProperty("ConditionCount", static_cast<int>(number + 1));
}

void ImportAnniversary(HUserDataFields& fields)
{
    HDate date = HDate::None();
    if (!fields.ReadDate(date))
        return;
    ReplaceAnniversary(date.month, date.day, fields.Next());
}

void ImportToDoCategory(HUserDataFields& fields)
{
    const std::string category = fields.Next();
    HVector* categories = HToDoLogic::GetCategories();
    const HValue value = HValue().SetString(category.c_str());
    if (!categories->Contains(value))
        categories->Add(value);
}

void ImportToDo(HUserDataFields& fields)
{
    HDate finished = HDate::None();
    const bool isFinished = fields.ReadDate(finished);
    const std::string name = fields.Next();
    const std::string category = fields.Next();
    HDate limit = HDate::None();
    fields.ReadDate(limit);
    const uint32_t priority = fields.Number(0);
    const std::string memo = fields.Next();
    HToDoLogic::ToDoValues values;
    values.name = name.c_str();
    values.category = category.c_str();
    values.limitDate = limit;
    values.priority = AsInteger(priority);
    values.memo = memo.c_str();
    const uint32_t id = HToDoLogic::AddToDo(values, isFinished);
    if (!isFinished || id == 0)
        return;
    // Finished on the day the file gives, not today.
    HTarget* item = HToDoLogic::GetToDoItem(id);
    HToDoHistoryRelation* histories = HToDoLogic::GetHistories();
    const HValue today = *item->GetProperty("EndDate");
    histories->Remove(today, id);
    item->RemoveRelation("ToDoHistories");
    item->SetProperty("EndDate", finished);
    if (!histories->Add(HValue().SetDate(finished), item))
        HTHROW(HServerException, kNotMade);
}

HObject* FindUserNamed(const std::string& name)
{
    return NamedMember(GetGeneralSystem()->GetObject("Users"), name);
}

void ImportCalendarMemo(uint32_t targetId, HUserDataFields& fields)
{
    int32_t created = 0;
    if (!fields.ReadTimeStamp(created))
        return;
    int32_t changed = 0;
    const bool hasChange = fields.ReadTimeStamp(changed);
    HObject* data = GetCalendarUserData(targetId);
    HObject* memo = NewElement(data, "Memos");
    memo->SetProperty("CTime", HValue().SetTimeStamp(created));
    fields.IntegerField(memo, "Read");
    Texts(fields, memo, {"Whom", "Request", "Tel", "Memo", "Writer"});
    const char* writer = memo->GetProperty("Writer")->GetString();
    if (HObject* user = writer ? FindUserNamed(writer) : nullptr)
        memo->SetProperty("UID", user->GetID());
    const HValue* read = memo->GetProperty("Read");
    if (!read->IsEmpty() && read->GetInt() == 0) {
        const int32_t unread = data->GetProperty("UnreadMemos")->GetInt();
        data->SetProperty("UnreadMemos", unread >= INT32_MAX - 1 ? 0 : unread + 1);
    } else if (hasChange) {
        memo->SetProperty("MTime", HValue().SetTimeStamp(changed));
    }
}

void ImportTimeCard(HUserDataFields& fields)
{
    HDate date = HDate::None();
    if (!fields.ReadDate(date))
        return;
    const char* names[] = {"PIn", "POut", "Out", "In"};
    HTime times[4] = {HTime::None(), HTime::None(), HTime::None(), HTime::None()};
    bool given[4];
    for (int i = 0; i < 4; ++i)
        given[i] = fields.ReadTime(times[i]);
    if (!given[0] && (given[1] || given[2] || given[3]))
        return;
    HObject* card = GetTimeCardOfDate(GetMyTimeCardMap(), date);
    for (int i = 0; i < 4; ++i) {
        if (given[i])
            card->SetProperty(names[i], times[i]);
    }
    fields.TextField(card, "Memo");
}

void ImportUserList(uint32_t targetId, HUserDataFields& fields)
{
    HObject* item = NamedMember(GetAddressItemList(2), fields.Next());
    fields.Skip(1);
    if (!item)
        return;
    const std::string value = fields.Next();
    auto* values = InterfaceOf<HRecord>(GetChildObject(TargetUser(targetId), "Items", IFACE_RECORD, "Record"));
    if (value.empty())
        values->RemoveValue(item->GetID());
    else
        values->SetValue(item->GetID(), HValue().SetString(value.c_str()));
}

// An empty field sets nothing: a module entry without a label shows the
// module's own name, a link without an icon address has no icon.
const char* OrNone(const std::string& label) { return label.empty() ? nullptr : label.c_str(); }

// The fields both menu rows begin with.
struct MenuFields {
    std::string kind;
    std::string module;
    std::string name;
    std::string url;

    explicit MenuFields(HUserDataFields& fields)
        : kind(fields.Next()), module(fields.Next()), name(fields.Next()), url(fields.Next())
    {
    }
    bool IsModule() const { return strcasecmp(kind.c_str(), "System") == 0; }
};

void ImportHeaderMenu(HUserDataFields& fields)
{
    const MenuFields menu(fields);
    if (menu.IsModule())
        HPersonalLogic::AddHeaderMenuModule(OrNone(menu.name), menu.module.c_str());
    else if (menu.kind == "Separator")
        HPersonalLogic::AddHeaderMenuSeparator();
    else
        HPersonalLogic::AddHeaderMenuLink(menu.name.c_str(), menu.url.c_str());
}

void ImportStartMenu(HUserDataFields& fields)
{
    const MenuFields menu(fields);
    const std::string icon = fields.Next();
    if (menu.IsModule())
        HPersonalLogic::AddStartMenuModule(OrNone(menu.name), menu.module.c_str());
    else if (!menu.name.empty() && !menu.url.empty())
        HPersonalLogic::AddStartMenuLink(menu.name.c_str(), menu.url.c_str(), nullptr, OrNone(icon), nullptr);
}

// The texts both event forms carry after their first dates.
void ReadEventTexts(HUserDataFields& fields, HNewEvent& entry)
{
    entry.menu = fields.Next(); // the stored menu form; the schedule splits it into menu and title
    entry.detail = fields.Next();
    entry.memo = fields.Next();
    entry.isPrivate = fields.Number(0) != 0;
}

// A series: its times and texts, then its first and last date and any
// number of dates it skips, which are answered.
std::vector<HDate> ReadSeries(HUserDataFields& fields, const std::string& kind, int32_t value, HArgs& dates,
                              HNewEvent& entry)
{
    HTime start = HTime::None();
    HTime end = HTime::None();
    fields.ReadTime(start);
    fields.ReadTime(end);
    ReadEventTexts(fields, entry);
    HDate first = HDate::None();
    HDate last = HDate::None();
    fields.ReadDate(first);
    fields.ReadDate(last);
    MakeSeriesDates(dates, first, last, kind.c_str(), value, start, end);
    std::vector<HDate> skipped;
    for (HDate date = HDate::None(); fields.ReadDate(date);)
        skipped.push_back(date);
    return skipped;
}

// A one-off event: false for a row that makes none.
bool ReadSpan(HUserDataFields& fields, bool banner, HArgs& dates, HNewEvent& entry)
{
    HDateTime start = HDateTime::None();
    HDateTime end = HDateTime::None();
    const bool hasStart = fields.ReadDateTime(start) && start.date.IsValid();
    const bool hasEnd = fields.ReadDateTime(end) && end.date.IsValid();
    ReadEventTexts(fields, entry);
    if (!hasStart)
        return false;
    if (banner && !hasEnd)
        end = start;
    if (!banner && start.date.Compare(end.date) != 0 && start.time.IsValid() && !end.time.IsValid())
        return false;
    MakeSpanDates(dates, start, end);
    return true;
}

// An event of the target user alone, made in his name. It is old data
// brought over, so nobody is alerted or mailed about it.
void ImportCalendarEvent(uint32_t targetId, HUserDataFields& fields)
{
    const bool banner = fields.Number(0) != 0;
    const std::string repeatKind = fields.Next();
    const int32_t repeatValue = AsInteger(fields.Number(0));
    fields.Skip(1);
    HArgs dates;
    HNewEvent entry;
    entry.users = {targetId};
    std::vector<HDate> skipped;
    if (!repeatKind.empty())
        skipped = ReadSeries(fields, repeatKind, repeatValue, dates, entry);
    else if (!ReadSpan(fields, banner, dates, entry))
        return;
    HEventCreation how;
    how.banner = banner;
    how.notify = false;
    how.mail = false;
    how.readMark = false;
    how.creator = TargetUser(targetId);
    const uint32_t id = CreateCalendarEvent(dates, entry, how);
    HSharedCalendarMap* map = GetSharedCalendarMap();
    for (const HDate& date : skipped) {
        const HValue key = HValue().SetDate(date);
        map->AddException(key, id, key);
    }
}

using RecordImport = std::function<void(uint32_t targetId, HUserDataFields& fields)>;

const std::map<std::string, RecordImport>& Records()
{
    static const std::map<std::string, RecordImport> records = {
        {"PersonalViewSet",
         [](uint32_t id, HUserDataFields& f) {
             Integers(f, Child(TargetUser(id), "Config"),
                      {"ListRows", "FollowRows", "SubjectCols", "AbstractCols", "SenderCols", "TextCols", "TextRows",
                       "BrowserMail", "NoInline"});
         }},
        {"PersonalTopPage",
         [](uint32_t, HUserDataFields& f) {
             HObject* top = Child(Personal(), "TopPage");
             Integers(f, top,
                      {"CabinetRows", "MailRows", "ReportRows", "ForumRows", "NewsRows", "WeeklyCalendar",
                       "ScheduleRows", "FileRows", "NotifyRows"});
             Texts(f, top, {"NotifySort", "SimpleWF", "TopInfoPos"});
         }},
        {"PersonalColor",
         [](uint32_t, HUserDataFields& f) {
             Texts(f, Child(Personal(), "TopPage"),
                   {"ColorLabel", "BColor", "HBColor", "TBColor", "MBColor", "FBColor", "TFColor"});
         }},
        {"PersonalMenuAdmin",
         [](uint32_t, HUserDataFields& f) {
             Integers(f, Child(Personal(), "Config"),
                      {"HideSystemStartMenus", "StartMenuAlign", "StartMenuSmall", "HideHeaderStartMenus",
                       "StartMenuColumn"});
         }},
        {"PersonalHeaderMenu", [](uint32_t, HUserDataFields& f) { ImportHeaderMenu(f); }},
        {"PersonalStartMenu", [](uint32_t, HUserDataFields& f) { ImportStartMenu(f); }},
        {"PersonalLinkAdmin",
         [](uint32_t, HUserDataFields& f) { f.IntegerField(Child(Personal(), "Bookmark"), "HideSystemLink"); }},
        {"PersonalLink",
         [](uint32_t, HUserDataFields& f) {
             Texts(f, NewElement(Child(Personal(), "Bookmark"), "Links"), {"Name", "URL", "Memo"});
         }},
        {"PersonalMailSendSet",
         [](uint32_t, HUserDataFields& f) {
             HObject* mail = GetPersonalMailObject();
             f.TextField(mail, "Title");
             Integers(f, mail, {"SaveFiles", "SendCard", "AutoNewLine", "MaxRows", "UsePreview"});
         }},
        {"PersonalMailSignature",
         [](uint32_t id, HUserDataFields& f) { Texts(f, NewElement(TargetUser(id), "Signatures"), {"Name", "Data"}); }},
        {"MyFolder", [](uint32_t, HUserDataFields& f) { ImportMyFolder(f); }},
        {"MyFolderFilter", [](uint32_t, HUserDataFields& f) { ImportMyFolderFilter(f); }},
        {"MyFolderFilterCondition", [](uint32_t, HUserDataFields& f) { ImportFilterCondition(f); }},
        {"MyFolderSubscribe",
         [](uint32_t, HUserDataFields& f) {
             if (HFolder* folder = NamedFolder(f.Next()))
                 SetMyFolderSubscribe(folder, true, false);
         }},
        {"PersonalCalendarGeneral",
         [](uint32_t, HUserDataFields& f) {
             Integers(f, GetPersonalCalendarObject(), {"SetHour", "EndHour", "SundayAlign", "HideEndTime", "HideToDo"});
         }},
        {"PersonalCalendarMenu",
         [](uint32_t, HUserDataFields& f) {
             const std::string word = f.Next();
             InterfaceOf<HVector>(GetChildObject(GetPersonalCalendarObject(), "Events", IFACE_VECTOR, "Items"))
                 ->Add(HValue().SetString(word.c_str()));
         }},
        {"PersonalCalendarAnniversary", [](uint32_t, HUserDataFields& f) { ImportAnniversary(f); }},
        {"PersonalCalendarMemoForward",
         [](uint32_t id, HUserDataFields& f) {
             HObject* data = GetCalendarUserData(id);
             f.IntegerField(data, "MemoForward");
             Texts(f, data, {"MemoForwardType", "MemoForwardAddress"});
         }},
        {"ToDoCategory", [](uint32_t, HUserDataFields& f) { ImportToDoCategory(f); }},
        {"ToDo", [](uint32_t, HUserDataFields& f) { ImportToDo(f); }},
        {"CalendarMemo", ImportCalendarMemo},
        {"PersonalCalendarMemo",
         [](uint32_t id, HUserDataFields& f) { f.TextField(GetCalendarUserData(id), "Contact"); }},
        {"TimeCard", [](uint32_t, HUserDataFields& f) { ImportTimeCard(f); }},
        {"UserList", ImportUserList},
        {"Calendar", ImportCalendarEvent},
    };
    return records;
}

bool IsSupportedVersion(int64_t major, int64_t minor)
{
    return (major == 6 && (minor == 0 || minor == 5)) || (major == 7 && minor == 0);
}

} // namespace

std::string HUserDataFields::Next()
{
    return m_next < m_row.size() ? m_row[m_next++] : std::string();
}

void HUserDataFields::Skip(int count)
{
    for (; count > 0; --count)
        Next();
}

bool HUserDataFields::ReadDate(HDate& date)
{
    const HValue value = Parsed(Next());
    if (value.GetTag() != HValue::kDate || !value.GetDate()->IsValid())
        return false;
    date = *value.GetDate();
    return true;
}

bool HUserDataFields::ReadTime(HTime& time)
{
    const HValue value = Parsed(Next());
    if (value.GetTag() != HValue::kTime || !value.GetTime()->IsValid())
        return false;
    time = *value.GetTime();
    return true;
}

bool HUserDataFields::ReadDateTime(HDateTime& dateTime)
{
    const HValue value = Parsed(Next());
    dateTime = HDateTime::None();
    switch (value.GetTag()) {
    case HValue::kDate:
        dateTime.date = *value.GetDate();
        return true;
    case HValue::kTime:
        dateTime.time = *value.GetTime();
        break;
    case HValue::kDateTime:
        dateTime = *value.GetDateTime();
        break;
    default:
        return false;
    }
    if (!dateTime.time.IsValid())
        dateTime.time = HTime::None();
    return true;
}

bool HUserDataFields::ReadTimeStamp(int32_t& seconds)
{
    const HValue value = Parsed(Next());
    if (value.GetTag() != HValue::kTimeStamp)
        return false;
    seconds = value.GetTimeStamp();
    return true;
}

void HUserDataFields::IntegerField(HObject* object, const char* name)
{
    int32_t number = 0;
    if (ParseInteger(Next(), number))
        object->SetProperty(name, static_cast<int>(number));
    else
        object->RemoveProperty(name);
}

void HUserDataFields::TextField(HObject* object, const char* name)
{
    SetOrRemoveText(object, name, Next());
}

uint32_t HUserDataFields::Number(uint32_t fallback)
{
    const std::string text = Next();
    if (!IsDigitText(text))
        return fallback;
    errno = 0;
    const unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
    return errno != 0 || number > UINT32_MAX ? fallback : static_cast<uint32_t>(number);
}

void HUserDataImport::OpenPersonal()
{
    TargetUser(m_targetId); // 501 before any store is touched
    const HUserSwitchHooks& hooks = GetUserSwitchHooks();
    if (!hooks.switchPersonalStore)
        HTHROW(HServerException, kStoreNotOpened);
    if (!hooks.switchPersonalStore(m_targetId))
        HTHROW(HServerException, kNotFound);
    HObject* config = Personal()->GetObject("Config");
    if (config) {
        EmptyList(config, "HeaderMenus");
        EmptyList(config, "StartMenus");
    }
    m_personalOpen = true;
}

int HUserDataImport::ImportRow(const HCsvRow& row)
{
    RequireAdministratorPost();
    if (!m_personalOpen)
        OpenPersonal();
    HUserDataFields fields(row);
    const std::string kind = fields.Next();
    if (!m_versionRead) {
        if (kind != "Version")
            HTHROW(HQVException, kBadSequence);
        fields.Skip(1);
        const uint32_t major = fields.Number(UINT32_MAX);
        const uint32_t minor = fields.Number(UINT32_MAX);
        if (!IsSupportedVersion(major, minor))
            HTHROW(HQVException, kBadSequence);
        m_versionRead = true;
    } else if (!m_userRead) {
        if (kind != "User")
            HTHROW(HQVException, kBadSequence);
        ImportUser(m_targetId, fields);
        m_userRead = true;
    } else {
        ImportRecord(kind, fields);
    }
    return 0;
}

void HUserDataImport::ImportRecord(const std::string& kind, HUserDataFields& fields)
{
    const auto found = Records().find(kind);
    if (found != Records().end())
        found->second(m_targetId, fields);
}

namespace {

// Leaves the runner, which would record the row and go on.
struct StopImport {};

} // namespace

void RunUserDataImport(uint32_t targetId, HCsvRowFailure& failure, const HUserDataRowReader& read)
{
    RequireAdministratorPost();
    HUserDataImport run(targetId);
    int32_t line = 0;
    std::exception_ptr error;
    try {
        read([&](const HCsvRow& row) {
            ++line;
            try {
                return run.ImportRow(row);
            } catch (const HServerException& e) {
                failure = {line, e.GetCode()};
                error = std::current_exception();
                throw StopImport{};
            }
        });
    } catch (const StopImport&) {
        std::rethrow_exception(error);
    }
}

void ImportUserDataFile(const char* path, const char* encoding, uint32_t targetId, HCsvRowFailure& failure)
{
    RunUserDataImport(targetId, failure, [&](const std::function<int(const HCsvRow&)>& handler) {
        ImportCsvRows(path, encoding, false, handler);
    });
}
