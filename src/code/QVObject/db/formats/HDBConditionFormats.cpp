// Condition formats of a cell (see HDBConditionFormats.h).
#include "QVObject/db/formats/HDBConditionFormats.h"

#include <algorithm>
#include <new>
#include <string>

#include "QVObject/common/PropertyText.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/calc/DBCalcDates.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/search/DBDateSearch.h"
#include "QVObject/db/search/DBSearchCondition.h"
#include "QVObject/db/search/DBSearchConditionNumbers.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/values/DBValueGetterFactory.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

using Defs = HDBFieldDefs;
using Info = HDBRecordInfoGetter;

constexpr int kWrongClass = 502;
// Relations that lead to relations are followed no deeper, so a loop of
// relations cannot recurse without end.
constexpr int kRelationDepth = 8;

const char* TextOr(const HValue* value)
{
    const char* text = value ? value->GetText() : nullptr;
    return text ? text : "";
}

bool IsSet(const HValue* value)
{
    return value && !value->IsEmpty() && (value->GetTag() != HValue::kInteger || value->GetInt() != 0);
}

void SetFlag(HObject* object, const char* name, bool on)
{
    object->SetProperty(name, on ? 1 : 0);
}

} // namespace

HDBConditionFormat::HDBConditionFormat(HDatabase* store) : HTarget(store) {}

HDBConditionFormat::~HDBConditionFormat()
{
    m_condition.reset();
    for (HDBValueGetter* getter : m_getters)
        GetDBValueGetterFactory().Release(getter);
}

int32_t HDBConditionFormat::GetRecordInfoItem(const char* name)
{
    return GetDBRecordInfo().GetCode(name);
}

const char* HDBConditionFormat::GetName() { return TextOr(HTarget::GetProperty("Name")); }
const HValue* HDBConditionFormat::GetFID() { return HTarget::GetProperty("FID"); }
const HValue* HDBConditionFormat::GetValue() { return HTarget::GetProperty("Value"); }
bool HDBConditionFormat::GetLogin() { return IsSet(HTarget::GetProperty("Login")); }
int32_t HDBConditionFormat::GetOperator() { return GetSearchOperatorCode(TextOr(HTarget::GetProperty("Expr"))); }
const char* HDBConditionFormat::GetBgColor() { return TextOr(HTarget::GetProperty("BgColor")); }
const char* HDBConditionFormat::GetColor() { return TextOr(HTarget::GetProperty("Color")); }
int32_t HDBConditionFormat::GetSize() { return HTarget::GetProperty("Size")->GetInt(); }
bool HDBConditionFormat::GetBold() { return IsSet(HTarget::GetProperty("Bold")); }
bool HDBConditionFormat::GetItalic() { return IsSet(HTarget::GetProperty("Italic")); }
bool HDBConditionFormat::GetUnderline() { return IsSet(HTarget::GetProperty("Underline")); }
int32_t HDBConditionFormat::GetDaySpanValue() { return HTarget::GetProperty("DaySpanValue")->GetInt(); }
const char* HDBConditionFormat::GetDaySpanExpr() { return TextOr(HTarget::GetProperty("DaySpanExpr")); }
uint32_t HDBConditionFormat::GetDayValue() { return HTarget::GetProperty("DayValue")->GetDWord(); }

void HDBConditionFormat::SetName(const char* name)
{
    RequireDesignRightOf(this);
    SetProperty("Name", name ? name : "");
}

void HDBConditionFormat::SetFID(const char* name)
{
    RequireDesignRightOf(this);
    SetProperty("FID", name ? name : "");
}

void HDBConditionFormat::SetFID(uint32_t fid)
{
    RequireDesignRightOf(this);
    SetProperty("FID", static_cast<int>(fid));
}

void HDBConditionFormat::SetValue(const HValue& value)
{
    RequireDesignRightOf(this);
    if (value.GetTag() == HValue::kObject)
        RemoveProperty("Value");
    else if (value.GetTag() == HValue::kString && value.IsEmpty())
        SetProperty("Value", "");
    else
        SetProperty("Value", value);
}

void HDBConditionFormat::SetLogin(bool login)
{
    RequireDesignRightOf(this);
    SetFlag(this, "Login", login);
}

void HDBConditionFormat::SetExpr(const char* expr)
{
    RequireDesignRightOf(this);
    SetProperty("Expr", expr ? expr : "");
}

void HDBConditionFormat::SetBgColor(const char* color)
{
    RequireDesignRightOf(this);
    SetProperty("BgColor", color ? color : "");
}

void HDBConditionFormat::SetColor(const char* color)
{
    RequireDesignRightOf(this);
    SetProperty("Color", color ? color : "");
}

void HDBConditionFormat::SetSize(int32_t size)
{
    RequireDesignRightOf(this);
    SetProperty("Size", static_cast<int>(size));
}

