// Sample data templates from CSV rows and the name lookups they use (see
// SampleDataTemplates.h). A template holds only texts, times, numbers and
// ids; every list of ids is a value vector of class "Items".
#include "QVObject/admin/SampleDataTemplates.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "QVObject/admin/AdminTexts.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kEmptyRow = -1;
constexpr int kNoSuchFile = 10302;
// Where a bulletin row's "Files" begin.
constexpr size_t kForumFilesColumn = 13;
constexpr size_t kForumFiles = 3;
constexpr const char* kPlaceholderName = "CLOUD_LOGINUSER";

struct TemplateKind {
    const char* child;
    const char* list;
    const char* listClass;
    const char* templateClass;
};

constexpr TemplateKind kCalendar{"Calendar", "Events", "List", "CalendarEvent"};
constexpr TemplateKind kMail{"Mail", "Mails", "List", "Object"};
constexpr TemplateKind kMessage{"Message", "PrivateMessages", "TreeSet", "Object"};
constexpr TemplateKind kForum{"Forum", "PublicMessages", "TreeSet", "Object"};
constexpr TemplateKind kToDo{"ToDo", "ToDoItems", "TreeSet", "Object"};
constexpr TemplateKind kUserMemo{"UserMemo", "Memos", "List", "Object"};

std::string NameOf(HObject* member)
{
    const char* name = member->GetProperty("Name")->GetString();
    return name ? name : "";
}

HCollection* SystemCollection(const char* name)
{
    return InterfaceOf<HCollection>(GetGeneralSystem()->GetObject(name));
}

// The members of the system collection in its order.
template <class Visit>
void ForEachMember(const char* collectionName, Visit visit)
{
    HCollection* collection = SystemCollection(collectionName);
    HIterator* it = collection ? collection->GetIterator() : nullptr;
    while (it && it->HasNext()) {
        if (!visit(it->GetNext()))
            return;
    }
}

uint32_t FindByName(const char* collectionName, const std::string& name)
{
    if (name.empty())
        return 0;
    uint32_t found = 0;
    ForEachMember(collectionName, [&](HObject* member) {
        if (strcasecmp(NameOf(member).c_str(), name.c_str()) != 0)
            return true;
        found = member->GetID();
        return false;
    });
    return found;
}

HIdList FindNamesInText(const char* collectionName, const std::string& text)
{
    HIdList ids;
    if (TrimmedText(text).empty())
        return ids;
    ForEachMember(collectionName, [&](HObject* member) {
        const std::string name = TrimmedText(NameOf(member));
        if (!name.empty() && text.find(name) != std::string::npos)
            ids.push_back(member->GetID());
        return true;
    });
    return ids;
}

HObject* SampleList(const TemplateKind& kind)
{
    HObject* child = GetChildObject(GetSampleRoot(true), kind.child, IFACE_TARGET, "Object");
    return GetChildObject(child, kind.list, IFACE_COLLECTION, kind.listClass);
}

// A new template appended to its list.
HObject* AppendTemplate(const TemplateKind& kind)
{
    HObject* list = SampleList(kind);
    auto* entry = dynamic_cast<HObject*>(CreateObjectByClassName(kind.templateClass, list));
    if (!InterfaceOf<HCollection>(list)->Add(entry))
        HTHROW(HServerException, 502);
    return entry;
}

void SetIdList(HObject* entry, const char* name, const HIdList& ids)
{
    auto* vector = InterfaceOf<HVector>(GetChildObject(entry, name, IFACE_VECTOR, "Items"));
    vector->RemoveAll();
    for (uint32_t id : ids)
        vector->Add(IdValue(id));
}

