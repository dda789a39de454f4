// The personal data job's read marks: what a user is entitled to see in the
// cabinet, the bulletin board, reports and projects is marked read at the
// request time in his personal store, so that a rebuilt store does not show
// everything as new. The shared stores are only walked, never changed.
#include "QV/batch/HPersonalInitBatchCommand.h"

#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/message/BulletinBoxes.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int32_t kRecentSeconds = 2678400;

std::vector<HObject*> Members(HObject* collection)
{
    std::vector<HObject*> members;
    auto* list = InterfaceOf<HCollection>(collection);
    for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
        if (HObject* member = it->GetNext())
            members.push_back(member);
    return members;
}

HObject* Relation(HObject* owner, const char* name)
{
    auto* target = InterfaceOf<HTarget>(owner);
    return target ? target->GetRelation(name) : nullptr;
}

// The entries of a map, walked with iteration switched on for the walk.
std::vector<HObject*> MapMembers(HObject* object)
{
    std::vector<HObject*> members;
    HMap* map = InterfaceOf<HMap>(object);
    if (!map)
        return members;
    HValue flag;
    object->SetProperty("CanIterate", flag.SetInt(1));
    for (HIterator* it = map->Iterate(); it && it->HasNext();)
        if (HObject* member = it->GetNext())
            members.push_back(member);
    object->SetProperty("CanIterate", flag.SetInt(0));
    return members;
}

bool IsReadDenied(HObject* object, uint32_t uid)
{
    auto* access = dynamic_cast<HAccess*>(object->GetObject("Access"));
    return access && access->IsDenied(HAccess::kRead, uid);
}

HRecord* ReadRecord(HObject* personal, const char* area, const char* recordClass)
{
    HObject* owner = GetChildObject(personal, area, IFACE_TARGET, "Object");
    return InterfaceOf<HRecord>(GetChildObject(owner, "Read", IFACE_RECORD, recordClass));
}

int32_t StampSeconds(const HValue* value)
{
    return value->GetTag() == HValue::kTimeStamp ? value->GetTimeStamp() : 0;
}

// Changed in the last 31 days (both ends included) by somebody else.
bool IsRecentChangeByOther(HObject* file, uint32_t uid, int32_t now)
{
    const HValue* time = file->GetProperty("MTime");
    const char* changer = "MID";
    if (time->IsEmpty()) {
        time = file->GetProperty("CTime");
        changer = "UID";
    }
    if (time->IsEmpty() || file->GetProperty(changer)->GetDWord() == uid)
        return false;
    const int32_t seconds = StampSeconds(time);
    return seconds >= now - kRecentSeconds && seconds <= now;
}

int32_t MarkAll(HRecord* read, const std::vector<HObject*>& objects, int32_t now)
{
    HValue stamp;
    stamp.SetTimeStamp(now);
    int32_t marks = 0;
    for (HObject* object : objects) {
        if (read->SetValue(object->GetID(), stamp))
            ++marks;
    }
    return marks;
}

uint32_t CategoryID(HObject* category)
{
    const uint32_t id = category->GetProperty("CID")->GetDWord();
    return id ? id : category->GetID();
}

} // namespace

int32_t HPersonalInitBatchCommand::CreateCabinetReadMarks(HObject* personal, uint32_t uid)
{
    HSystem& system = HSystem::GetInstance();
    const int32_t now = system.GetRequestTime();
    HObject* cabinet = system.GetObject("Cabinet");
    HRecord* read = ReadRecord(personal, "File", "Record");
    if (!read)
        return -1;
    std::vector<HObject*> marked;
    for (HObject* folder : Members(cabinet ? cabinet->GetObject("Folders") : nullptr)) {
        if (folder->GetProperty("IsHidden")->GetInt() != 0 || IsReadDenied(folder, uid) ||
            !VectorHoldsId(folder->GetObject("Subscribes"), uid))
            continue;
        for (HObject* file : Members(Relation(folder, "Files"))) {
            if (IsRecentChangeByOther(file, uid, now))
                marked.push_back(file);
        }
    }
    return MarkAll(read, marked, now);
}

