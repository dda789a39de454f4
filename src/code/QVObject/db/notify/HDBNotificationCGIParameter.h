// HDBNotificationCGIParameter: how the edit form of a notification
// condition or reminder setting reaches the condition and the mail preview,
// without these knowing where the values come from. One operation per
// setting; settings the form may send several times come as iterators.
// ReadNotificationParameters turns a reader into the settings a condition
// takes, asking only what the condition's kind uses (the day-span checks
// throw, so a reminder is never refused for an event condition's span).
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/db/notify/HDBNotificationConditions.h"

class HDBField;
class HValue;
class HVectorIterator;

class HDBNotificationCGIParameter {
public:
    virtual const char* GetName() = 0;
    // 0 to 12; any other kind reads as 1.
    virtual int32_t GetType() = 0;
    virtual uint32_t GetFID() = 0;
    // A field id, or "CTime" or "MTime".
    virtual const char* GetFIDText() = 0;
    // The comparison value typed for the field; null for none.
    virtual const HValue* GetValue() = 0;
    virtual const char* GetExpr() = 0;
    virtual int32_t GetCreator() = 0;
    virtual int32_t GetWorker() = 0;
    // Never null; the iterators live until the process ends.
    virtual HVectorIterator* GetInternalUIDs() = 0;
    virtual HVectorIterator* GetMentionUIDs() = 0;
    virtual HVectorIterator* GetUIDs() = 0;
    virtual HVectorIterator* GetAddresses() = 0;
    virtual const char* GetSubject() = 0;
    virtual const char* GetFooter() = 0;
    virtual HVectorIterator* GetListedFields() = 0;
    virtual int32_t GetEvent() = 0;
    virtual int32_t GetURL() = 0;
    virtual int32_t GetRecord() = 0;
    virtual int32_t GetRecordComment() = 0;
    // The day count of an event condition: 1 unless the date expression is
    // "DaySpan"; HQVException 13912 or 13913 for a count out of range.
    virtual int32_t GetCheckedDaySpanValue() = 0;
    // The reminder's day count, 0 to 1000 (HQVException 13912, 13914).
    virtual int32_t GetDaySpanValue() = 0;
    virtual const char* GetDaySpanExpr() = 0;
    virtual uint32_t GetDayValue() = 0;
    virtual const char* GetInternalSubject() = 0;
    virtual const char* GetInternalData() = 0;
    // The form's value read for a field of that type; null for none.
    virtual const HValue* GetTypedValue(int32_t type, HDBField* field) = 0;
    virtual const HValue* GetNumberValue(HDBField* field) = 0;
    virtual const HValue* GetDateValue() = 0;
    virtual const HValue* GetTimeValue() = 0;
    virtual const HValue* GetDateTimeValue() = 0;
    virtual const HValue* GetTimeSpanValue() = 0;

protected:
    ~HDBNotificationCGIParameter() = default;
};

// The reader's settings as a condition takes them (SetFromParameters).
HDBNotificationParameters ReadNotificationParameters(HDBNotificationCGIParameter& reader);