// The row's columns in order, each trimmed; a missing one reads as empty.
class Columns {
public:
    explicit Columns(const HCsvRow& row) : m_cursor{row} {}
    std::string Next() { return NextImportField(m_cursor); }
    void Text(HObject* entry, const char* name) { entry->SetProperty(name, Next().c_str()); }
    void Texts(HObject* entry, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            Text(entry, name);
    }
    void Integer(HObject* entry, const char* name)
    {
        entry->SetProperty(name, static_cast<int>(std::strtol(Next().c_str(), nullptr, 10)));
    }
    // A time that does not parse is kept as the invalid time the parser
    // leaves, so the conversion sees it as no time.
    void Time(HObject* entry, const char* name)
    {
        HTime time;
        ParseTime(Next().c_str(), time);
        entry->SetProperty(name, time);
    }
    void UserId(HObject* entry, const char* name) { entry->SetProperty(name, FindUserByName(Next())); }
    void GroupId(HObject* entry, const char* name) { entry->SetProperty(name, FindGroupByName(Next())); }
    void Users(HObject* entry, const char* name) { SetIdList(entry, name, FindUsersInText(Next())); }
    void Facilities(HObject* entry, const char* name) { SetIdList(entry, name, FindFacilitiesInText(Next())); }
    // "HtmlData" is kept only when given.
    void OptionalText(HObject* entry, const char* name)
    {
        const std::string text = Next();
        if (!text.empty())
            entry->SetProperty(name, text.c_str());
    }
    // "FDataN" then "FUserN", as the message and bulletin rows give them.
    void Follows(HObject* entry)
    {
        for (const char* n : {"1", "2", "3"}) {
            Text(entry, (std::string("FData") + n).c_str());
            UserId(entry, (std::string("FUser") + n).c_str());
        }
    }

private:
    HImportCursor m_cursor;
};

template <class Fill>
int ImportTemplateRow(const HCsvRow& row, const TemplateKind& kind, Fill fill)
{
    RequireAdministratorPost();
    if (row.empty())
        return kEmptyRow;
    Columns columns(row);
    fill(AppendTemplate(kind), columns);
    return 0;
}

void SetSampleFollow(HObject* entry, Columns& columns, const char* n)
{
    columns.Text(entry, (std::string("FData") + n).c_str());
    columns.UserId(entry, (std::string("FUser") + n).c_str());
    columns.Users(entry, (std::string("Mention") + n).c_str());
}

void SetCalendarTemplate(HObject* entry, Columns& columns)
{
    columns.Texts(entry, {"Event", "Detail", "Memo", "Banner", "Type"});
    columns.Integer(entry, "RegularSpan");
    columns.Integer(entry, "Private");
    columns.Texts(entry, {"SetDate", "EndDate"});
    columns.Time(entry, "SetTime");
    columns.Time(entry, "EndTime");
    columns.Next(); // "ShareCount" is not kept
    columns.Users(entry, "Users");
    columns.Facilities(entry, "Facilities");
    const std::string creator = columns.Next();
    entry->SetProperty("Creator", creator.c_str());
    entry->SetProperty("CID", FindUserByName(creator));
    for (const char* n : {"1", "2", "3"})
        SetSampleFollow(entry, columns, n);
}

void SetMailTemplate(HObject* entry, Columns& columns)
{
    columns.Texts(entry, {"Subject", "Data", "From", "To", "CC"});
    columns.Users(entry, "Users");
    columns.Text(entry, "IsSend");
}

void SetMessageTemplate(HObject* entry, Columns& columns)
{
    columns.Texts(entry, {"Subject", "Data"});
    columns.OptionalText(entry, "HtmlData");
    columns.UserId(entry, "CID");
    columns.Users(entry, "Users");
    columns.Follows(entry);
}

void SetForumTemplate(HObject* entry, Columns& columns)
{
    columns.Texts(entry, {"Subject", "Data"});
    columns.OptionalText(entry, "HtmlData");
    columns.UserId(entry, "CID");
    columns.Text(entry, "SimpleReplyNameSelect");
    columns.GroupId(entry, "FID");
    columns.GroupId(entry, "GID");
    columns.Follows(entry);
    auto* files = InterfaceOf<HVector>(GetChildObject(entry, "Files", IFACE_VECTOR, "Items"));
    for (size_t i = 0; i < kForumFiles; ++i)
        files->Add(HValue().SetString(columns.Next().c_str()));
}

void SetToDoTemplate(HObject* entry, Columns& columns)
{
    columns.Texts(entry, {"Name", "LimitDate", "Priority", "Memo"});
    columns.UserId(entry, "CID");
}

void SetUserMemoTemplate(HObject* entry, Columns& columns)
{
    columns.Texts(entry, {"Writer", "Date", "Request", "Whom", "Tel", "Memo"});
    columns.UserId(entry, "CID");
}

// The templates of one kind, in list order; none when the kind is missing.
template <class Visit>
void ForEachTemplate(const TemplateKind& kind, Visit visit)
{
    HObject* root = GetSampleRoot(false);
    HObject* child = root ? root->GetObject(kind.child) : nullptr;
    HCollection* list = child ? InterfaceOf<HCollection>(child->GetObject(kind.list)) : nullptr;
    HIterator* it = list ? list->GetIterator() : nullptr;
    while (it && it->HasNext())
        visit(it->GetNext());
}

