// The combined project search (see HProjectCollection.h).
#include "QVObject/project/HProjectCollection.h"

#include <algorithm>
#include <string>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HTarget.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr size_t kProjectLevel = 0;
constexpr size_t kThemeLevel = 1;
constexpr size_t kTaskLevel = 2;
constexpr size_t kDocumentLevel = 3;

bool Is(const char* name, const char* expected)
{
    return name && StrICmp(name, expected) == 0;
}

size_t LevelOf(uint32_t kind)
{
    switch (kind) {
    case HProjectCollection::kProjects:
        return kProjectLevel;
    case HProjectCollection::kThemes:
        return kThemeLevel;
    case HProjectCollection::kTasks:
        return kTaskLevel;
    default:
        return kDocumentLevel;
    }
}

// The value as a date: a date value, or a text that reads as one.
HDate DateOf(const HValue& value)
{
    if (value.GetTag() != HValue::kString)
        return *value.GetDate();
    HDate date = HDate::None();
    const char* text = value.GetString();
    if (IsEmptyText(text) || !ParseDate(text, date))
        return HDate::None();
    return date;
}

// The stored date, or none.
HDate StoredDate(HObject* object, const char* name)
{
    const HDate* date = object->GetProperty(name)->GetDate();
    return date ? *date : HDate::None();
}

// The owner's child list of that name, when it is a relation object.
HObject* ChildRelation(HObject* owner, const char* name)
{
    auto* target = InterfaceOf<HTarget>(owner);
    HObject* child = target ? target->GetRelation(name) : nullptr;
    auto* stored = dynamic_cast<HPersist*>(child);
    return stored && Is(stored->ClassName(), HRelationList::kClassName) ? child : nullptr;
}

// The id a position names the object by: a project by its "PID".
uint32_t PositionID(HObject* object, size_t level)
{
    return level == kProjectLevel ? object->GetProperty("PID")->GetDWord() : object->GetID();
}

bool IsSet(HObject* object, const char* name)
{
    return !object->GetProperty(name)->IsEmpty();
}

struct EnableName {
    const char* name;
    uint32_t kind;
};
constexpr EnableName kEnableNames[] = {{"EnableProject", HProjectCollection::kProjects},
                                       {"EnableTheme", HProjectCollection::kThemes},
                                       {"EnableTask", HProjectCollection::kTasks},
                                       {"EnableDoc", HProjectCollection::kDocuments}};

} // namespace

struct HProjectCollection::Walk {
    Mode mode;
    bool backward;
    // Direction of the relations: reversed by the collection's Reverse and
    // again by a backward walk, so that a backward walk is the exact mirror.
    bool reverseRelations;
    int32_t count = 0;
    bool seeking;
    Tuple path{};
};

void* HProjectCollection::GetInterface(int kind)
{
    if (kind == IFACE_COLLECTION)
        return static_cast<HCollection*>(this);
    return HObject::GetInterface(kind);
}

int HProjectCollection::SetProperty(const char* name, const HValue& value)
{
    struct TupleName {
        const char* name;
        size_t level;
    };
    static constexpr TupleName kHeadNames[] = {
        {"HPID", kProjectLevel}, {"HTID", kThemeLevel}, {"HKID", kTaskLevel}, {"HBID", kDocumentLevel}};
    for (const TupleName& head : kHeadNames)
        if (Is(name, head.name))
            m_head[head.level] = value.GetDWord();
    for (const EnableName& enable : kEnableNames)
        if (Is(name, enable.name))
            SetEnable(enable.kind, value.GetInt() != 0);
    HSearch* searches[] = {&m_projectSearch, &m_themeSearch, &m_taskSearch, &m_documentSearch};
    if (Is(name, "Reverse"))
        m_reverse = value.GetInt() == 1;
    else if (Is(name, "Rows"))
        m_rows = value.GetInt();
    else if (Is(name, "SearchText") || Is(name, "SearchAND"))
        for (HSearch* search : searches)
            dynamic_cast<HObject*>(search)->SetProperty(name, value);
    else if (Is(name, "UID"))
        m_uid = value.GetDWord();
    else if (Is(name, "ProjectStatus"))
        m_projectStatus = value.GetInt();
    else if (Is(name, "TaskStatus"))
        m_taskStatus = value.GetInt();
    else if (Is(name, "MemberProject"))
        m_memberProject = value.GetInt() != 0;
    else if (Is(name, "SearchSetDate"))
        m_searchSetDate = DateOf(value);
    else if (Is(name, "SearchEndDate"))
        m_searchEndDate = DateOf(value);
    return 1;
}

