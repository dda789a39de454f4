// The searches over project objects: HProjectListSearch over an id list (a
// task relation, any list) and HProjectMapSearch over a project's B-tree
// sets of themes, tasks and documents. Both know the project objects' own
// fields through HProjectSearchItem: the status as shown, the notified
// users' and the members' names, the comments and the project's item
// values. A hit is always an object of a project the logged-in user may
// read. After a condition on "Comments" matched, "HitPos" is the index of
// the matching comment among the loadable ones and "FID" its id (both -1
// when none matched).
#pragma once

#include <cstdint>
#include <functional>

#include "QVObject/common/HBTreeSearch.h"
#include "QVObject/common/HListSearch.h"
#include "TXTools/values/HValue.h"
#include "objects/btree/HDWordItem.h"

class HSearchCondition;
class HDetailedJudgeLogic;

class HProjectSearchItem {
public:
    // 1 match, 0 none, -1 no rule of its own for the name.
    virtual int Match(HObject* object, const char* name, const char* word);
    // True when the name has a computed value, now in result.
    virtual bool GetValue(HObject* object, const char* name, HValue& result);

    int32_t GetHitPos() const { return m_hitPos; }
    uint32_t GetFID() const { return m_fid; }

protected:
    ~HProjectSearchItem() = default;

    // The value the search reads: computed or the object's own property.
    const HValue* ReadValue(HDetailedJudgeLogic& judge, HObject* object, const char* name);
    // The project rules of a condition; handled is false where the base
    // rule applies.
    bool JudgeProjectCondition(HDetailedJudgeLogic& judge, HObject* object, const HSearchCondition& condition,
                               bool& handled);
    // The owner project may be read by the logged-in user.
    static bool IsReadable(HObject* object);

private:
    HValue m_result;
    int32_t m_hitPos = 0;
    uint32_t m_fid = 0;
};

class HProjectListSearch : public HListSearch, public HProjectSearchItem {
public:
    // "HitPos" and "FID"; other names the null value.
    const HValue* GetProperty(const char* name) override;
    // An object of a readable project that passes the words or the
    // conditions; any such object when there are neither.
    int HitTest(HObject* object) override;
    int MatchProperty(HObject* object, const char* name, const char* text) override;
    const HValue* GetPropertyValue(HObject* object, const char* name) override;
    bool JudgeCondition(HObject* object, const HSearchCondition& condition) override;

protected:
    // Every entry is tested, so that a page without text lists readable
    // objects only.
    bool TestsEveryEntry() const override { return true; }
};

class HProjectMapSearch : public HBTreeSearch<HDWordItem>, public HProjectSearchItem {
public:
    // "HitPos" and "FID", then the page view's names.
    const HValue* GetProperty(const char* name) override;
    // The entry's object loads and may be read.
    bool IsListed(HDWordItem* item) override;
    // As the list search's.
    int HitTest(HObject* object) override;
    int MatchProperty(HObject* object, const char* name, const char* text) override;
    const HValue* GetPropertyValue(HObject* object, const char* name) override;
    bool JudgeCondition(HObject* object, const HSearchCondition& condition) override;
};

// What a walk over loaded members does after a visit (bits).
enum MemberVisit { kLetGo = 0, kKeepMember = 1, kStopWalk = 2 };
// Calls visit for each member of the id list that loads, head to tail (tail
// to head with reverse), until its answer holds kStopWalk; a member this
// walk loaded is unloaded again unless the answer holds kKeepMember. True
// when the walk was stopped.
bool WalkLoadedMembers(HObject* list, bool reverse, const std::function<int(HObject*)>& visit);
// Until visit answers true; the member it did is kept.
bool AnyLoadedMember(HObject* list, bool reverse, const std::function<bool(HObject*)>& visit);

namespace HProjectLogic {

// The search for the object, owned by the caller: a map search for the
// three project sets or without object, a list search for a task relation
// or any list with a relation side, else null.
HObject* CreateSearch(HObject* object);

} // namespace HProjectLogic