void ReplaceId(HObject* entry, const char* name, uint32_t from, uint32_t to)
{
    const HValue* value = entry->GetProperty(name);
    if (!value->IsEmpty() && value->GetDWord() == from)
        entry->SetProperty(name, to);
}

void ReplaceIds(HObject* entry, std::initializer_list<const char*> names, uint32_t from, uint32_t to)
{
    for (const char* name : names)
        ReplaceId(entry, name, from, to);
}

void ReplaceListIds(HObject* entry, std::initializer_list<const char*> names, uint32_t from, uint32_t to)
{
    for (const char* name : names) {
        auto* vector = InterfaceOf<HVector>(entry->GetObject(name));
        for (int32_t i = 0; vector && i < vector->GetCount(); ++i) {
            if (vector->GetAt(i)->GetDWord() == from)
                vector->SetAt(i, IdValue(to));
        }
    }
}

void ReplaceName(HObject* entry, const char* name, const std::string& to)
{
    const char* text = entry->GetProperty(name)->GetText();
    if (text && std::strcmp(text, kPlaceholderName) == 0)
        entry->SetProperty(name, to.c_str());
}

} // namespace

int ImportCalendarRow(const HCsvRow& row)
{
    return ImportTemplateRow(row, kCalendar, SetCalendarTemplate);
}

int ImportMailRow(const HCsvRow& row)
{
    return ImportTemplateRow(row, kMail, SetMailTemplate);
}

int ImportPrivateMessageRow(const HCsvRow& row)
{
    return ImportTemplateRow(row, kMessage, SetMessageTemplate);
}

int ImportPublicMessageRow(const HCsvRow& row)
{
    RequireAdministratorPost();
    // A stored text ends at a NUL, so such a file name would silently name
    // another file: the row is refused before anything is written.
    for (size_t i = kForumFilesColumn; i < row.size() && i < kForumFilesColumn + kForumFiles; ++i) {
        if (row[i].find('\0') != std::string::npos)
            HTHROW(HServerException, kNoSuchFile);
    }
    return ImportTemplateRow(row, kForum, SetForumTemplate);
}

int ImportToDoRow(const HCsvRow& row)
{
    return ImportTemplateRow(row, kToDo, SetToDoTemplate);
}

int ImportUserMemoRow(const HCsvRow& row)
{
    return ImportTemplateRow(row, kUserMemo, SetUserMemoTemplate);
}

uint32_t FindUserByName(const std::string& text)
{
    return FindByName("Users", TrimmedText(text));
}

uint32_t FindGroupByName(const std::string& text)
{
    return FindByName("Groups", text);
}

HIdList FindUsersInText(const std::string& text)
{
    return FindNamesInText("Users", text);
}

HIdList FindFacilitiesInText(const std::string& text)
{
    return FindNamesInText("Facilities", text);
}

HObject* GetQuadenObject()
{
    HObject* quaden = GetGeneralSystem()->GetObject("Quaden");
    if (!quaden)
        HTHROW(HServerException, 501);
    return quaden;
}

HObject* GetSampleRoot(bool make)
{
    HObject* quaden = GetQuadenObject();
    return make ? GetChildObject(quaden, "Sample", IFACE_TARGET, "Object") : quaden->GetObject("Sample");
}

void ReplaceCloudLoginUser()
{
    HObject* login = RequireLoginUser();
    const uint32_t placeholder = FindUserByName(kPlaceholderName);
    if (placeholder == 0)
        return;
    const uint32_t id = login->GetID();
    const std::string name = NameOf(login);
    ForEachTemplate(kCalendar, [&](HObject* entry) {
        ReplaceName(entry, "Creator", name);
        ReplaceIds(entry, {"CID", "FUser1", "FUser2", "FUser3"}, placeholder, id);
        ReplaceListIds(entry, {"Users", "Mention1", "Mention2", "Mention3"}, placeholder, id);
    });
    ForEachTemplate(kForum,
                    [&](HObject* entry) { ReplaceIds(entry, {"CID", "FUser1", "FUser2", "FUser3"}, placeholder, id); });
    ForEachTemplate(kMessage, [&](HObject* entry) {
        ReplaceIds(entry, {"CID", "FUser1", "FUser2", "FUser3"}, placeholder, id);
        ReplaceListIds(entry, {"Users"}, placeholder, id);
    });
    ForEachTemplate(kUserMemo, [&](HObject* entry) {
        ReplaceName(entry, "Writer", name);
        ReplaceIds(entry, {"CID"}, placeholder, id);
    });
}
