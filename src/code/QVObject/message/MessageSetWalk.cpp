// Walking stored sets (see MessageSetWalk.h).
#include "QVObject/message/MessageSetWalk.h"

#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Visits the objects of a stored set through a callback while the set's iteration switches are on.
// A scope object turns them on before the iterator is fetched and off in its destructor, which
// also covers an early stop and an exception from the callback. The switches go to 0 at the end,
// not back to an earlier value.
class IterationScope {
public:
    IterationScope(HObject* set, bool release) : m_set(set), m_release(release) { Switch(1); }
    ~IterationScope() { Switch(0); }
    IterationScope(const IterationScope&) = delete;
    IterationScope& operator=(const IterationScope&) = delete;

private:
    void Switch(int on)
    {
        m_set->SetProperty("CanIterate", HValue().SetInt(on));
        if (m_release)
            m_set->SetProperty("CanDeactivate", HValue().SetInt(on));
    }
    HObject* m_set;
    bool m_release;
};

} // namespace

bool WalkMessageSet(HObject* set, bool release, const std::function<bool(HObject*)>& visit)
{
    auto* map = InterfaceOf<HMap>(set);
    auto* collection = map ? nullptr : InterfaceOf<HCollection>(set);
    if (!map && !collection)
        return false;
    IterationScope iterating(set, release);
    // A missing iterator counts as an empty set, so the walk still answers true.
    for (HIterator* walk = map ? map->Iterate() : collection->GetIterator(); walk && walk->HasNext();) {
        HObject* object = walk->GetNext();
        // Empty entries are passed over without a visit and do not end the walk.
        if (object && !visit(object))
            break;
    }
    return true;
}

bool WalkMessageSetOldestFirst(HObject* set, const std::function<bool(HObject*)>& visit)
{
    // The direction is stored on the set itself and stays at 0 after the walk.
    if (set)
        set->SetProperty("Reverse", HValue().SetInt(0));
    return WalkMessageSet(set, true, visit);
}
