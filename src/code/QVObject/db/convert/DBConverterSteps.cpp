// The version steps up to 8 (see HDBConverter.h). The frame is the same for
// every slot of every step; what differs is each step's own changes, kept
// in the free functions below so that a step's own changes never run for a
// store its parent refused.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/DBCustomize.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/convert/HDBConverter.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/links/HDBDefault.h"
#include "QVObject/db/links/HDBScripts.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/Clock.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Thrown by EnterStep for a stored version above the step's target. Since each step hands its work
// down to its parent, a version that lies between two targets ends here too.
constexpr int kTooNew = 13766;
// The full mask that LevelToMask gives for level 100. Fields get the smaller kFieldMask, so on a
// field the levels 20 and 100 both end as 3, while elsewhere they end as 3 and 15.
constexpr uint32_t kFullMask = 15;
constexpr uint32_t kFieldMask = 3;
constexpr int32_t kFullLevel = 100;
// Lies outside the four bits of kFullMask, so OwnApplication5 can add it to a converted mask
// without touching the other rights.
constexpr uint32_t kRecordCopyOperation = 0x20;

// Never answers null: a missing object or a value without text gives "". Callers rely on that when
// they test the first character with *TextOf(...). The pointer is not a copy, so a caller that
// removes the property afterwards has to copy the text first.
const char* TextOf(HObject* object, const char* name)
{
    const char* text = object ? object->GetProperty(name)->GetString() : nullptr;
    return text ? text : "";
}

// A flag kept as a number or, as the customisation keeps its parts, as a
// text such as "on".
bool IsSet(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    if (!value || value->IsEmpty())
        return false;
    // The number is tried first, then the text. A stored 1 answers here; "on" is caught by the
    // text test below, where any non-empty text other than "0" counts as set.
    if (value->GetInt() != 0)
        return true;
    const char* text = value->GetText();
    return text && *text && std::strcmp(text, "0") != 0;
}

// The old list of field ids, kept on a copy that did not take it.
void CopyFieldIDs(HObject* from, HObject* to)
{
    auto* old = InterfaceOf<HVector>(from->GetObject("FIDs"));
    HVector* ids = GetFIDList(to);
    // A target that already has ids is left alone, so the list is not doubled when the typed copy
    // made before this call has brought it along.
    if (!old || !ids || ids->GetCount() != 0)
        return;
    for (int32_t i = 0; i < old->GetCount(); ++i)
        ids->Add(*old->GetAt(i));
}

// The old levels: 10 read, 20 write, 30 create, 100 everything the kind of
// setting has; any other value stays.
int32_t LevelToMask(int32_t level, uint32_t full)
{
    // Each mask contains the one before it: 1, 3, 7. None of the results 1, 3, 7 and 15 is itself
    // one of the old levels, so a value that is already a mask passes through the default branch
    // unchanged.
    switch (level) {
    case 10:
        return 1;
    case 20:
        return 3;
    case 30:
        return 7;
    case kFullLevel:
        return static_cast<int32_t>(full);
    default:
        return level;
    }
}

// Every grant and entry becomes a mask. Only a setting that limits anyone
// (not everybody at the full level) counts as changed: a full level left
// as it is would read as the create bit alone.
void ConvertLevels(HObject* object, uint32_t full)
{
    auto* setting = dynamic_cast<HRecord*>(object);
    if (!setting)
        return;
    // The calls qualified with HTarget:: bypass any override in the setting's own class, so the
    // stored levels are read and written directly.
    const HValue* all = setting->HTarget::GetProperty("All");
    // Has to be worked out before the loop below overwrites "All". A setting with All = 100 and no
    // entries gives false: its level still becomes the full mask, since the low four bits of 100
    // (binary 1100100) are just 4, but its modification time stays. An empty "All" or a single
    // entry is enough for true.
    const bool limits = all->IsEmpty() || all->GetInt() != kFullLevel || setting->GetValueList().GetCount() != 0;
    for (const char* name : {"All", "User", "Guest"}) {
        const HValue* level = setting->HTarget::GetProperty(name);
        if (!level->IsEmpty())
            setting->HTarget::SetProperty(name, static_cast<int>(LevelToMask(level->GetInt(), full)));
    }
    // The entries are copied out first so that SetValue does not change the list while it is being
    // walked.
    std::vector<std::pair<uint32_t, int32_t>> entries;
    const auto& values = setting->GetValueList();
    for (auto at = values.GetHeadPosition(); at; at = at->pNext) {
        const HValueItem* item = HRecord::ValueList::ItemAt(at);
        entries.emplace_back(item->GetNumber(), item->GetValue().GetInt());
    }
    for (const auto& [id, level] : entries)
        setting->SetValue(id, HValue().SetInt(LevelToMask(level, full)));
    if (limits)
        TouchMTime(setting);
    // Comes after the last mask is written, so that nothing computed from the old levels outlives
    // the conversion.
    if (auto* access = dynamic_cast<HDBBaseAccess*>(setting))
        access->ForgetComputedState();
}

