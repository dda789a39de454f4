// The project searches (see HProjectSearch.h).
#include "QVObject/project/HProjectSearch.h"

#include <string>

#include "QVObject/common/HSearchCondition.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/project/HProjectSets.h"
#include "QVObject/project/HProjectTaskRelation.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectStore.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Tests project objects against a search. HProjectSearchItem holds the matching shared by the list
// search and the map search: each asks it first and turns to its own base class when the name is
// not one it handles. Both HitTest methods refuse an unreadable object before matching, and take a
// readable one as a hit when there is neither an expression nor a text. Comments and members are
// tested through WalkLoadedMembers, which keeps memory low by letting go of what it loaded.
// CreateSearch chooses between the two searches by the kind of content.
bool Is(const char* name, const char* expected)
{
    return name && StrICmp(name, expected) == 0;
}

// The names of the users the vector of ids names, in order; ids that name
// no user are passed over.
template <class Visit>
bool AnyNotifiedName(HObject* object, Visit visit)
{
    for (uint32_t id : GetVectorIds(object->GetObject("Notify"))) {
        HTarget* user = HProjectLogic::FindSystemUser(id);
        if (user && visit(*user->GetProperty("Name")))
            return true;
    }
    return false;
}

HObject* MembersOf(HObject* object)
{
    auto* target = InterfaceOf<HTarget>(object);
    return target ? target->GetRelation("Members") : nullptr;
}

// The record values of the owner project's item definitions, in order,
// until visit answers true. Nothing is made for a project without items.
template <class Visit>
bool AnyItemValue(HObject* object, Visit visit)
{
    auto* record = InterfaceOf<HRecord>(object);
    HObject* project = record ? HProjectLogic::GetOwnerProject(object) : nullptr;
    auto* items = project ? InterfaceOf<HCollection>(project->GetObject("Items")) : nullptr;
    for (HIterator* it = items ? items->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* item = it->GetNext();
        // Values are looked up by the id of the item definition, so a value in the record whose
        // definition is not among the project's items is not searched.
        if (item && visit(*record->GetValue(item->GetID())))
            return true;
    }
    return false;
}

// The status as the pages show it, or null for another status.
const char* StatusText(HObject* object)
{
    struct Shown {
        const char* status;
        const char* text;
    };
    static constexpr Shown kTexts[] = {{"Late", "遅れ"}, {"OK", "順調"}, {"Finish", "完了"}};
    const char* status = object->GetProperty("Status")->GetString();
    for (const Shown& shown : kTexts)
        if (Is(status, shown.status))
            return shown.text;
    return nullptr;
}

} // namespace

// Answers true only when a visit asked to stop; a list that is no HContainerList counts as having
// no members. The next position is read after the visit, so visit must not remove the current
// member from the list.
bool WalkLoadedMembers(HObject* list, bool reverse, const std::function<int(HObject*)>& visit)
{
    auto* members = dynamic_cast<HContainerList*>(list);
    if (!members)
        return false;
    HDatabase* store = members->GetStore();
    const auto& items = members->GetMembers();
    for (auto position = reverse ? items.GetTailPosition() : items.GetHeadPosition(); position;
         position = reverse ? position->pPrev : position->pNext) {
        HCollectionItem* item = HContainerList::MemberList::ItemAt(position);
        // Only what this walk brought into memory is let go again: an object
        // loaded before may be in use elsewhere in the request.
        int loadedNow = 0;
        if (!item->GetLoadedObject() && store)
            store->LoadObject(item->GetID(), &loadedNow, nullptr);
        HPersist* object = item->GetObject(store);
        if (!object)
            continue;
        const int answer = visit(object);
        if (loadedNow && !(answer & kKeepMember)) {
            // The list entry gives up its pointer before the unloading, so that it does not go on
            // referring to an unloaded object.
            item->ForgetObject();
            object->Unload();
        }
        // Keeping and stopping are separate bits. The stop is tested after the unloading, so a
        // visit that stops without keeping still has its object let go.
        if (answer & kStopWalk)
            return true;
    }
    return false;
}

// The first member that matches stays loaded and ends the walk; a member that fails is let go if
// the walk loaded it.
bool AnyLoadedMember(HObject* list, bool reverse, const std::function<bool(HObject*)>& visit)
{
    return WalkLoadedMembers(list, reverse,
                             [&visit](HObject* object) { return visit(object) ? kKeepMember | kStopWalk : kLetGo; });
}