const HValue* HProjectCollection::GetProperty(const char* name)
{
    if (Is(name, "Reverse"))
        return GetSharedIntegerValue(m_reverse ? 1 : 0);
    if (Is(name, "Rows"))
        return GetSharedIntegerValue(m_rows);
    if (Is(name, "UID"))
        return GetSharedIntegerValue(static_cast<int32_t>(m_uid));
    if (Is(name, "HPID"))
        return GetSharedIntegerValue(static_cast<int32_t>(m_head[kProjectLevel]));
    for (const EnableName& enable : kEnableNames)
        if (Is(name, enable.name))
            return GetSharedIntegerValue(IsEnabled(enable.kind) ? 1 : 0);
    // "H", "P", "N", "L" then the level letter, then "ID".
    static constexpr char kLevels[] = {'P', 'T', 'K', 'B'};
    const Tuple* tuples[] = {&m_head, &m_previous, &m_nextPage, &m_last};
    static constexpr char kTuples[] = {'H', 'P', 'N', 'L'};
    if (!name || std::char_traits<char>::length(name) != 4 || StrICmp(name + 2, "ID") != 0)
        return &HValue::GetNullValue();
    for (size_t t = 0; t < 4; ++t)
        for (size_t level = 0; level < 4; ++level)
            if ((name[0] & ~0x20) == kTuples[t] && (name[1] & ~0x20) == kLevels[level]) {
                Execute();
                return GetSharedIntegerValue(static_cast<int32_t>((*tuples[t])[level]));
            }
    return &HValue::GetNullValue();
}

HObject* HProjectCollection::GetObject(const char* name)
{
    if (Is(name, "SearchProject"))
        return &m_projectSearch;
    if (Is(name, "SearchTheme"))
        return &m_themeSearch;
    if (Is(name, "SearchTask"))
        return &m_taskSearch;
    if (Is(name, "SearchDoc"))
        return &m_documentSearch;
    return nullptr;
}

int HProjectCollection::SetObject(const char* name, HObject* object)
{
    if (!Is(name, "SearchExpr"))
        return 0;
    HObject* searches[] = {&m_projectSearch, &m_themeSearch, &m_taskSearch, &m_documentSearch};
    for (HObject* search : searches)
        search->SetObject("SearchExpr", object);
    return 1;
}

HIterator* HProjectCollection::GetIterator()
{
    Execute();
    m_next = 0;
    return this;
}

HObject* HProjectCollection::GetNext()
{
    if (m_next >= m_hits.size())
        HTHROW(HInvalidArgumentException);
    return m_hits[m_next++];
}

void HProjectCollection::SetEnable(uint32_t kind, bool on)
{
    m_enable = on ? m_enable | kind : m_enable & ~kind;
}

void HProjectCollection::Reset()
{
    m_head = m_previous = m_nextPage = m_last = Tuple{};
    m_projectSearch.Reset();
    m_themeSearch.Reset();
    m_taskSearch.Reset();
    m_documentSearch.Reset();
    m_rows = 0;
    m_reverse = false;
    m_uid = 0;
    m_enable = 0xFFFFFFFFu;
    m_projectStatus = m_taskStatus = 0;
    m_memberProject = false;
    m_searchSetDate = m_searchEndDate = HDate::None();
    m_executed = false;
    m_hits.clear();
    m_next = 0;
}

void HProjectCollection::Execute()
{
    if (!m_hits.empty() || m_rows < 1 || m_executed)
        return;
    m_executed = true;
    if (m_uid != 0)
        SetEnable(kThemes, false);
    if (m_head[kProjectLevel] != 0)
        RunWalk(Mode::kPrevious, true);
    RunWalk(Mode::kPage, false);
    if (m_nextPage[kProjectLevel] != 0)
        RunWalk(Mode::kLast, true);
}