// The ids of the old list that are fields, in the order of "Fields", then
// the others as they came; empty without a field list.
void ReorderFieldIDs(HObject* inner, HObject* view)
{
    // With old ids 7, 3, 9 and "Fields" holding 3 and 7 in that order, the list becomes 3, 7, 9:
    // the known fields in field order, then 9, which matches no field. An id that occurs twice in
    // the old list comes out once.
    auto* ids = InterfaceOf<HVector>(view->GetObject("FIDs"));
    if (!ids)
        return;
    std::vector<uint32_t> listed;
    for (int32_t i = 0; i < ids->GetCount(); ++i)
        listed.push_back(ids->GetAt(i)->GetDWord());
    // The list is emptied before "Fields" is looked up, and the ids survive only in the local
    // copy. That is why a database without a field list ends with an empty list here.
    ids->RemoveAll();
    HObject* fields = inner->GetObject("Fields");
    if (!fields)
        return;
    std::vector<uint32_t> ordered;
    for (HObject* field : LoadedMembers(fields)) {
        const uint32_t fid = InterfaceOf<HPersist>(field)->GetID();
        for (uint32_t id : listed) {
            if (id == fid) {
                ordered.push_back(fid);
                break;
            }
        }
    }
    // The test runs against the growing result, so it filters both the fields placed above and
    // repeats among the ids that match no field.
    for (uint32_t id : listed) {
        bool known = false;
        for (uint32_t fid : ordered)
            known = known || fid == id;
        if (!known)
            ordered.push_back(id);
    }
    for (uint32_t id : ordered)
        ids->Add(IdValue(id));
}

// Takes over the properties only, not child objects such as "FIDs"; the callers move that list
// with CopyFieldIDs. An object that is not an HTarget contributes nothing.
void CopyStoredProperties(HObject* from, HObject* to)
{
    auto* source = dynamic_cast<HTarget*>(from);
    if (!source)
        return;
    for (auto at = source->GetProperties().GetStartPosition(); at; at = at->pNext)
        to->SetProperty(at->key.GetText(), at->value);
}

// The old single view becomes the first member of "Views".
void MoveSingleView(HObject* inner)
{
    HObject* old = inner->GetObject("View");
    if (!old)
        return;
    HDBView* view = GetOrCreateViews(inner)->NewView();
    // The name is copied into a string because the property is removed on the next line. Taking it
    // off the old view keeps it out of the property copy, and the new view gets its name
    // explicitly further down, with a default for an empty one.
    std::string name = TextOf(old, "Name");
    old->RemoveProperty("Name");
    if (auto* typed = dynamic_cast<HDBView*>(old))
        typed->CopyProperties(*view);
    else
        CopyStoredProperties(old, view);
    CopyFieldIDs(old, view);
    view->SetProperty("Name", name.empty() ? "標準ビュー" : name.c_str());
    ReorderFieldIDs(inner, view);
    // The moved view becomes the one that "VID" points to. MoveViewFormatsToFields in the next
    // step finds its view through this id, so the move has to come first.
    inner->SetProperty("VID", view->GetID());
    // Last, because everything above still reads from the old view. Its absence also makes a
    // second call return at once.
    inner->RemoveObject("View");
}