void HDBConditionFormat::SetBold(bool on)
{
    RequireDesignRightOf(this);
    SetFlag(this, "Bold", on);
}

void HDBConditionFormat::SetItalic(bool on)
{
    RequireDesignRightOf(this);
    SetFlag(this, "Italic", on);
}

void HDBConditionFormat::SetUnderline(bool on)
{
    RequireDesignRightOf(this);
    SetFlag(this, "Underline", on);
}

void HDBConditionFormat::SetDaySpanValue(int32_t count)
{
    RequireDesignRightOf(this);
    SetProperty("DaySpanValue", static_cast<int>(count));
}

void HDBConditionFormat::SetDaySpanExpr(const char* unit)
{
    RequireDesignRightOf(this);
    SetProperty("DaySpanExpr", unit ? unit : "");
}

void HDBConditionFormat::SetDayValue(uint32_t day)
{
    RequireDesignRightOf(this);
    SetProperty("DayValue", day);
}

void HDBConditionFormat::CopyTo(HDBConditionFormat& other)
{
    other.SetName(GetName());
    const HValue* fid = GetFID();
    if (fid->GetTag() == HValue::kString)
        other.SetFID(fid->GetText());
    else
        other.SetFID(fid->GetDWord());
    other.SetValue(*GetValue());
    other.SetLogin(GetLogin());
    other.SetExpr(TextOr(HTarget::GetProperty("Expr")));
    other.SetBgColor(GetBgColor());
    other.SetColor(GetColor());
    other.SetSize(GetSize());
    other.SetBold(GetBold());
    other.SetItalic(GetItalic());
    other.SetUnderline(GetUnderline());
    other.SetDaySpanValue(GetDaySpanValue());
    other.SetDaySpanExpr(GetDaySpanExpr());
    other.SetDayValue(GetDayValue());
}

void HDBConditionFormat::SetFrom(HDBConditionFormatParameter& parameter)
{
    SetName(parameter.GetName());
    const HValue& fid = parameter.GetFID();
    if (fid.GetTag() == HValue::kString)
        SetFID(fid.GetText());
    else
        SetFID(fid.GetDWord());
    SetValue(parameter.GetValue());
    SetLogin(parameter.GetLogin());
    SetExpr(parameter.GetExpr());
    SetBgColor(parameter.GetBgColor());
    SetColor(parameter.GetColor());
    SetSize(parameter.GetSize());
    SetBold(parameter.GetBold());
    SetItalic(parameter.GetItalic());
    SetUnderline(parameter.GetUnderline());
    SetDaySpanValue(parameter.GetDaySpanValue());
    SetDaySpanExpr(parameter.GetDaySpanExpr());
    SetDayValue(parameter.GetDayValue());
}

bool HDBConditionFormat::Match(HObject* record)
{
    if (!m_condition)
        BuildCondition();
    return m_condition->Match(record) != 0;
}

void HDBConditionFormat::BuildCondition()
{
    HDBSearchCondition* built = nullptr;
    const HValue* fid = GetFID();
    if (fid->GetTag() == HValue::kString) {
        built = BuildRecordInfoCondition(GetRecordInfoItem(fid->GetText()));
    } else if (HDBField* field = FindField(GetDatabaseInnerOf(this), fid->GetDWord())) {
        // A cell's colour must tell nothing of a field the viewer may not read.
        if (field->IsReadable())
            built = BuildFieldCondition(field->GetType(), field, field);
    }
    try {
        m_condition.reset(built ? built : new HDBFalseSearchCondition);
    } catch (const std::bad_alloc&) {
        ThrowSearchConditionNotMade();
    }
}

template <class Getter>
Getter* HDBConditionFormat::Keep(Getter* getter)
{
    try {
        m_getters.push_back(getter);
    } catch (const std::bad_alloc&) {
        GetDBValueGetterFactory().Release(getter);
        ThrowSearchConditionNotMade();
    }
    return getter;
}

HDBValueGetter* HDBConditionFormat::FieldGetter(HDBField* field)
{
    return Keep(GetDBValueGetterFactory().CreateFieldGetter(field));
}

HDBSearchCondition* HDBConditionFormat::BuildLoginCondition(HDBValueGetter* getter)
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system && system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    if (!user)
        return nullptr;
    return CreateStringSearchCondition(PropertyText(user, "Name").c_str(), GetOperator(), getter, false);
}