void HProjectCollection::RunWalk(Mode mode, bool backward)
{
    Walk walk{mode, backward, m_reverse != backward, 0, mode != Mode::kLast && m_head[kProjectLevel] > 0};
    std::vector<uint32_t> pids;
    HObject* list = m_uid != 0 ? HProjectLogic::FindUserProjects(HProjectLogic::FindSystemUser(m_uid))
                               : HProjectLogic::GetProjectList();
    // The user's own projects follow his relation; the system's list is
    // read against the collection's order by forward walks and with it by
    // backward walks.
    const bool tailFirst = m_uid != 0 ? walk.reverseRelations : m_reverse == backward;
    if (auto* entries = dynamic_cast<HContainerList*>(list)) {
        const auto& members = entries->GetMembers();
        for (auto at = tailFirst ? members.GetTailPosition() : members.GetHeadPosition(); at;
             at = tailFirst ? at->pPrev : at->pNext)
            pids.push_back(HContainerList::MemberList::ItemAt(at)->GetID());
    }
    for (uint32_t pid : pids) {
        if (m_uid != 0 && !HProjectLogic::IsProjectMember(pid, m_uid))
            continue;
        HObject* project = HProjectLogic::FindProject(pid);
        if (!project || !IsProjectVisible(project))
            continue;
        bool hit = false;
        walk.path = Tuple{pid, 0, 0, 0};
        if (m_uid != 0 ? WalkUserProject(walk, project, hit) : WalkProject(walk, project, hit))
            return;
    }
}

bool HProjectCollection::IsProjectVisible(HObject* project) const
{
    const uint32_t pid = project->GetProperty("PID")->GetDWord();
    const bool finished = IsSet(project, "Finish");
    if ((m_projectStatus == 1 && finished) || (m_projectStatus == 2 && !finished))
        return false;
    // The project's own read rule, so that no walk shows a project the
    // logged-in user may not read.
    if (!HProjectLogic::IsAccessible(pid))
        return false;
    if (m_memberProject && !HProjectLogic::IsProjectMember(pid, LoginUserID()))
        return false;
    if (!m_searchSetDate.IsValid() || !m_searchEndDate.IsValid())
        return true;
    const HDate from = StoredDate(project, "SetDate");
    const HDate to = StoredDate(project, "EndDate");
    if (!from.IsValid() || !to.IsValid())
        return true;
    if (from.Compare(to) > 0)
        return false;
    if (from.Compare(m_searchSetDate) >= 0)
        return from.Compare(m_searchEndDate) <= 0;
    return to.Compare(m_searchSetDate) >= 0;
}

bool HProjectCollection::IsTaskSkipped(HObject* task) const
{
    const char* status = task->GetProperty("Status")->GetString();
    switch (m_taskStatus) {
    case 1:
        return !Is(status, "Late");
    case 2:
        return Is(status, "Finish");
    case 3:
        return !Is(status, "Finish");
    default:
        return false;
    }
}

HProjectCollection::Seek HProjectCollection::SeekAt(const Walk& walk, size_t level, uint32_t id) const
{
    if (!walk.seeking)
        return Seek::kNone;
    if (m_head[level] == 0)
        return Seek::kSkip;
    // A theme off the head's way may still hold it in a sub-theme.
    if (m_head[level] != id)
        return level == kThemeLevel ? Seek::kEnter : Seek::kSkip;
    for (size_t deeper = level + 1; deeper < m_head.size(); ++deeper)
        if (m_head[deeper] != 0)
            return Seek::kEnter;
    return Seek::kHead;
}

bool HProjectCollection::FoundHead(Walk& walk, HObject* object, bool& hit)
{
    walk.seeking = false;
    if (walk.mode != Mode::kPage)
        return false;
    // The page starts at its head even when the head no longer matches.
    walk.count = 1;
    m_hits.push_back(object);
    hit = true;
    return false;
}

HSearch& HProjectCollection::SearchOf(uint32_t kind)
{
    switch (kind) {
    case kProjects:
        return m_projectSearch;
    case kThemes:
        return m_themeSearch;
    case kTasks:
        return m_taskSearch;
    default:
        return m_documentSearch;
    }
}

bool HProjectCollection::Consider(Walk& walk, HObject* object, uint32_t kind, bool& hit)
{
    if (!IsEnabled(kind) || !SearchOf(kind).HitTest(object))
        return false;
    hit = true;
    ++walk.count;
    switch (walk.mode) {
    case Mode::kPage:
        if (walk.count <= m_rows) {
            m_hits.push_back(object);
            return false;
        }
        m_nextPage = walk.path;
        return true;
    case Mode::kPrevious:
        m_previous = walk.path;
        return walk.count >= m_rows;
    case Mode::kLast:
        if (walk.count < m_rows)
            return false;
        m_last = walk.path;
        return true;
    }
    return false;
}