// Works like MoveSingleView, with "FVID" as the pointer to the new form view. Unlike there, a
// missing old form does not end the method, because the loop at the end concerns the whole list.
void MoveSingleFormView(HObject* inner)
{
    if (HObject* old = inner->GetObject("FormView")) {
        HDBFormView* form = GetOrCreateFormViews(inner)->NewFormView();
        std::string name = TextOf(old, "Name");
        old->RemoveProperty("Name");
        if (auto* typed = dynamic_cast<HDBFormView*>(old))
            typed->CopyTo(*form);
        else
            CopyStoredProperties(old, form);
        CopyFieldIDs(old, form);
        form->SetProperty("Name", name.empty() ? "標準入力ビュー" : name.c_str());
        ReorderFieldIDs(inner, form);
        inner->SetProperty("FVID", form->GetID());
        inner->RemoveObject("FormView");
    }
    // Runs over every loaded form view, the one just moved included, and sets the five items to 1
    // whatever they held before.
    for (HObject* form : LoadedMembers(inner->GetObject("FormViews"))) {
        for (const char* item : {"RNumber", "CTime", "Creator", "MTime", "Modifier"})
            form->SetProperty(item, 1);
    }
}

void ConvertAccessOfMembers(HObject* list, uint32_t full)
{
    // A member without "Access" needs no test here: ConvertLevels casts the null pointer, gets
    // null and returns.
    for (HObject* member : LoadedMembers(list))
        ConvertLevels(member->GetObject("Access"), full);
}

// The access settings of existing views are converted before the single view is moved into the
// list. "TotalCount" is copied to the customisation only when it holds a value, so an unset one
// does not overwrite anything there.
void OwnApplication3(HObject* inner)
{
    ConvertLevels(inner->GetObject("Access"), kFullMask);
    ConvertLevels(inner->GetObject("AdvancedAccess"), kFullMask);
    ConvertAccessOfMembers(inner->GetObject("Fields"), kFieldMask);
    ConvertAccessOfMembers(inner->GetObject("Queries"), kFullMask);
    ConvertAccessOfMembers(inner->GetObject("Views"), kFullMask);
    MoveSingleView(inner);
    MoveSingleFormView(inner);
    const HValue* count = inner->GetProperty("TotalCount");
    if (!count->IsEmpty())
        GetCustomize(inner)->SetProperty("TotalCount", HValue(*count));
}

// "EditAccess" belongs to the catalogue entry, not to the database's inner object, so it is
// converted through the entry's slot.
void OwnEntry3(HObject* entry)
{
    ConvertLevels(entry->GetObject("EditAccess"), kFullMask);
}

void OwnRoot3(HObject* root)
{
    ConvertAccessOfMembers(root->GetObject("Folders"), kFullMask);
    HValue now;
    root->SetProperty("StartTime", now.SetTimeStamp(GetNow()));
}

HVector* MenusOf(HObject* customize)
{
    return InterfaceOf<HVector>(GetChildObject(customize, "Menus", IFACE_VECTOR, "Items"));
}

void AddMenu(HObject* customize, const char* menu)
{
    HVector* menus = MenusOf(customize);
    const HValue item = HValue().SetString(menu);
    // The containment test keeps the menu list free of duplicates, so a step may add an entry the
    // database already has.
    if (menus && !menus->Contains(item))
        menus->Add(item);
}

