// Condition formats of a cell: HDBConditionFormat, one comparison ("FID" a
// field id or a record-information name, "Expr", "Value", "Login" and the
// date-expression settings) with the look to apply when a record meets it,
// and HDBConditionFormats, the "Conditions" list under a format entry of a
// view or form view, whose members are matched in order (the first match
// gives the look). A format builds its search condition once, on its first
// Match, and keeps it while it stays loaded; what cannot be compared builds
// a condition that never matches.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HDBField;
class HDBSearchCondition;
class HDBValueGetter;

// The answers of the condition-format edit form, in the order the setters
// take them.
class HDBConditionFormatParameter {
public:
    virtual ~HDBConditionFormatParameter() = default;
    virtual const char* GetName() = 0;
    // A text names a record-information item, a number a field.
    virtual const HValue& GetFID() = 0;
    virtual const HValue& GetValue() = 0;
    virtual bool GetLogin() = 0;
    virtual const char* GetExpr() = 0;
    virtual const char* GetBgColor() = 0;
    virtual const char* GetColor() = 0;
    virtual int32_t GetSize() = 0;
    virtual bool GetBold() = 0;
    virtual bool GetItalic() = 0;
    virtual bool GetUnderline() = 0;
    virtual int32_t GetDaySpanValue() = 0;
    virtual const char* GetDaySpanExpr() = 0;
    virtual uint32_t GetDayValue() = 0;
};

class HDBConditionFormat : public HTarget {
public:
    static constexpr const char* kClassName = "DBConditionFormat";
    explicit HDBConditionFormat(HDatabase* store);
    ~HDBConditionFormat() override;
    const char* ClassName() const override { return kClassName; }

    // The record-information item of a name ("RNumber" 1, "CTime" 2,
    // "Creater" and "Creator" 3, "MTime" 4, "Modifier" 5, "LRCTime" 6; ASCII
    // case ignored); 0 for any other.
    static int32_t GetRecordInfoItem(const char* name);

    virtual const char* GetName();
    virtual const HValue* GetFID();
    virtual const HValue* GetValue();
    virtual bool GetLogin();
    // The search operator code of "Expr".
    virtual int32_t GetOperator();
    virtual const char* GetBgColor();
    virtual const char* GetColor();
    virtual int32_t GetSize();
    virtual bool GetBold();
    virtual bool GetItalic();
    virtual bool GetUnderline();
    virtual int32_t GetDaySpanValue();
    virtual const char* GetDaySpanExpr();
    virtual uint32_t GetDayValue();

    virtual void SetName(const char* name);
    virtual void SetFID(const char* name);
    virtual void SetFID(uint32_t fid);
    virtual void SetValue(const HValue& value);
    virtual void SetLogin(bool login);
    virtual void SetExpr(const char* expr);
    virtual void SetBgColor(const char* color);
    virtual void SetColor(const char* color);
    virtual void SetSize(int32_t size);
    virtual void SetBold(bool on);
    virtual void SetItalic(bool on);
    virtual void SetUnderline(bool on);
    virtual void SetDaySpanValue(int32_t count);
    virtual void SetDaySpanExpr(const char* unit);
    virtual void SetDayValue(uint32_t day);

    // The fourteen settings into the other, through its setters.
    virtual void CopyTo(HDBConditionFormat& other);
    virtual void SetFrom(HDBConditionFormatParameter& parameter);

    // Whether the record meets the comparison; builds it on the first call.
    virtual bool Match(HObject* record);
    virtual void BuildCondition();
    // Null when the item cannot be compared so.
    virtual HDBSearchCondition* BuildRecordInfoCondition(int32_t item);
    // getterField is read, parameterField shapes the comparison (seconds,
    // time-span units); they differ below a relation field.
    virtual HDBSearchCondition* BuildFieldCondition(int32_t type, HDBField* getterField, HDBField* parameterField);

private:
    HDBSearchCondition* BuildFieldConditionAt(int32_t type, HDBField* getterField, HDBField* parameterField,
                                              int depth);
    HDBSearchCondition* BuildDateCondition(HDBValueGetter* getter, bool seconds);
    HDBSearchCondition* BuildLoginCondition(HDBValueGetter* getter);
    HDBSearchCondition* BuildCurTimeCalcCondition(HDBField* getterField, HDBField* parameterField);
    // Getters borrowed from the process-wide factory, given back with the
    // object.
    template <class Getter>
    Getter* Keep(Getter* getter);
    HDBValueGetter* FieldGetter(HDBField* field);

    std::unique_ptr<HDBSearchCondition> m_condition;
    std::vector<HDBValueGetter*> m_getters;
};

class HDBConditionFormats : public HContainerList {
public:
    static constexpr const char* kClassName = "DBConditionFormats";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }

    // The member of that id when it is a condition format, else null.
    HDBConditionFormat* GetConditionFormat(uint32_t id);
    HDBConditionFormat* NewConditionFormat();
    // Empties the other list, then appends a copy of each member in order.
    void CopyTo(HDBConditionFormats& other);
    // Appends a copy of each member to the other list, in order.
    void AppendCopiesTo(HDBConditionFormats& other);
};