int32_t HPersonalInitBatchCommand::CreateForumReadMarks(HObject* personal, uint32_t uid)
{
    HQVSystem& system = dynamic_cast<HQVSystem&>(HSystem::GetInstance());
    HCollection* users = InterfaceOf<HCollection>(system.GetUsers());
    HObject* user = users ? users->GetByID(uid) : nullptr;
    HObject* forum = system.GetObject("Forum");
    if (!user || !forum)
        return 0;
    HObject* broadcast = forum->GetObject("BroadCast");
    HObject* groups = forum->GetObject("Groups");
    HObject* categories = forum->GetObject("Categories");
    if (!InterfaceOf<HMap>(groups) && !broadcast && !InterfaceOf<HMap>(categories))
        return 0;
    HRecord* read = ReadRecord(personal, "Forum", "LargeRecord");
    if (!read)
        return -1;
    std::vector<HObject*> boxes;
    if (broadcast && !IsReadDenied(broadcast, uid))
        boxes.push_back(broadcast);
    HCollection* systemGroups = InterfaceOf<HCollection>(system.GetObject("Groups"));
    HCollection* userGroups = InterfaceOf<HCollection>(Relation(user, "Groups"));
    for (HObject* group : MapMembers(groups)) {
        const uint32_t gid = group->GetProperty("GID")->GetDWord();
        const bool known = gid == 0 || (systemGroups && systemGroups->ContainsID(gid));
        if (!IsReadDenied(group, uid) && known && userGroups && userGroups->ContainsID(gid))
            boxes.push_back(group);
    }
    for (HObject* category : MapMembers(categories)) {
        if (!IsReadDenied(category, uid) &&
            IsUserInBulletinCategory(CategoryID(category), uid))
            boxes.push_back(category);
    }
    int32_t marks = 0;
    for (HObject* box : boxes)
        marks += MarkAll(read, MapMembers(Relation(box, "Messages")), system.GetRequestTime());
    return marks;
}

int32_t HPersonalInitBatchCommand::CreateReportReadMarks(HObject* personal, uint32_t uid)
{
    HSystem& system = HSystem::GetInstance();
    HObject* report = system.GetObject("Report");
    HRecord* read = ReadRecord(personal, "Report", "Record");
    if (!read)
        return -1;
    std::vector<HObject*> marked;
    for (HObject* entry : Members(report ? report->GetObject("Reports") : nullptr)) {
        if (VectorHoldsId(entry->GetObject("Subscribes"), uid))
            marked.push_back(entry);
    }
    return MarkAll(read, marked, system.GetRequestTime());
}

int32_t HPersonalInitBatchCommand::CreateProjectReadMarks(HObject* personal, uint32_t uid)
{
    HSystem& system = HSystem::GetInstance();
    HObject* project = system.GetObject("Project");
    HCollection* systemProjects = InterfaceOf<HCollection>(system.GetObject("Projects"));
    if (!systemProjects)
        return -1;
    HObject* area = GetChildObject(personal, "Project", IFACE_TARGET, "Object");
    HMap* byProject = InterfaceOf<HMap>(GetChildObject(area, "Projects", IFACE_MAP, "DWordMap"));
    if (!byProject)
        return -1;
    int32_t marks = 0;
    for (HObject* entry : Members(project ? project->GetObject("Projects") : nullptr)) {
        const uint32_t pid = entry->GetProperty("PID")->GetDWord();
        HObject* shared = systemProjects->GetByID(pid);
        HCollection* members = InterfaceOf<HCollection>(shared ? Relation(shared, "Users") : nullptr);
        if (!members || !members->ContainsID(uid))
            continue;
        HValue key;
        key.SetInt(static_cast<int32_t>(pid));
        HObject* own = byProject->Lookup(key);
        if (!own) {
            own = CreateObjectByClassName("Object", area);
            if (!own || !byProject->Add(key, own))
                return -1;
        }
        HRecord* read = InterfaceOf<HRecord>(GetChildObject(own, "Read", IFACE_RECORD, "Record"));
        if (!read)
            return -1;
        std::vector<HObject*> objects = Members(entry->GetObject("TaskSet"));
        for (HObject* document : Members(entry->GetObject("DocSet")))
            objects.push_back(document);
        marks += MarkAll(read, objects, system.GetRequestTime());
    }
    return marks;
}