// Per-field display settings that the list view kept, moved to the fields.
void MoveViewFormatsToFields(HObject* inner)
{
    HDBViews* views = FindViews(inner);
    HDBView* view = views ? views->GetView(inner->GetProperty("VID")->GetDWord()) : nullptr;
    // Only the view named by "VID" is used, and only when its type is 0. Settings in other views
    // stay where they are, as a field can take just one value.
    if (!view || view->GetProperty("Type")->GetInt() != 0)
        return;
    for (HObject* object : LoadedMembers(inner->GetObject("Fields"))) {
        auto* field = dynamic_cast<HDBField*>(object);
        HTarget* format = field ? view->FindFieldFormat(field) : nullptr;
        if (!format)
            continue;
        const int32_t type = field->GetType();
        const auto move = [&](const char* from, const char* to) {
            const HValue* value = format->GetProperty(from);
            // An empty setting leaves the field's own value alone. The value is copied to the
            // field before it is removed from the format, because the pointer refers to what the
            // format holds.
            if (value->IsEmpty())
                return;
            field->SetProperty(to, HValue(*value));
            format->RemoveProperty(from);
        };
        if (type == HDBFieldDefs::kNumber || type == HDBFieldDefs::kCalc) {
            move("Comma", "Comma");
            move("Minus", "Minus");
        } else if (type == HDBFieldDefs::kDate || type == HDBFieldDefs::kTime || type == HDBFieldDefs::kDateTime) {
            // The only setting that changes its name on the way: "Type" of the view format becomes
            // "ViewFormat" of the field.
            move("Type", "ViewFormat");
        } else if (type == HDBFieldDefs::kFile && field->GetProperty("Inline")->IsEmpty()) {
            // An "Inline" the field already has wins; the view's setting is then neither copied
            // nor removed.
            move("Inline", "Inline");
        }
    }
}

// The old on/off flags of the notification become one condition each.
void MoveNotificationFlags(HObject* inner)
{
    HObject* notification = inner->GetObject("Notification");
    if (!notification)
        return;
    const struct {
        const char* flag;
        const char* name;
        int32_t type;
    } kinds[] = {{"AddRecord", "レコード追加", 1}, {"ModifyRecord", "レコード編集", 2}, {"DeleteRecord", "レコード削除", 3}};
    // Users named before the root was last connected are another
    // installation's.
    const bool staleUsers = !IsChangedSinceConnect(notification->GetProperty("MTime"));
    auto* addresses = InterfaceOf<HVector>(notification->GetObject("Addresses"));
    auto* fids = InterfaceOf<HVector>(notification->GetObject("FIDs"));
    for (const auto& kind : kinds) {
        if (!IsSet(notification, kind.flag))
            continue;
        // The condition list is requested only once a flag is found set, so a notification with
        // all three flags off gets no list from here.
        auto* list = dynamic_cast<HDBNotificationConditionList*>(
            GetChildObject(notification, "Conditions", IFACE_COLLECTION, HDBNotificationConditionList::kClassName));
        if (!list)
            continue;
        HDBNotificationCondition* condition = list->NewCondition();
        condition->SetWorkingCopy(true);
        condition->SetName(kind.name);
        condition->SetType(kind.type);
        // Stored as an explicit 0 or 1, so a flag that was absent or held as text ends as a plain
        // number in the condition.
        condition->SetProperty("Event", static_cast<int>(IsSet(notification, "Event")));
        condition->SetProperty("URL", static_cast<int>(IsSet(notification, "URL")));
        // Kind 3, the deletion, does not take over the "Record" setting.
        if (kind.type != 3)
            condition->SetProperty("Record", static_cast<int>(IsSet(notification, "Record")));
        condition->SetSubject("[Quaden] %L - %E");
        if (*TextOf(notification, "Footer"))
            condition->SetProperty("Footer", TextOf(notification, "Footer"));
        for (int32_t i = 0; addresses && !staleUsers && i < addresses->GetCount(); ++i) {
            const char* text = addresses->GetAt(i)->GetString();
            const std::string entry = text ? text : "";
            if (entry.empty())
                continue;
            // An entry made of digits alone is a user id: "12" becomes AddUID(12). One other
            // character is enough to make the entry an address. Empty entries were skipped above.
            if (entry.find_first_not_of("0123456789") == std::string::npos)
                condition->AddUID(static_cast<uint32_t>(std::strtoul(entry.c_str(), nullptr, 10)));
            else
                condition->AddAddress(entry.c_str());
        }
        for (int32_t i = 0; fids && i < fids->GetCount(); ++i)
            condition->AddFID(fids->GetAt(i)->GetDWord());
        condition->SetWorkingCopy(false);
    }
    // Removed only after the loop, because up to three conditions are filled from the same shared
    // settings. With the flags gone, a second call adds no further conditions.
    for (const char* name : {"AddRecord", "ModifyRecord", "DeleteRecord", "Event", "URL", "Record", "Footer", "MTime"})
        notification->RemoveProperty(name);
    notification->RemoveObject("Addresses");
    notification->RemoveObject("FIDs");
}