bool HProjectCollection::WalkContainer(Walk& walk, HObject* object, uint32_t kind,
                                       std::initializer_list<Step> children, bool& hit)
{
    const size_t level = LevelOf(kind);
    const uint32_t id = PositionID(object, level);
    const Tuple outer = walk.path;
    const auto standHere = [&] {
        walk.path[level] = id;
        for (size_t deeper = level + 1; deeper < walk.path.size(); ++deeper)
            walk.path[deeper] = 0;
    };
    standHere();
    const Seek seek = SeekAt(walk, level, id);
    bool ended = false;
    if (seek == Seek::kHead && walk.backward) {
        // What follows the head in page order lies before it here.
        ended = FoundHead(walk, object, hit);
    } else if (seek != Seek::kSkip) {
        const Step self = [&] {
            // Entered on the head's way: the object itself lies before the
            // head in page order, after it in a backward walk that has met
            // the head below.
            if (seek == Seek::kEnter && walk.seeking)
                return false;
            // The path is the object's own again after its children.
            standHere();
            return seek == Seek::kHead && walk.seeking ? FoundHead(walk, object, hit)
                                                       : Consider(walk, object, kind, hit);
        };
        std::vector<const Step*> steps{&self};
        for (const Step& child : children)
            steps.push_back(&child);
        if (walk.backward)
            std::reverse(steps.begin(), steps.end());
        for (const Step* step : steps)
            if ((ended = (*step)()))
                break;
    }
    walk.path = outer;
    return ended;
}

bool HProjectCollection::WalkChildren(Walk& walk, HObject* list, bool& hit,
                                      bool (HProjectCollection::*visit)(Walk&, HObject*, bool&))
{
    return WalkLoadedMembers(list, walk.reverseRelations, [&](HObject* child) {
        bool childHit = false;
        const bool ended = (this->*visit)(walk, child, childHit);
        hit = hit || childHit;
        return (childHit ? kKeepMember : kLetGo) | (ended ? kStopWalk : kLetGo);
    });
}

bool HProjectCollection::WalkDocument(Walk& walk, HObject* document, bool& hit)
{
    walk.path[kDocumentLevel] = document->GetID();
    const Seek seek = SeekAt(walk, kDocumentLevel, document->GetID());
    const bool ended = seek == Seek::kHead   ? FoundHead(walk, document, hit)
                       : seek == Seek::kNone ? Consider(walk, document, kDocuments, hit)
                                             : false;
    walk.path[kDocumentLevel] = 0;
    return ended;
}

bool HProjectCollection::WalkTask(Walk& walk, HObject* task, bool& hit)
{
    if (IsTaskSkipped(task))
        return false;
    const Step documents = [&] {
        return WalkChildren(walk, ChildRelation(task, "Documents"), hit, &HProjectCollection::WalkDocument);
    };
    return WalkContainer(walk, task, kTasks, {documents}, hit);
}

bool HProjectCollection::WalkTheme(Walk& walk, HObject* theme, bool& hit)
{
    const Step documents = [&] {
        return WalkChildren(walk, ChildRelation(theme, "Documents"), hit, &HProjectCollection::WalkDocument);
    };
    const Step tasks = [&] {
        return WalkChildren(walk, ChildRelation(theme, "Tasks"), hit, &HProjectCollection::WalkTask);
    };
    const Step subThemes = [&] {
        return WalkChildren(walk, ChildRelation(theme, "Themes"), hit, &HProjectCollection::WalkTheme);
    };
    return WalkContainer(walk, theme, kThemes, {documents, tasks, subThemes}, hit);
}

bool HProjectCollection::WalkProject(Walk& walk, HObject* project, bool& hit)
{
    const Step documents = [&] {
        return WalkChildren(walk, ChildRelation(project, "Documents"), hit, &HProjectCollection::WalkDocument);
    };
    const Step themes = [&] {
        return WalkChildren(walk, ChildRelation(project, "Themes"), hit, &HProjectCollection::WalkTheme);
    };
    return WalkContainer(walk, project, kProjects, {documents, themes}, hit);
}

bool HProjectCollection::WalkUserProject(Walk& walk, HObject* project, bool& hit)
{
    HTarget* member = HProjectLogic::FindProjectMember(project, m_uid);
    HObject* tasks = member ? member->GetRelation("Tasks") : nullptr;
    auto* taskList = InterfaceOf<HCollection>(tasks);
    if (!taskList || taskList->IsEmpty())
        return false;
    const Step ownTasks = [&] { return WalkChildren(walk, tasks, hit, &HProjectCollection::WalkTask); };
    return WalkContainer(walk, project, kProjects, {ownTasks}, hit);
}

namespace HProjectLogic {

HProjectCollection* GetProjectSearch()
{
    static HProjectCollection search;
    search.Reset();
    return &search;
}

} // namespace HProjectLogic
