// The detailed search: objects selected by a list of conditions (a property
// by name or a record item by id, one of the twelve operators, a value)
// joined with AND or OR. HDetailedSearchCondition is one condition as the
// pages and the stored queries hold it ("IID", "Text", "Expr"); the judge
// works on its HSearchCondition form. The conditions come from a query
// object's "Conditions", from the numbered arguments of a search form or
// one by one from code. A search that knows more about its objects
// overrides how a field is read and how one condition is judged.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/common/HSearchCondition.h"
#include "objects/model/HObject.h"
#include "objects/model/HSearch.h"

class HArgs;
class HCollection;
class HIterator;
class HMap;
class HProperties;
class HValue;
class HVector;

class HDetailedSearchCondition : public HObject {
public:
    // Takes the operator (1-12) and item, and converts the text as the
    // operator compares it: 1, 2 a text; 7-10 a number; 3-6 a time stamp or
    // else a date for an item whose name holds "Time", a date for one whose
    // name holds "Date" (ASCII case ignored), a text otherwise; 11, 12 as
    // given. False, and nothing changed or a half-set condition, when the
    // operator is out of range or the text does not convert.
    bool Set(const HValue& item, const HValue& text, int32_t op);
    // Takes "IID", "Text" and "Expr" of a stored condition as they are;
    // false, nothing changed, for an "Expr" below 0 or above 12 (0 is
    // taken and never matches).
    bool LoadFrom(HObject* stored);
    // Writes "IID", "Text" (converted again; empty when that fails) and
    // "Expr".
    void SaveTo(HObject* stored) const;
    // The form the judge works on.
    HSearchCondition ToJudged() const;

    const HValue& GetIID() const { return m_iid; }
    const HValue& GetText() const { return m_text; }
    int32_t GetExpr() const { return m_expr; }

    // "IID", "Text", "Expr" (an integer in a shared value).
    const HValue* GetProperty(const char* name) override;
    using HObject::SetProperty;
    // "IID" and "Text" as given, "Expr" as an integer; no conversion.
    int SetProperty(const char* name, const HValue& value) override;
    // "Set"(item, text, operator), "Load"(object), "Save"(object): the true
    // value when done, else the null value.
    const HValue* Call(const char* method, HArgs& args) override;

private:
    HValue m_iid;
    HValue m_text;
    int32_t m_expr = 0;
};

class HDetailedSearchConditionItems {
public:
    // Reads the expression's conditions anew, in order, skipping those
    // with "Expr" 0. A text "IID" names a field; an integer one an item,
    // kept only when acceptItem (null: any non-zero id) accepts it. A
    // "Text" of the numeric operators 7-10 is taken as a number, one of
    // the operators 5 and 6 as a date when it reads as one.
    void Load(HObject* expression, bool (*acceptItem)(uint32_t itemID) = nullptr);
    // Reads the query's conditions anew as HDetailedSearchCondition::LoadFrom
    // takes them: values as stored, "Expr" 0 kept.
    void LoadAsStored(HObject* query);
    void Add(const HSearchCondition& condition) { m_conditions.push_back(condition); }
    void Clear();
    bool IsLoaded() const { return m_loaded; }
    const std::vector<HSearchCondition>& GetConditions() const { return m_conditions; }

private:
    std::vector<HSearchCondition> m_conditions;
    bool m_loaded = false;
};

class HDetailedJudgeLogic {
public:
    // The values a condition tests: the record's item value and the
    // object's property. A host search answers its own field rules here.
    virtual const HValue* GetItemValue(HObject* object, uint32_t itemID);
    virtual const HValue* GetPropertyValue(HObject* object, const char* name);
    // Multi-valued values. Without a container (or an empty vector): true
    // for "contains" an empty text and "does not contain" a non-empty one.
    // With one and an empty condition text: true for "does not contain"
    // only. Else "contains" holds for one element, every other operator for
    // all of them.
    virtual bool JudgeMap(HMap* map, const HSearchCondition& condition);
    virtual bool JudgeVector(HVector* vector, const HSearchCondition& condition);
    virtual bool JudgeCollection(HCollection* collection, const HSearchCondition& condition);
    // An item condition judges the record's non-empty item value; a
    // property condition the property's value, or when that is empty the
    // object's own vector when it is one, else the empty value. No item and
    // no name: false.
    virtual bool JudgeCondition(HObject* object, const HSearchCondition& condition);
    virtual bool JudgeValue(const HValue& value, const HSearchCondition& condition) { return condition.Judge(value); }
    // The object itself as the multi-valued value: a collection or a map;
    // false for anything else and for a condition without item or name.
    bool JudgeWhole(HObject* object, const HSearchCondition& condition);
    // No conditions: false. Else judged in order, all holding (all set) or
    // any; the first deciding condition ends the test.
    bool JudgeConditions(HObject* object, const std::vector<HSearchCondition>& conditions, bool all);

protected:
    ~HDetailedJudgeLogic() = default;

private:
    // The walk's objects (none without a walk) as a multi-valued value.
    bool JudgeObjects(HIterator* it, const HSearchCondition& condition);
};

class HDetailedSearch : public HSearch, public HDetailedJudgeLogic {
public:
    // The text rule; then, with a query whose conditions are not loaded
    // yet, loads them.
    void ParseSearchText() override;
    // With conditions to judge (a query, or conditions given directly):
    // false without any, else all (AND flag set) or any must hold. Without
    // them: the search text.
    int HitTest(HObject* object) override;
    const HValue* GetItemValue(HObject* object, uint32_t itemID) override
    {
        return HSearch::GetItemValue(object, itemID);
    }
    const HValue* GetPropertyValue(HObject* object, const char* name) override
    {
        return HSearch::GetPropertyValue(object, name);
    }

    // Loads the query's conditions (null: keeps them); true.
    virtual bool LoadQuery(HObject* query);
    // Appends a condition (HDetailedSearchCondition::Set); when it fails,
    // every condition goes and the answer is false.
    virtual bool AddCondition(const HValue& item, const HValue& text, int32_t op);
    // A search form's arguments: AND unless "OR" is non-zero, then the
    // conditions "IID<i>", "Text<i>", "Expr<i>" for i below count. The
    // first that fails leaves no condition and answers false.
    virtual bool SetFromArgs(int32_t count, const HProperties& args);
    int32_t GetConditionCount() const { return static_cast<int32_t>(m_conditions.GetConditions().size()); }
    // Drops the conditions and loads the query's (none for null).
    virtual void SetQuery(HObject* query);
    HObject* GetQuery() const { return m_query; }
    int32_t GetAndFlag() const { return m_and; }
    void SetAndFlag(int32_t all) { m_and = all; }
    // Forgets the query and every condition; the AND flag stays.
    void ClearConditions();
    // A query is set, or conditions were given directly.
    bool SearchesByConditions() const { return m_query || !m_conditions.GetConditions().empty(); }

protected:
    ~HDetailedSearch() = default;

private:
    HDetailedSearchConditionItems m_conditions;
    int32_t m_and = 1;
    HObject* m_query = nullptr;
};
