// The value replacers of the replace form: the old and the new value read
// from the submitted parameters ("OldStr", "NewStr"; the time-span parts
// "DayOldStr" ... "SecondNewStr") or, for the typed date and time inputs,
// the page values "DateOldStr", "TimeOldStr", "DateTimeOldStr" and their
// "NewStr" kin. Each value is read once, when a replacement first needs it;
// a missing old value is HQVException 13930, a bad number 13931, a bad
// date or time 13932 and a bad time span 13933. The parameters outlive the
// replacer.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "QVObject/db/records/DBValueReplacer.h"

class HProperties;

// The readers of the form's values; each throws as above.
namespace HDBReplaceForm {

std::string OldText(const HProperties& parameters);
std::string NewText(const HProperties& parameters);
// The integers of "OldStr" and "NewStr", 0 when empty or not an integer.
int32_t OldFlag(const HProperties& parameters);
int32_t NewFlag(const HProperties& parameters);
// With 10 decimals.
double OldNumber(const HProperties& parameters);
double NewNumber(const HProperties& parameters);
// "OldStr" and "NewStr" as date, time, date-time (the time optional) and
// time-span texts.
HDate OldDateText(const HProperties& parameters);
HDate NewDateText(const HProperties& parameters);
HTime OldTimeText(const HProperties& parameters);
HTime NewTimeText(const HProperties& parameters);
HDateTime OldDateTimeText(const HProperties& parameters);
HDateTime NewDateTimeText(const HProperties& parameters);
int32_t OldSpanText(const HProperties& parameters);
int32_t NewSpanText(const HProperties& parameters);
// The page values; a text value is read as the type's text.
HDate OldDate(const HProperties& parameters);
HDate NewDate(const HProperties& parameters);
HTime OldTime(const HProperties& parameters);
HTime NewTime(const HProperties& parameters);
HDateTime OldDateTime(const HProperties& parameters);
HDateTime NewDateTime(const HProperties& parameters);
// days*86400 + hours*3600 + minutes*60 + seconds of the four parts, each
// empty or ASCII digits; the new value of four empty parts is 0.
int32_t OldSpanParts(const HProperties& parameters);
int32_t NewSpanParts(const HProperties& parameters);

// Whether "OldStr" (or "NewStr") passes the type's text reading, without
// throwing: what decides if an all-fields replace treats a field.
bool IsNumberText(const HProperties& parameters, const char* name);
bool IsDateText(const HProperties& parameters, const char* name);
bool IsTimeText(const HProperties& parameters, const char* name);
bool IsDateTimeText(const HProperties& parameters, const char* name);
bool IsSpanText(const HProperties& parameters, const char* name);
// The sum of the four parts ("Day<suffix>" ...) as integers, for the texts
// of the log; 0 for a part that is not an integer.
int32_t SpanPartsSum(const HProperties& parameters, const char* suffix);

} // namespace HDBReplaceForm

// A value replacer whose old and new values the readers give.
template <class Base, auto ReadOld, auto ReadNew>
class HDBVantoValueReplacer : public Base {
public:
    using Value = decltype(ReadOld(std::declval<const HProperties&>()));

    HDBVantoValueReplacer(HDBField* field, const HProperties& parameters) : Base(field), m_parameters(parameters) {}
    Value GetOldValue() override
    {
        if (!m_old)
            m_old = ReadOld(m_parameters);
        return *m_old;
    }
    Value GetNewValue() override
    {
        if (!m_new)
            m_new = ReadNew(m_parameters);
        return *m_new;
    }

private:
    const HProperties& m_parameters;
    std::optional<Value> m_old;
    std::optional<Value> m_new;
};

using HDBVantoStringValueReplacer = HDBVantoValueReplacer<HDBStringValueReplacer, HDBReplaceForm::OldText, HDBReplaceForm::NewText>;
using HDBVantoImageValueReplacer = HDBVantoValueReplacer<HDBImageValueReplacer, HDBReplaceForm::OldText, HDBReplaceForm::NewText>;
using HDBVantoURLValueReplacer = HDBVantoValueReplacer<HDBURLValueReplacer, HDBReplaceForm::OldText, HDBReplaceForm::NewText>;
using HDBVantoSelectValueReplacer = HDBVantoValueReplacer<HDBSelectValueReplacer, HDBReplaceForm::OldText, HDBReplaceForm::NewText>;
using HDBVantoUserValueReplacer = HDBVantoValueReplacer<HDBUserValueReplacer, HDBReplaceForm::OldText, HDBReplaceForm::NewText>;
using HDBVantoCheckBoxListValueReplacer =
    HDBVantoValueReplacer<HDBCheckBoxListValueReplacer, HDBReplaceForm::OldText, HDBReplaceForm::NewText>;
using HDBVantoBooleanValueReplacer = HDBVantoValueReplacer<HDBBooleanValueReplacer, HDBReplaceForm::OldFlag, HDBReplaceForm::NewFlag>;
using HDBVantoNumberValueReplacer = HDBVantoValueReplacer<HDBNumberValueReplacer, HDBReplaceForm::OldNumber, HDBReplaceForm::NewNumber>;
using HDBVantoDateStringValueReplacer =
    HDBVantoValueReplacer<HDBDateValueReplacer, HDBReplaceForm::OldDateText, HDBReplaceForm::NewDateText>;
using HDBVantoTimeStringValueReplacer =
    HDBVantoValueReplacer<HDBTimeValueReplacer, HDBReplaceForm::OldTimeText, HDBReplaceForm::NewTimeText>;
using HDBVantoDateTimeStringValueReplacer =
    HDBVantoValueReplacer<HDBDateTimeValueReplacer, HDBReplaceForm::OldDateTimeText, HDBReplaceForm::NewDateTimeText>;
using HDBVantoTimeSpanStringValueReplacer =
    HDBVantoValueReplacer<HDBTimeSpanValueReplacer, HDBReplaceForm::OldSpanText, HDBReplaceForm::NewSpanText>;
using HDBVantoDateValueReplacer = HDBVantoValueReplacer<HDBDateValueReplacer, HDBReplaceForm::OldDate, HDBReplaceForm::NewDate>;
using HDBVantoTimeValueReplacer = HDBVantoValueReplacer<HDBTimeValueReplacer, HDBReplaceForm::OldTime, HDBReplaceForm::NewTime>;
using HDBVantoDateTimeValueReplacer =
    HDBVantoValueReplacer<HDBDateTimeValueReplacer, HDBReplaceForm::OldDateTime, HDBReplaceForm::NewDateTime>;
using HDBVantoTimeSpanValueReplacer =
    HDBVantoValueReplacer<HDBTimeSpanValueReplacer, HDBReplaceForm::OldSpanParts, HDBReplaceForm::NewSpanParts>;