void OwnApplication4(HObject* inner)
{
    // Needs the "VID" that step 3 sets for a moved single view, so it depends on the parent step
    // having run.
    MoveViewFormatsToFields(inner);
    GetDBDefault(inner);
    GetAdvancedAccess(inner);
    // Must be asked before GetCustomize, which supplies the object when there is none. A database
    // without a customisation of its own therefore gets neither the menu entries nor "FieldLayout"
    // here.
    const bool hadCustomize = inner->GetObject("Customize") != nullptr;
    HObject* customize = GetCustomize(inner);
    if (hadCustomize) {
        if (IsSet(customize, "Advanced")) {
            for (const char* menu : {"csv", "replace", "delete", "lookup"})
                AddMenu(customize, menu);
            customize->RemoveProperty("Advanced");
        }
        customize->SetProperty("FieldLayout", "on");
    }
    MoveNotificationFlags(inner);
}

void OwnRoot4(HObject* root)
{
    HObject* system = GetChildObject(root, "System", IFACE_TARGET, "Object");
    HDBCreateAccess* create = GetOrCreateCreateAccess(system);
    // The old flag decides who receives the create right: set, the grant goes to "User" alone; not
    // set, it goes to "All". The flag is removed once it has been carried over.
    if (IsSet(system, "CreateAccess")) {
        create->SetProperty("User", 3);
        system->RemoveProperty("CreateAccess");
    } else {
        create->SetProperty("All", 3);
    }
    create->ForgetComputedState();
}

// Before the parent step: form views kept in a list of another class move
// into the form-view list.
void RebuildFormViewList(HObject* inner)
{
    HObject* old = inner->GetObject("FormViews");
    auto* stored = InterfaceOf<HPersist>(old);
    // A list that already has the right class is left alone, so the rebuild can be called for any
    // store below version 5 without checking first.
    if (!old || !stored || std::strcmp(stored->ClassName(), HDBFormViews::kClassName) == 0)
        return;
    std::vector<HObject*> members = LoadedMembers(old);
    auto* list = dynamic_cast<HContainerList*>(old);
    // Detaching comes before GetOrCreateFormViews; otherwise that call would find the old list
    // still in place under the same name.
    HObject* detached = dynamic_cast<HTarget*>(inner)->DetachObject("FormViews");
    HDBFormViews* views = GetOrCreateFormViews(inner);
    for (HObject* member : members) {
        // Each member leaves the old list before it joins the new one, so that it does not belong
        // to both when the old list is deleted below.
        if (list)
            list->Detach(member);
        views->AddTail(member);
    }
    if (detached)
        InterfaceOf<HPersist>(detached)->Delete();
}

