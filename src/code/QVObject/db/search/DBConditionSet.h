// Condition sets: the AND and OR nodes of a search tree. A set owns the
// conditions added to it and frees them with itself, so a whole tree goes
// with its root; the getters the leaves read through are not owned.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "QVObject/db/search/DBSearchCondition.h"

class HDBSearchConditionSet : public HDBSearchCondition {
public:
    int Match(HObject* record) override = 0;
    // Takes the condition (null adds nothing); HToolsException 2 when it
    // cannot be kept, the condition being freed then.
    virtual void Add(HDBSearchCondition* condition);
    virtual void AddCondition(HDBSearchCondition* condition) { Add(condition); }
    virtual int32_t GetCount() { return static_cast<int32_t>(m_conditions.size()); }
    // A set of one condition matches what that condition matches.
    bool GetEqualNumber(double& number) override
    {
        return m_conditions.size() == 1 && m_conditions.front()->GetEqualNumber(number);
    }

protected:
    std::vector<std::unique_ptr<HDBSearchCondition>> m_conditions;
};

// Every member matches, tested in order up to the first that does not; an
// empty set matches.
class HDBAndSearchConditionSet : public HDBSearchConditionSet {
public:
    int Match(HObject* record) override;
};

// Some member matches; an empty set does not.
class HDBOrSearchConditionSet : public HDBSearchConditionSet {
public:
    int Match(HObject* record) override;
};

// New empty sets the caller owns; HToolsException 2 when they cannot be made.
HDBAndSearchConditionSet* CreateAndSet();
HDBOrSearchConditionSet* CreateOrSet();
