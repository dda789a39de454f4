// HBTreeSearch<T>: the page view of a B-tree map (HBTreeCollection) that
// also searches by the conditions of a search-expression object. The map is
// given once as "Content"; "SearchExpr" names the expression, whose
// conditions decide a hit instead of the free text (all of them with
// "SearchAND", else any). Process-wide searches are brought back to their
// first state with Reset before each use.
#pragma once

#include <cstdint>

#include "QVObject/common/HDetailedSearch.h"
#include "objects/model/HArgs.h"
#include "objects/btree/HBTreeCollection.h"
#include "objects/model/SharedValues.h"

template <class T>
class HBTreeSearch : public HBTreeCollection<T>, public HDetailedJudgeLogic {
public:
    using Base = HBTreeCollection<T>;
    using Base::Base;

    // "Content": the map, only when none is set yet. "SearchExpr": the
    // expression (not owned); its conditions are read again and the page
    // is emptied.
    int SetObject(const char* name, HObject* object) override
    {
        if (IsPropertyName(name, "Content")) {
            if (!this->GetMap())
                this->SetMap(dynamic_cast<typename Base::Map*>(object));
            return 1;
        }
        if (!IsPropertyName(name, "SearchExpr"))
            return Base::SetObject(name, object);
        Base::SetObject(name, object);
        m_expression = object;
        m_items.Load(object);
        this->DropPage();
        return 1;
    }
    int RemoveObject(const char* name) override
    {
        if (IsPropertyName(name, "SearchExpr")) {
            m_expression = nullptr;
            m_items.Clear();
            this->DropPage();
        }
        return Base::RemoveObject(name);
    }
    using HObject::SetProperty;
    // As every page view, and every known name empties the page; the
    // search text is parsed at once.
    int SetProperty(const char* name, const HValue& value) override
    {
        if (!Base::SetProperty(name, value))
            return 0;
        if (IsPropertyName(name, "SearchText"))
            this->ParseSearchText();
        this->DropPage();
        return 1;
    }
    // "HitTest" (object): the true value when the object matches.
    const HValue* Call(const char* method, HArgs& args) override
    {
        if (!IsPropertyName(method, "HitTest") || args.GetCount() < 1)
            return &HValue::GetNullValue();
        const HValue* argument = args.GetAt(0);
        HObject* object = argument->GetTag() == HValue::kObject ? argument->GetObject() : nullptr;
        return object && HitTest(object) ? &GetTrueValue() : &HValue::GetNullValue();
    }

    // Conditions read fields as the words do.
    const HValue* GetItemValue(HObject* object, uint32_t itemID) override
    {
        return HSearch::GetItemValue(object, itemID);
    }
    const HValue* GetPropertyValue(HObject* object, const char* name) override
    {
        return HSearch::GetPropertyValue(object, name);
    }

    // Without an expression the free text; with one its conditions.
    int HitTest(HObject* object) override
    {
        if (!m_expression)
            return HSearch::HitTest(object);
        if (!m_items.IsLoaded())
            m_items.Load(m_expression);
        return JudgeConditions(object, m_items.GetConditions(), this->GetAllTerms() != 0);
    }
    // With an expression: when it holds conditions.
    bool CanSearch() override
    {
        if (!m_expression)
            return this->HasSearchFields();
        if (!m_items.IsLoaded())
            m_items.Load(m_expression);
        return !m_items.GetConditions().empty();
    }

    // The first state: no map, text, expression, conditions, page or
    // paging values, page size 0 and any term enough.
    void Reset()
    {
        this->RemoveAll();
        RemoveObject("SearchExpr");
        Base::SetProperty("Rows", HValue().SetInt(0));
        Base::SetProperty("SearchAND", HValue().SetInt(0));
        this->SetMap(nullptr);
    }

protected:
    bool HasExpression() const { return m_expression != nullptr; }

private:
    HObject* m_expression = nullptr;
    HDetailedSearchConditionItems m_items;
};