// The old "Red" flag of a number column (negative numbers in red) becomes
// the condition format that does the same, with the column's own look.
void TurnRedNumbersIntoConditionFormats(HObject* inner)
{
    std::vector<HDBField*> numbers;
    for (HObject* member : LoadedMembers(inner->GetObject("Fields"))) {
        auto* field = dynamic_cast<HDBField*>(member);
        // A member that is not a field gets type -1, which matches none of the kinds tested.
        const int32_t type = field ? field->GetType() : -1;
        if (type == HDBFieldDefs::kNumber || type == HDBFieldDefs::kCalc || type == HDBFieldDefs::kRelation)
            numbers.push_back(field);
    }
    for (HObject* view : LoadedMembers(inner->GetObject("Views"))) {
        auto* typed = dynamic_cast<HDBView*>(view);
        // An object that is not an HDBView gets an empty list, which skips the inner loop for it.
        for (HDBField* field : typed ? numbers : std::vector<HDBField*>()) {
            HTarget* format = typed->FindFieldFormatByID(field->GetID());
            if (!format || !IsSet(format, "Red"))
                continue;
            auto* conditions = dynamic_cast<HDBConditionFormats*>(
                GetChildObject(format, "Conditions", IFACE_COLLECTION, HDBConditionFormats::kClassName));
            if (!conditions)
                continue;
            HDBConditionFormat* red = conditions->NewConditionFormat();
            HObject* cell = format->GetObject("Cell");
            HObject* font = format->GetObject("Font");
            HObject* style = format->GetObject("Style");
            red->SetName("マイナスは赤字にする");
            red->SetFID(field->GetID());
            // Together with "LT" this means "less than 0": -5 turns red, 0 does not. Background,
            // size and style are taken from the column so that only the colour differs in a
            // matching cell.
            red->SetValue(HValue().SetInt(0));
            red->SetExpr("LT");
            red->SetBgColor(TextOf(cell, "BgColor"));
            red->SetSize(font ? font->GetProperty("Size")->GetInt() : 0);
            red->SetBold(IsSet(style, "Bold"));
            red->SetItalic(IsSet(style, "Italic"));
            red->SetUnderline(IsSet(style, "Underline"));
            red->SetColor("#ff0000");
            // Removing the flag keeps a second run from adding the same condition again. A column
            // whose condition list could not be had keeps its flag, because the loop has moved on
            // before this point.
            format->RemoveProperty("Red");
        }
    }
}

// A menu entry whose view or query was deleted shows all records instead.
void ResetLostScriptReferences(HObject* inner)
{
    HDBViews* views = FindViews(inner);
    HDBQueries* queries = FindQueries(inner);
    for (HObject* member : LoadedMembers(inner->GetObject("Scripts"))) {
        auto* script = dynamic_cast<HDBScript*>(member);
        if (!script)
            continue;
        // 0 stands for no reference. Any other id is reset when the list does not know it, and
        // also when the database has no such list at all.
        if (script->GetView() != 0 && !(views && views->GetView(script->GetView())))
            script->SetView(0);
        if (script->GetQuery() != 0 && !(queries && queries->GetQuery(script->GetQuery())))
            script->SetQuery(0);
    }
}

