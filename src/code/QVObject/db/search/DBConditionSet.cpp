// Condition sets (see DBConditionSet.h).
#include "QVObject/db/search/DBConditionSet.h"

#include <new>

namespace {

template <class Set>
Set* MakeSet()
{
    try {
        return new Set;
    } catch (const std::bad_alloc&) {
        ThrowSearchConditionNotMade();
    }
}

} // namespace

void HDBSearchConditionSet::Add(HDBSearchCondition* condition)
{
    std::unique_ptr<HDBSearchCondition> owned(condition);
    if (!owned)
        return;
    try {
        m_conditions.push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
        ThrowSearchConditionNotMade();
    }
}

int HDBAndSearchConditionSet::Match(HObject* record)
{
    for (const auto& condition : m_conditions) {
        if (!condition->Match(record))
            return 0;
    }
    return 1;
}

int HDBOrSearchConditionSet::Match(HObject* record)
{
    for (const auto& condition : m_conditions) {
        if (condition->Match(record))
            return 1;
    }
    return 0;
}

HDBAndSearchConditionSet* CreateAndSet()
{
    return MakeSet<HDBAndSearchConditionSet>();
}

HDBOrSearchConditionSet* CreateOrSet()
{
    return MakeSet<HDBOrSearchConditionSet>();
}