// The answer has three states: 1 for a match, 0 for a miss and -1 for a name not handled here.
// Callers must test for >= 0, since only -1 passes the name on to the base search.
int HProjectSearchItem::Match(HObject* object, const char* name, const char* word)
{
    const auto contains = [word](const HValue& value) { return ValueContainsText(value, word); };
    if (Is(name, "Comments")) {
        return AnyLoadedMember(object->GetObject("Comments"), false,
                               [&](HObject* comment) { return contains(*comment->GetProperty("Contents")); });
    }
    if (Is(name, "Notify"))
        return AnyNotifiedName(object, contains);
    if (Is(name, "Members")) {
        return AnyLoadedMember(MembersOf(object), false,
                               [&](HObject* member) { return contains(*member->GetProperty("Name")); });
    }
    if (Is(name, "Items"))
        return AnyItemValue(object, contains);
    return -1;
}

// Puts the computed text of a property into result and answers true, or answers false so that the
// caller reads the property the ordinary way. A "Status" of "Late" gives the word the pages show,
// so a search for that word finds it; a status outside the table falls back to its stored value.
bool HProjectSearchItem::GetValue(HObject* object, const char* name, HValue& result)
{
    if (Is(name, "Status")) {
        const char* text = StatusText(object);
        if (text)
            result.SetString(text);
        return text != nullptr;
    }
    if (!Is(name, "Notify"))
        return false;
    std::string names;
    AnyNotifiedName(object, [&names](const HValue& userName) {
        names += userName.GetString() ? userName.GetString() : "";
        names += '\n';
        // Answering false keeps the loop going through all the users. Names A and B give "A\nB\n",
        // so the line break keeps a word from matching across two names.
        return false;
    });
    if (names.empty())
        return false;
    result.SetString(names.c_str());
    return true;
}

// The answer may point to m_result, which the next computed value overwrites, so it has to be used
// before another property is read.
const HValue* HProjectSearchItem::ReadValue(HDetailedJudgeLogic& judge, HObject* object, const char* name)
{
    if (GetValue(object, name, m_result))
        return &m_result;
    // The qualified name bypasses virtual dispatch. Both searches override GetPropertyValue to
    // call ReadValue, so a virtual call would come straight back here without end.
    return judge.HDetailedJudgeLogic::GetPropertyValue(object, name);
}

// With handled true the result is final, even when it is false; with handled false the caller's
// base class judges the condition instead.
bool HProjectSearchItem::JudgeProjectCondition(HDetailedJudgeLogic& judge, HObject* object,
                                               const HSearchCondition& condition, bool& handled)
{
    // Cleared first, so that a comment found in an earlier object is not reported for this one.
    m_hitPos = -1;
    m_fid = 0xFFFFFFFFu;
    handled = true;
    // A condition that carries an item id leaves item null, which matches none of the names below,
    // so it goes to the base class.
    const char* item = condition.itemID == 0 ? condition.name.GetText() : nullptr;
    if (Is(item, "Comments")) {
        HObject* comments = object->GetObject(item);
        auto* collection = InterfaceOf<HCollection>(comments);
        if (!collection || collection->IsEmpty())
            return false;
        // Counts the comments that failed before the hit: when the third one matches, the position
        // is 2 and m_fid is its id. Without a hit it goes back to -1.
        m_hitPos = 0;
        const bool found = AnyLoadedMember(comments, false, [&](HObject* comment) {
            if (judge.JudgeValue(*comment->GetProperty("Contents"), condition)) {
                m_fid = comment->GetID();
                return true;
            }
            ++m_hitPos;
            return false;
        });
        if (!found)
            m_hitPos = -1;
        return found;
    }
    if (Is(item, "Members")) {
        return AnyLoadedMember(MembersOf(object), false, [&](HObject* member) {
            return judge.JudgeValue(*member->GetProperty("Name"), condition);
        });
    }
    if (Is(item, "Items"))
        return AnyItemValue(object, [&](const HValue& value) { return judge.JudgeValue(value, condition); });
    handled = false;
    return false;
}

// An object for which no owner project is found is unreadable; otherwise the project's "PID"
// decides, so a theme, task or document follows its project.
bool HProjectSearchItem::IsReadable(HObject* object)
{
    HObject* project = HProjectLogic::GetOwnerProject(object);
    return project && HProjectLogic::IsAccessible(project->GetProperty("PID")->GetDWord());
}