void OwnApplication5(HObject* inner)
{
    HObject* notification = inner->GetObject("Notification");
    for (HObject* object : LoadedMembers(notification ? notification->GetObject("Conditions") : nullptr)) {
        auto* condition = dynamic_cast<HDBNotificationCondition*>(object);
        // Only value conditions without an operator are completed; one that already has an "Expr"
        // keeps it. If the field cannot be found, the condition stays as it is, since the operator
        // depends on the field's type.
        if (!condition || condition->GetEventType() != HDBNotificationCondition::kValueMatched ||
            *TextOf(condition, "Expr"))
            continue;
        HObject* field = nullptr;
        for (HObject* member : LoadedMembers(inner->GetObject("Fields")))
            if (InterfaceOf<HPersist>(member)->GetID() == condition->GetFID())
                field = member;
        if (!field)
            continue;
        auto* typed = dynamic_cast<HDBField*>(field);
        if (typed && typed->GetType() == HDBFieldDefs::kBoolean) {
            // For a yes/no field the value moves into the operator: empty or 0 gives "NO",
            // anything else "ON". The operator is set first because the next line clears the value
            // it is derived from. Other fields compare with "EQ" and keep their value.
            condition->SetExpr(condition->GetValue().IsEmpty() || condition->GetValue().GetInt() == 0 ? "NO" : "ON");
            condition->SetValue(HValue());
        } else {
            condition->SetExpr("EQ");
        }
    }
    for (HObject* view : LoadedMembers(inner->GetObject("Views"))) {
        auto* typed = dynamic_cast<HDBView*>(view);
        if (!typed)
            continue;
        HVector* infos = GetRIList(typed);
        for (int32_t i = 0; infos && i < infos->GetCount(); ++i) {
            const char* name = infos->GetAt(i)->GetString();
            const char* kinds[] = {"RNumber", "CTime", "Creator", "MTime", "Modifier"};
            // The position in the table is the number of the info format: "CTime" gives 2,
            // "Modifier" 5. Letter case is ignored, and the stored spelling "Creater" is accepted
            // for 3 as well.
            for (uint32_t kind = 1; name && kind <= 5; ++kind) {
                if (StrICmp(name, kinds[kind - 1]) == 0 || (kind == 3 && StrICmp(name, "Creater") == 0))
                    GetChildObject(typed->GetOrCreateInfoFormat(kind), "FieldName", IFACE_TARGET, "Object")
                        ->SetProperty("NoWrap", 1);
            }
        }
        auto* fids = InterfaceOf<HVector>(typed->GetObject("FIDs"));
        for (int32_t i = 0; fids && i < fids->GetCount(); ++i) {
            HTarget* format = typed->GetFieldFormatByID(fids->GetAt(i)->GetDWord());
            HObject* cell = format ? format->GetObject("Cell") : nullptr;
            // A column with a width of its own is left to wrap; only a format without "Cell" or
            // with an empty "Width" has its field name kept on one line.
            if (format && (!cell || cell->GetProperty("Width")->IsEmpty()))
                GetChildObject(format, "FieldName", IFACE_TARGET, "Object")->SetProperty("NoWrap", 1);
        }
    }
    TurnRedNumbersIntoConditionFormats(inner);
    ResetLostScriptReferences(inner);
    AddMenu(GetCustomize(inner), "recordcopy");
    HDBAdvancedAccess* advanced = GetAdvancedAccess(inner);
    // The bit is added to what is already granted: a mask of 15 becomes 15 | 32 = 47. OR leaves a
    // mask that already has the bit unchanged.
    advanced->HTarget::SetProperty(
        "All", static_cast<uint32_t>(advanced->HTarget::GetProperty("All")->GetDWord() | kRecordCopyOperation));
    advanced->ForgetComputedState();
}

void OwnApplication51(HObject* inner)
{
    AddMenu(GetCustomize(inner), "feed");
}

void OwnApplication8(HObject* inner)
{
    HObject* customize = inner->GetObject("Customize");
    // Reads the customisation with GetObject, so none is made for a database without one. A
    // "LibDetail" that already has text is kept.
    if (customize && IsSet(customize, "Memo") && !*TextOf(customize, "LibDetail"))
        customize->SetProperty("LibDetail", "on");
}

// The frame of one slot: the stored version against the step's target.
// Answers whether the step's own work is to run (the parent has run).
template <class Parent>
bool EnterStep(double stored, double target, Parent parent)
{
    // Comparing doubles for equality works here because the stored text and the target in the code
    // are the same short decimals, such as 5.1, and so become the same number. An equal version
    // ends the descent: nothing below this step runs.
    if (stored == target)
        return false;
    if (stored > target)
        HTHROW(HQVException, kTooNew);
    // The parent runs before the step's own changes. For a store at 4, step 8 descends to step 4,
    // which does nothing, and then the changes of 5, 5.1, 6, 6.1, 7 and 8 follow in that order. If
    // the parent throws, none of them run.
    parent();
    return true;
}

void StampApplication(HObject* inner)
{
    // Writes the program's file version, not the target of the step that calls it. The first stamp
    // thus already shows the final version; the later steps still run because each read the stored
    // version before calling its parent.
    inner->SetProperty("Version", kDatabaseFileVersion);
    TouchMTime(inner);
}

void StampRoot(HObject* root)
{
    root->SetProperty("Version", kDatabaseFileVersion);
}

} // namespace

// The first step has no parent; the steps after it share one frame.
void HDBZendrelToVanto3::ConvertApplication(HObject* inner)
{
    // The empty function stands for the missing parent. A store without a version text counts as 0
    // and so starts here as well.
    if (EnterStep(GetStoredDBVersion(inner), 3, [] {})) {
        OwnApplication3(inner);
        StampApplication(inner);
    }
}

