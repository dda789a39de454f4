// Numbering field texts (see DBNumbering.h).
#include "QVObject/db/records/DBNumbering.h"

#include <algorithm>
#include <cstdio>

#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/values/LocalTime.h"
#include "objects/model/HObject.h"
#include "objects/model/HRecord.h"

namespace {

// Turns a number into the text shown for a numbering field and stores both on the record, the text
// as its value and the number as its hidden value. AssignNumberingValue takes the number from the
// field's counter or from the hidden value, has NumberText pad and wrap it, and passes the result
// through ExpandDateTokens. SetEditModeValueFromRequest fills the hidden value that a later
// AssignNumberingValue without next reads.
constexpr int kNumberTooLarge = 13728;
// Wider padding than any number has digits only wastes space; a broken
// setting must not ask for a huge text.
constexpr int kWidestPadding = 64;

std::string Decimal(long number, const char* format = "%ld")
{
    char text[24];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// The search resumes behind the inserted text, so the loop ends even if that text contains the
// token.
void ReplaceAll(std::string& text, const std::string& token, const std::string& by)
{
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + by.size()))
        text.replace(at, token.size(), by);
}

std::string NumberText(HObject* field, int32_t number)
{
    const HValue& zeroSuppress = *field->GetProperty("ZeroSuppress");
    std::string digits;
    if (zeroSuppress.IsEmpty()) {
        digits = Decimal(number);
    } else {
        // The lower bound matters too: printf takes a negative width as left alignment. Width 5
        // turns 42 into "00042", while 123456 keeps all its digits.
        const int width = std::clamp(zeroSuppress.GetInt(), 0, kWidestPadding);
        char text[kWidestPadding + 16];
        std::snprintf(text, sizeof text, "%0*ld", width, static_cast<long>(number));
        digits = text;
    }
    return PropertyText(field, "Prefix") + digits + PropertyText(field, "Suffix");
}

} // namespace

std::string ExpandDateTokens(const char* text, int32_t time)
{
    std::string expanded = text ? text : "";
    if (expanded.find('%') == std::string::npos)
        return expanded;
    LocalFields date{1970, 1, 1, 0, 0, 0};
    TimeStampToLocal(time, date);
    // A percent sign shared by two tokens goes to the one replaced first: "%YYYY%MM%" becomes the
    // year followed by "MM%".
    ReplaceAll(expanded, "%YYYY%", Decimal(date.year));
    ReplaceAll(expanded, "%YY%", Decimal(date.year % 100, "%02ld"));
    ReplaceAll(expanded, "%MM%", Decimal(date.month, "%02ld"));
    ReplaceAll(expanded, "%M%", Decimal(date.month));
    ReplaceAll(expanded, "%DD%", Decimal(date.day, "%02ld"));
    ReplaceAll(expanded, "%D%", Decimal(date.day));
    return expanded;
}

void AssignNumberingValue(HObject* record, HObject* field, bool next)
{
    const uint32_t fieldID = field->GetID();
    const int32_t number = next ? field->GetProperty("NextNumber")->GetInt() : GetHiddenValue(record, fieldID).GetInt();
    if (!next && number == 0)
        return;
    // Checked before the first write, so record and counter stay as they were when this throws.
    if (number > kHighestNumberingValue)
        HTHROW(HQVException, kNumberTooLarge);
    const HValue& created = *record->GetProperty("CTime");
    const int32_t time = created.GetTag() == HValue::kTimeStamp ? created.GetTimeStamp() : 0;
    // Prefix and suffix are already in the text here, so their tokens expand too: prefix
    // "%YYYY%-", width 3 and number 7 give "2024-007" for a record made in 2024.
    const std::string text = ExpandDateTokens(NumberText(field, number).c_str(), time);
    InterfaceOf<HRecord>(record)->SetValue(fieldID, HValue().SetString(text.c_str()));
    SetHiddenValue(record, fieldID, HValue().SetInt(number));
    // After 999999999 the counter holds 1000000000, and the next call throws.
    if (next)
        field->SetProperty("NextNumber", number + 1);
}

void SetEditModeValueFromRequest(HObject* record, HObject* field, const HProperties& parameters)
{
    const uint32_t fieldID = field->GetID();
    const std::string name = Decimal(static_cast<long>(fieldID));
    const HValue typed(ArgumentValue(parameters, name.c_str()));
    const bool manual = ArgumentValue(parameters, ("EditMode" + name).c_str()).GetInt() != 0;
    SetHiddenValue(record, fieldID, manual ? typed : HValue().SetString(""));
    InterfaceOf<HRecord>(record)->SetValue(fieldID, manual ? HValue().SetString("") : typed);
}