namespace {

// "HitPos" and "FID" of either search, or null for another name.
const HValue* ReadHitProperty(const HProjectSearchItem& search, const char* name)
{
    if (Is(name, "HitPos"))
        return GetSharedIntegerValue(search.GetHitPos());
    // The mark for no comment, 0xFFFFFFFF, reads as -1 after the cast.
    if (Is(name, "FID"))
        return GetSharedIntegerValue(static_cast<int32_t>(search.GetFID()));
    return nullptr;
}

} // namespace

const HValue* HProjectListSearch::GetProperty(const char* name)
{
    const HValue* value = ReadHitProperty(*this, name);
    return value ? value : &HValue::GetNullValue();
}

int HProjectListSearch::HitTest(HObject* object)
{
    if (!IsReadable(object))
        return 0;
    return (!SearchesByConditions() && GetSearchText().IsEmpty()) || HListSearch::HitTest(object);
}

int HProjectListSearch::MatchProperty(HObject* object, const char* name, const char* text)
{
    const int matched = Match(object, name, text);
    return matched >= 0 ? matched : HListSearch::MatchProperty(object, name, text);
}

const HValue* HProjectListSearch::GetPropertyValue(HObject* object, const char* name)
{
    return ReadValue(*this, object, name);
}

bool HProjectListSearch::JudgeCondition(HObject* object, const HSearchCondition& condition)
{
    bool handled = false;
    const bool holds = JudgeProjectCondition(*this, object, condition, handled);
    return handled ? holds : HListSearch::JudgeCondition(object, condition);
}

const HValue* HProjectMapSearch::GetProperty(const char* name)
{
    const HValue* value = ReadHitProperty(*this, name);
    return value ? value : HBTreeSearch::GetProperty(name);
}

// A readable object stays loaded for the test that follows. An unreadable one is let go only if
// this call loaded it, and the item's pointer is cleared only when Unload reports success, so an
// object that stays in memory stays linked.
bool HProjectMapSearch::IsListed(HDWordItem* item)
{
    bool loadedNow = false;
    HPersist* object = ObjectToTest(item, loadedNow);
    if (object && IsReadable(object))
        return true;
    if (object && loadedNow && object->Unload())
        item->SetObject(nullptr);
    return false;
}

int HProjectMapSearch::HitTest(HObject* object)
{
    if (!IsReadable(object))
        return 0;
    return (!HasExpression() && GetSearchText().IsEmpty()) || HBTreeSearch::HitTest(object);
}

int HProjectMapSearch::MatchProperty(HObject* object, const char* name, const char* text)
{
    const int matched = Match(object, name, text);
    return matched >= 0 ? matched : HBTreeSearch::MatchProperty(object, name, text);
}

const HValue* HProjectMapSearch::GetPropertyValue(HObject* object, const char* name)
{
    return ReadValue(*this, object, name);
}

bool HProjectMapSearch::JudgeCondition(HObject* object, const HSearchCondition& condition)
{
    bool handled = false;
    const bool holds = JudgeProjectCondition(*this, object, condition, handled);
    return handled ? holds : HBTreeSearch::JudgeCondition(object, condition);
}

namespace HProjectLogic {

// Without an object the answer is a map search with no content. The three set classes also get a
// map search, and are tested first so that the interface test cannot take them for lists. Other
// objects need to be a task relation or offer both the collection and the relation interface to
// get a list search; the rest answer null.
HObject* CreateSearch(HObject* object)
{
    auto* stored = dynamic_cast<HPersist*>(object);
    // An object that is no HPersist gets an empty class name, so only its interfaces decide.
    const char* className = stored ? stored->ClassName() : "";
    const bool isSet = Is(className, HProjectDocSet::kClassName) || Is(className, HProjectTaskSet::kClassName) ||
                       Is(className, HProjectThemeSet::kClassName);
    if (object && !isSet) {
        const bool isList = Is(className, HProjectTaskRelation::kClassName) ||
                            (object->GetInterface(IFACE_COLLECTION) && object->GetInterface(IFACE_RELATION));
        if (!isList)
            return nullptr;
        auto* search = new HProjectListSearch;
        search->SetObject("Content", object);
        return search;
    }
    auto* search = new HProjectMapSearch;
    if (object)
        search->SetObject("Content", object);
    return search;
}

} // namespace HProjectLogic