void HDBZendrelToVanto3::ConvertRoot(HObject* root)
{
    if (EnterStep(GetStoredDBVersion(root), 3, [] {})) {
        OwnRoot3(root);
        StampRoot(root);
    }
}

void HDBZendrelToVanto3::ConvertApplicationEntry(HObject* entry)
{
    // An entry has no version of its own, so nothing is stamped on it.
    if (EnterStep(GetStoredDBVersion(FindDBRoot()), 3, [] {}))
        OwnEntry3(entry);
}

// The entry's slot reads the root's version: the root is converted after
// every database, so during the walk it still shows the old one.
#define QV_DB_STEP_SLOTS(Name, Parent, Target, OwnInner, OwnRoot)                                            \
    void Name::ConvertApplication(HObject* inner)                                                             \
    {                                                                                                         \
        if (EnterStep(GetStoredDBVersion(inner), Target, [&] { Parent::ConvertApplication(inner); })) {       \
            OwnInner;                                                                                         \
            StampApplication(inner);                                                                          \
        }                                                                                                     \
    }                                                                                                         \
    void Name::ConvertRoot(HObject* root)                                                                     \
    {                                                                                                         \
        if (EnterStep(GetStoredDBVersion(root), Target, [&] { Parent::ConvertRoot(root); })) {                \
            OwnRoot;                                                                                          \
            StampRoot(root);                                                                                  \
        }                                                                                                     \
    }                                                                                                         \
    void Name::ConvertApplicationEntry(HObject* entry)                                                        \
    {                                                                                                         \
        EnterStep(GetStoredDBVersion(FindDBRoot()), Target, [&] { Parent::ConvertApplicationEntry(entry); }); \
    }

// The last two arguments are statements that use the parameter names inner and root of the
// generated methods. The generated entry slot has no statement of its own: it only passes the
// entry down to the first step.
QV_DB_STEP_SLOTS(HDBVanto3ToVanto4, HDBZendrelToVanto3, 4, OwnApplication4(inner), OwnRoot4(root))

void HDBVanto4ToVanto5::ConvertApplication(HObject* inner)
{
    const double stored = GetStoredDBVersion(inner);
    // Comes before the parent steps because they already work with the form-view list through
    // GetOrCreateFormViews. The version is read once, before a parent can stamp a new one.
    if (stored < 5)
        RebuildFormViewList(inner);
    if (EnterStep(stored, 5, [&] { HDBVanto3ToVanto4::ConvertApplication(inner); })) {
        OwnApplication5(inner);
        StampApplication(inner);
    }
}

void HDBVanto4ToVanto5::ConvertRoot(HObject* root)
{
    // This step changes nothing of its own in the root, but the parents still run and the version
    // is stamped.
    if (EnterStep(GetStoredDBVersion(root), 5, [&] { HDBVanto3ToVanto4::ConvertRoot(root); }))
        StampRoot(root);
}

void HDBVanto4ToVanto5::ConvertApplicationEntry(HObject* entry)
{
    EnterStep(GetStoredDBVersion(FindDBRoot()), 5, [&] { HDBVanto3ToVanto4::ConvertApplicationEntry(entry); });
}

// Steps with (void) have no changes of their own. They still belong in the chain: their target is
// a version a store may carry, and without it such a store would be refused as too new by the step
// below.
QV_DB_STEP_SLOTS(HDBVanto50ToVanto51, HDBVanto4ToVanto5, 5.1, OwnApplication51(inner), (void)root)
QV_DB_STEP_SLOTS(HDBVanto51ToVanto6, HDBVanto50ToVanto51, 6, (void)inner, (void)root)
QV_DB_STEP_SLOTS(HDBVanto6ToVanto61, HDBVanto51ToVanto6, 6.1, (void)inner, (void)root)
QV_DB_STEP_SLOTS(HDBVanto61ToVanto70, HDBVanto6ToVanto61, 7, (void)inner, (void)root)
QV_DB_STEP_SLOTS(HDBVanto70ToVanto80, HDBVanto61ToVanto70, 8, OwnApplication8(inner), (void)root)

#undef QV_DB_STEP_SLOTS
