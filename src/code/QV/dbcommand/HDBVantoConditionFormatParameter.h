// HDBVantoConditionFormatParameter: the condition-format edit form read from
// the request. The comparison value is read by the type of the chosen field
// (numbers with the field's decimals, dates and times from their part
// fields, spans from their unit fields), so a stored condition format always
// holds a value its comparison can use; bad parts fail the request with the
// code of their kind. The commands build one on the stack for one call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "QVObject/db/formats/HDBConditionFormats.h"
#include "TXTools/values/HValue.h"

class HDBField;
class HObject;

class HDBVantoConditionFormatParameter : public HDBConditionFormatParameter {
public:
    HDBVantoConditionFormatParameter() = default;
    ~HDBVantoConditionFormatParameter() override;

    // The list whose other members may not have the name, and the id of the
    // member being edited (0 for a new one, so every name counts).
    void Bind(HObject* list, uint32_t id);

    // "Name", read once: HServerException 10204 when not UTF-8, the bare
    // code 13752 when another member of the bound list has it.
    const char* GetName() override;
    const HValue& GetFID() override;
    const HValue& GetValue() override;
    bool GetLogin() override;
    const char* GetExpr() override;
    const char* GetBgColor() override;
    const char* GetColor() override;
    int32_t GetSize() override;
    bool GetBold() override;
    bool GetItalic() override;
    bool GetUnderline() override;
    // 1 unless "Value" is "DaySpan"; then "DaySpanValue", an integer of at
    // least 1 (HQVException 13912) whose span stays in the years 1 to 32766
    // (HQVException 13913).
    int32_t GetDaySpanValue() override;
    const char* GetDaySpanExpr() override;
    uint32_t GetDayValue() override;

    // "Value" as a real with the field's decimals (0 without one); an empty
    // "Value" as it is; HQVException 13754 when it is no number.
    virtual const HValue& GetNumberValue(HDBField* field);
    // "Value" as given unless it is "Day": then the date of DateCond.Year,
    // .Month, .Day (all empty: the empty value; HServerException 10401 for
    // parts that are not digits or no date).
    virtual const HValue& GetDateValue();
    // Value.Hour, .Minute, .Second (all empty: the empty value;
    // HServerException 10404 for parts that are not digits or no time).
    virtual const HValue& GetTimeValue();
    // As GetDateValue with TimeCond.Hour, .Minute, .Second as well
    // (HServerException 10415).
    virtual const HValue& GetDateTimeValue();
    // "ValueDay", "ValueHour", "ValueMinute", "ValueSecond" as seconds (all
    // empty: the empty value; HQVException 13911 for a part that is not
    // digits or a sum beyond 32 bits).
    virtual const HValue& GetTimeSpanValue();
    // "ValueYear", "ValueMonth" as the text years,months,0 with the months
    // below 12 (HQVException 13911 as above).
    virtual const HValue& GetYearMonthValue();

private:
    const HValue& ValueOfType(int32_t type, HDBField* field);
    const char* Text(const char* name, std::string& out);

    HObject* m_list = nullptr;
    uint32_t m_id = 0;
    HValue m_value;
    HValue m_fid;
    std::optional<std::string> m_name;
    std::string m_expr, m_bgColor, m_color, m_daySpanExpr;
};

// The edits of a "Conditions" list from the request's form, shared by the
// view and form-view commands. A missing member is HServerException 501;
// each but the copy stamps the database's "MTime".
uint32_t AddConditionFormatFromRequest(HDBConditionFormats* list);
void ModifyConditionFormatFromRequest(HDBConditionFormats* list, uint32_t id);
void DeleteConditionFormat(HDBConditionFormats* list, uint32_t id);
// The copy is named after the source with " - n".
uint32_t CopyConditionFormat(HDBConditionFormats* list, uint32_t id);

// The ways to the "Conditions" of a view's or form view's entries, by
// database, owner and field id or information kind.
struct HDBConditionLookups {
    HDBConditionFormats* (*field)(uint32_t did, uint32_t ownerID, uint32_t fid);
    HDBConditionFormats* (*info)(uint32_t did, uint32_t ownerID, uint32_t kind);
};
// The list of the request's "DID", owner parameter and "FID" (a field id,
// or a record-information name); HServerException 501 when there is none.
HDBConditionFormats* FindRequestConditions(const char* ownerParameter, const HDBConditionLookups& lookups);
