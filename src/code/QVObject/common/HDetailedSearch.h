// The detailed search: the condition list of a search-expression object
// ("Conditions" entries of "IID", "Expr" and "Text") read into
// HSearchConditions, and the judging of an object against that list. A
// search that knows more about its objects overrides how a field is read
// and how one condition is judged.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/common/HSearchCondition.h"

class HObject;
class HValue;

class HDetailedSearchConditionItems {
public:
    // Reads the expression's conditions anew, in order, skipping those
    // with "Expr" 0. A text "IID" names a field; an integer one an item,
    // kept only when acceptItem (null: any non-zero id) accepts it. A
    // "Text" of the numeric operators 7-10 is taken as a number, one of
    // the operators 5 and 6 as a date when it reads as one.
    void Load(HObject* expression, bool (*acceptItem)(uint32_t itemID) = nullptr);
    void Clear();
    bool IsLoaded() const { return m_loaded; }
    const std::vector<HSearchCondition>& GetConditions() const { return m_conditions; }

private:
    std::vector<HSearchCondition> m_conditions;
    bool m_loaded = false;
};

class HDetailedJudgeLogic {
public:
    // The value a condition tests: the record's item value for an item
    // condition, else the object's property of the condition's name.
    virtual const HValue* ReadConditionField(HObject* object, const HSearchCondition& condition);
    // The condition holds for the object.
    virtual bool JudgeCondition(HObject* object, const HSearchCondition& condition);
    // No conditions: false. Else judged in order, all holding (all set) or
    // any; the first deciding condition ends the test.
    bool JudgeConditions(HObject* object, const std::vector<HSearchCondition>& conditions, bool all);

protected:
    ~HDetailedJudgeLogic() = default;
};