// A date value compares the date, a date-and-time value the moment (without
// seconds unless the field keeps them), any other value names a date
// expression; an empty value was dealt with by the caller.
HDBSearchCondition* HDBConditionFormat::BuildDateCondition(HDBValueGetter* getter, bool seconds)
{
    const HValue* value = GetValue();
    const int32_t code = GetOperator();
    if (value->GetTag() == HValue::kDate)
        return CreateDateSearchCondition(*value->GetDate(), code, getter);
    if (value->GetTag() == HValue::kDateTime)
        return CreateDateTimeSearchCondition(*value->GetDateTime(), seconds, code, getter);
    const int32_t expr = HDBDateSearch::GetDateExprCode(value->GetString());
    if (expr == kExprDaySpan)
        return CreateDateDaySpanSearchCondition(GetDaySpanValue(), GetDateUnitCode(GetDaySpanExpr()), code, getter);
    if (expr == kExprDay || expr == kExprUnknown)
        return nullptr;
    return CreateDateExprSearchCondition(expr, code, getter, static_cast<int32_t>(GetDayValue()));
}

HDBSearchCondition* HDBConditionFormat::BuildRecordInfoCondition(int32_t item)
{
    const HValue* value = GetValue();
    const int32_t code = GetOperator();
    auto getter = [&] { return Keep(GetDBValueGetterFactory().CreateRecordInfoGetter(item)); };
    switch (item) {
    case Info::kNumber:
        if (value->IsEmpty())
            return nullptr;
        return CreateNumberSearchCondition(value->GetDouble(), code, getter(), false);
    case Info::kCreator:
    case Info::kModifier:
        if (GetLogin())
            return BuildLoginCondition(getter());
        if (value->IsEmpty())
            return CreateEmptySearchCondition(code, getter());
        return CreateStringSearchCondition(value->GetString(), code, getter(), false);
    case Info::kCreateTime:
    case Info::kModifyTime:
        if (value->IsEmpty())
            return nullptr;
        return BuildDateCondition(getter(), false);
    default:
        return nullptr;
    }
}

HDBSearchCondition* HDBConditionFormat::BuildFieldCondition(int32_t type, HDBField* getterField,
                                                            HDBField* parameterField)
{
    return BuildFieldConditionAt(type, getterField, parameterField, 0);
}

HDBSearchCondition* HDBConditionFormat::BuildFieldConditionAt(int32_t type, HDBField* getterField,
                                                              HDBField* parameterField, int depth)
{
    const HValue* value = GetValue();
    const int32_t code = GetOperator();
    HDBValueGetterFactory& getters = GetDBValueGetterFactory();
    const bool empty = value->IsEmpty();
    switch (type) {
    case Defs::kRelation: {
        auto* related = static_cast<HDBFieldValueGetter*>(FieldGetter(parameterField));
        HDBField* target = related->GetField();
        if (!target || depth >= kRelationDepth)
            return nullptr;
        return BuildFieldConditionAt(target->GetType(), getterField, target, depth + 1);
    }
    case Defs::kTimeCalc: {
        const int32_t result = GetTimeCalcResultTypeOf(parameterField);
        if (result < 0 || result == Defs::kTimeCalc)
            return nullptr;
        return BuildFieldConditionAt(result, getterField, parameterField, depth + 1);
    }
    case Defs::kNumber:
    case Defs::kCalc:
        if (empty)
            return CreateEmptySearchCondition(code, FieldGetter(getterField));
        return CreateNumberSearchCondition(value->GetDouble(), code, FieldGetter(getterField), false);
    case Defs::kURL:
        return CreateURLSearchCondition(value->GetString(), code, Keep(getters.CreateURLGetter(getterField)), false);
    case Defs::kBoolean:
        return CreateBooleanSearchCondition(code, FieldGetter(getterField));
    case Defs::kUser:
        if (GetLogin())
            return BuildLoginCondition(FieldGetter(getterField));
        break;
    case Defs::kDate:
        if (empty)
            return CreateEmptySearchCondition(code, FieldGetter(getterField));
        return BuildDateCondition(FieldGetter(getterField), false);
    case Defs::kTime:
        if (empty)
            return CreateEmptySearchCondition(code, FieldGetter(getterField));
        if (value->GetTag() != HValue::kTime)
            return nullptr;
        return CreateTimeSearchCondition(*value->GetTime(), IsSet(parameterField->GetProperty("Second")), code,
                                         FieldGetter(getterField));
    case Defs::kDateTime:
        if (empty)
            return CreateEmptySearchCondition(code, FieldGetter(getterField));
        return BuildDateCondition(FieldGetter(getterField), IsSet(parameterField->GetProperty("Second")));
    case Defs::kNumbering:
        if (empty)
            return CreateEmptySearchCondition(code, FieldGetter(getterField));
        return CreateNumberingSearchCondition(value->GetInt(), code, Keep(getters.CreateNumberingGetter(getterField)));
    case Defs::kTimeSpan: {
        if (empty)
            return CreateEmptySearchCondition(code, FieldGetter(getterField));
        const HTimeSpanUnits units = GetTimeSpanUnits(*parameterField);
        if (!units.day && !units.hour && !units.minute && !units.second)
            return nullptr;
        return CreateTimeSpanSearchCondition(RoundTimeSpan(value->GetInt(), units, false), code,
                                             FieldGetter(getterField), units.day, units.hour, units.minute,
                                             units.second, false);
    }
    case Defs::kAppAddress:
    case Defs::kAppFile:
        return CreateApplicationSearchCondition(value->GetString(), code,
                                                Keep(getters.CreateApplicationGetter(getterField)), false);
    case Defs::kCountButton:
        return CreateCountButtonSearchCondition(value->GetDouble(), code, FieldGetter(getterField), false);
    case Defs::kCurTimeCalc:
        return BuildCurTimeCalcCondition(getterField, parameterField);
    case Defs::kCheckBoxList:
        return CreateCheckBoxListSearchCondition(value->GetString(), code, FieldGetter(getterField), false);
    default:
        if (type < 0 || type >= Defs::kTypeCount)
            return nullptr;
        break;
    }
    if (empty)
        return CreateEmptySearchCondition(code, FieldGetter(getterField));
    return CreateStringSearchCondition(value->GetString(), code, FieldGetter(getterField), false);
}

