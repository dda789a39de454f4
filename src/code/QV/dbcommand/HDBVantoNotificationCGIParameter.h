// HDBVantoNotificationCGIParameter: the notification edit form read from
// the request's parameters and the page's date and time parts. A value it
// computes (a number, a date-time, a time span) is kept in the reader and
// stays valid until the next computing call or the reader's end, so a
// reader lives on the stack for one command call.
#pragma once

#include <cstdint>

#include "QVObject/db/notify/HDBNotificationCGIParameter.h"
#include "TXTools/values/HValue.h"

class HDBVantoNotificationCGIParameter : public HDBNotificationCGIParameter {
public:
    // With skipValue (a draft being edited) GetValue reads nothing.
    explicit HDBVantoNotificationCGIParameter(bool skipValue = false) : m_skipValue(skipValue) {}
    virtual ~HDBVantoNotificationCGIParameter() = default;

    const char* GetName() override;
    int32_t GetType() override;
    uint32_t GetFID() override;
    const char* GetFIDText() override;
    // The field "FID" of the database "DID" read by its type.
    const HValue* GetValue() override;
    const char* GetExpr() override;
    int32_t GetCreator() override;
    int32_t GetWorker() override;
    HVectorIterator* GetInternalUIDs() override;
    HVectorIterator* GetMentionUIDs() override;
    HVectorIterator* GetUIDs() override;
    HVectorIterator* GetAddresses() override;
    const char* GetSubject() override;
    const char* GetFooter() override;
    HVectorIterator* GetListedFields() override;
    int32_t GetEvent() override;
    int32_t GetURL() override;
    int32_t GetRecord() override;
    int32_t GetRecordComment() override;
    int32_t GetCheckedDaySpanValue() override;
    int32_t GetDaySpanValue() override;
    const char* GetDaySpanExpr() override;
    uint32_t GetDayValue() override;
    const char* GetInternalSubject() override;
    const char* GetInternalData() override;
    // Number, Calc and CountButton as numbers, the date and time kinds by
    // their parts, a TimeCalc by its result kind, any other the "Value" as
    // sent.
    const HValue* GetTypedValue(int32_t type, HDBField* field) override;
    // HQVException 13898 for a text that is no number of the field's
    // decimals.
    const HValue* GetNumberValue(HDBField* field) override;
    // A "DateExpr" wins; all parts empty is the empty value; parts not of
    // digits or no valid date: HServerException 10401.
    const HValue* GetDateValue() override;
    // All parts empty is the empty value; HServerException 10404 otherwise
    // unless a valid time of digit parts (the second may be empty).
    const HValue* GetTimeValue() override;
    // As the date and the time together; HServerException 10415.
    const HValue* GetDateTimeValue() override;
    // "ValueDay" .. "ValueSecond" as seconds; HQVException 13911 for a part
    // that is not digits.
    const HValue* GetTimeSpanValue() override;

private:
    bool m_skipValue;
    HValue m_value;
};