// A time-span result compares rounded seconds; a year-month-day result
// compares (years × 100 + months) × 100, the months only when the field
// shows them and the days never; anything else tests for emptiness.
HDBSearchCondition* HDBConditionFormat::BuildCurTimeCalcCondition(HDBField* getterField, HDBField* parameterField)
{
    const HValue* value = GetValue();
    const int32_t code = GetOperator();
    const int32_t result = GetTimeCalcResultTypeOf(parameterField);
    if (!value->IsEmpty()) {
        if (result == kTimeSpanKind && value->GetTag() != HValue::kString) {
            const HTimeSpanUnits units = GetTimeSpanUnits(*parameterField);
            if (units.day || units.hour || units.minute || units.second)
                return CreateNumberSearchCondition(RoundTimeSpan(value->GetInt(), units, false), code,
                                                   FieldGetter(getterField), false);
        }
        if (result == kDateSpanKind && value->GetTag() == HValue::kString) {
            std::string triple = value->GetText();
            const auto commas = std::count(triple.begin(), triple.end(), ',');
            if (commas > 0) {
                if (commas == 1)
                    triple += ",";
                int64_t numbers[3] = {};
                ParseNumberTriple(triple.c_str(), numbers);
                const double months = IsSet(parameterField->GetProperty("UnitMonth")) ? double(numbers[1]) : 0.0;
                return CreateNumberSearchCondition((double(numbers[0]) * 100 + months) * 100, code,
                                                   FieldGetter(getterField), false);
            }
        }
    }
    return CreateEmptySearchCondition(code, FieldGetter(getterField));
}

HDBConditionFormat* HDBConditionFormats::GetConditionFormat(uint32_t id)
{
    HObject* member = id != 0 ? GetByID(id) : nullptr;
    auto* stored = InterfaceOf<HPersist>(member);
    if (!stored || StrICmp(stored->ClassName(), HDBConditionFormat::kClassName) != 0)
        return nullptr;
    return dynamic_cast<HDBConditionFormat*>(member);
}

HDBConditionFormat* HDBConditionFormats::NewConditionFormat()
{
    RequireDesignRightOf(this);
    auto* format = dynamic_cast<HDBConditionFormat*>(CreateObjectByClassName(HDBConditionFormat::kClassName, this));
    if (!format || !AddTail(format))
        HTHROW(HServerException, kWrongClass);
    return format;
}

void HDBConditionFormats::CopyTo(HDBConditionFormats& other)
{
    if (&other == this)
        return;
    RequireDesignRightOf(&other);
    other.RemoveAll();
    AppendCopiesTo(other);
}

// A member of another class (as older lists may hold) is copied property
// by property under its own class.
void HDBConditionFormats::AppendCopiesTo(HDBConditionFormats& other)
{
    if (&other == this)
        return;
    RequireDesignRightOf(&other);
    EveryCollectionMember(this, [&](HObject* member) {
        if (auto* format = dynamic_cast<HDBConditionFormat*>(member)) {
            format->CopyTo(*other.NewConditionFormat());
            return;
        }
        auto* source = dynamic_cast<HTarget*>(member);
        if (!source)
            return;
        auto* copy = dynamic_cast<HTarget*>(CreateObjectByClassName(source->ClassName(), &other));
        if (!copy || !other.AddTail(copy))
            HTHROW(HServerException, kWrongClass);
        const HPropertyMap& properties = source->GetProperties();
        for (auto position = properties.GetStartPosition(); position; position = position->pNext)
            copy->SetProperty(position->key.GetText(), position->value);
    });
}
