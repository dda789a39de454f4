// A field's settings from the field edit page (see DBFieldSettings.h).
#include "QVObject/db/fields/DBFieldSettings.h"

#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/calc/DBCalculator.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/DBFieldLists.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/values/DBValueParse.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HTime.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValues.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "script/ScriptNames.h"

namespace {

using Type = HDBFieldDefs::Type;

// The short codes 101 and 501 and the code 10204 travel in an HServerException; the 13xxx codes
// are thrown by Refuse as an HQVException. A new code has to go with the right one of the two.
constexpr int kBadInput = 10204;
constexpr int kRefused = 101;
constexpr int kMissingObject = 501;
constexpr int kUnknownType = 13702;
constexpr int kBadSize = 13703;
constexpr int kBadMaxLength = 13704;
constexpr int kDefaultNotOption = 13705;
constexpr int kBadLinkDefault = 13707;
constexpr int kBadMax = 13710;
constexpr int kBadMin = 13711;
constexpr int kMaxBelowMin = 13712;
constexpr int kBadDefault = 13713;
constexpr int kBadDecimal = 13714;
constexpr int kNameTaken = 13717;
constexpr int kBadThumbnail = 13719;
constexpr int kLookupTypeMismatch = 13832;
constexpr int kLookupFieldMissing = 13833;
constexpr int kRelationFieldMissing = 13834;
constexpr int kRelationTypeMismatch = 13835;
constexpr int kConstantMissing = 13860;
constexpr int kDivisionByZero = 13861;
constexpr int kNoSumField = 13862;
constexpr int kConstantNotNumber = 13864;
constexpr int kNoResultType = 13865;
constexpr int kBadDateConstant = 13866;
constexpr int kBadSpanConstant = 13867;
constexpr int kSumNotTimeSpan = 13868;
constexpr int kBadDateSpanConstant = 13869;
constexpr int kBadNumberingStart = 13900;
constexpr int kNoUnit = 13910;
constexpr int kEndBeforeStart = 13953;
constexpr int kCommaInOption = 13988;
constexpr int32_t kLargestNumber = 999999999;

[[noreturn]] void Refuse(int code)
{
    HTHROW(HQVException, code);
}

// An absent parameter comes back as an empty value, not as null, so the helpers below need no
// separate test for it.
const HValue& Arg(const HProperties& parameters, const char* name)
{
    return ArgumentValue(parameters, name);
}

// The view does not own its text and promises no ending zero. Callers that need a C string copy it
// into a std::string first.
std::string_view ArgText(const HProperties& parameters, const char* name)
{
    return GetValueText(Arg(parameters, name));
}

bool Given(const HProperties& parameters, const char* name)
{
    return !Arg(parameters, name).IsEmpty();
}

bool IsInteger(const HValue& value)
{
    return value.GetTag() == HValue::kInteger;
}

// Copies emptiness as well: a parameter left out of the request clears the stored setting. Each
// edit therefore has to send all settings of the type, not just the changed ones.
void Copy(HObject* target, const HProperties& parameters, const char* name)
{
    target->SetProperty(name, Arg(parameters, name));
}

void Remove(HObject* target, const char* name)
{
    target->RemoveProperty(name);
}

void SetTrue(HObject* target, const char* name)
{
    target->SetProperty(name, HValue().SetInt(1));
}

void RequireUTF8(std::string_view text)
{
    if (!IsWellFormedUTF8(text.data(), static_cast<int32_t>(text.size())))
        HTHROW(HServerException, kBadInput);
}

bool IsOneOf(int32_t type, std::initializer_list<int32_t> types)
{
    for (int32_t listed : types) {
        if (listed == type)
            return true;
    }
    return false;
}

// Replaces the stored options completely and hands the lines back, so that StoreDefaultOption can
// test the default against them without reading the list again.
std::vector<std::string> StoreOptions(HDBField* field, const HProperties& parameters)
{
    std::vector<std::string> lines = SplitOptionLines(ArgText(parameters, "Options"));
    HVector* options = InterfaceOf<HVector>(GetChildObject(field, "Options", IFACE_VECTOR, HValues::kClassName));
    if (!options)
        HTHROW(HServerException, kMissingObject);
    options->RemoveAll();
    for (const std::string& line : lines)
        options->Add(HValue().SetString(line.c_str()));
    return lines;
}

// The default has to equal an option exactly, upper and lower case included: with options Red and
// Blue, "red" is refused with 13705. An empty default is accepted and means that none is chosen.
void StoreDefaultOption(HDBField* field, const HProperties& parameters, const std::vector<std::string>& options)
{
    const std::string_view value = ArgText(parameters, "Default");
    if (!value.empty()) {
        bool found = false;
        for (const std::string& option : options)
            found = found || option == value;
        if (!found)
            Refuse(kDefaultNotOption);
    }
    Copy(field, parameters, "Default");
}

// Every value of the repeating parameter, in order, as the item list.
void StoreIDList(HObject* owner, const char* listName, const HProperties& parameters, const char* name)
{
    HVector* list = InterfaceOf<HVector>(GetChildObject(owner, listName, IFACE_VECTOR, HValues::kClassName));
    if (!list)
        HTHROW(HServerException, kMissingObject);
    // Emptied first, so a request without the parameter leaves an empty list. A User field accepts
    // that; the sum calculations read the list back and refuse it.
    list->RemoveAll();
    for (uint32_t id : ArgumentIDs(parameters, name))
        list->Add(HValue().SetInt(static_cast<int32_t>(id)));
}

// A missing list gives no ids, the same answer as an empty one.
std::vector<uint32_t> IDsOf(HObject* owner, const char* listName)
{
    std::vector<uint32_t> ids;
    HVector* list = InterfaceOf<HVector>(owner->GetObject(listName));
    const int32_t count = list ? list->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(list->GetAt(i)->GetDWord());
    return ids;
}

void ApplyStringSettings(HDBField* field, const HProperties& parameters)
{
    // Both numbers are tested before any copy, so a refusal leaves all three stored settings as
    // they were. An empty value passes and clears the setting.
    if (Given(parameters, "Size") && !IsInteger(Arg(parameters, "Size")))
        Refuse(kBadSize);
    if (Given(parameters, "MaxLength") && !IsInteger(Arg(parameters, "MaxLength")))
        Refuse(kBadMaxLength);
    Copy(field, parameters, "Size");
    Copy(field, parameters, "MaxLength");
    Copy(field, parameters, "Default");
}

// Accepts an empty value as 0 places, and otherwise an integer from 0 to 10. The result goes to
// GetValueAsDouble, so it has to be checked before the numbers that depend on it are read.
int32_t CheckedDecimal(const HProperties& parameters)
{
    const HValue& decimal = Arg(parameters, "Decimal");
    const int32_t places = decimal.IsEmpty() ? 0 : decimal.GetInt();
    if (!decimal.IsEmpty() && (!IsInteger(decimal) || places < 0 || places > 10))
        Refuse(kBadDecimal);
    return places;
}

void ApplyNumberFormat(HDBField* field, const HProperties& parameters)
{
    // "Unit" goes before "UnitText", which is used when the first is empty. Either way the result
    // is stored as "Unit".
    if (Given(parameters, "Unit"))
        Copy(field, parameters, "Unit");
    else
        field->SetProperty("Unit", Arg(parameters, "UnitText"));
    Copy(field, parameters, "UnitPos");
    Copy(field, parameters, "Comma");
    Copy(field, parameters, "Minus");
}

// A number parameter with the field's decimals, stored as a real; removed
// when empty. False when it is no such number.
bool StoreNumber(HDBField* field, const HProperties& parameters, const char* name, int32_t decimals, double& out,
                 bool& given)
{
    const HValue& value = Arg(parameters, name);
    // Reported apart from success: an empty parameter is no error, but the caller must not compare
    // with a limit that was not set.
    given = !value.IsEmpty();
    if (!given) {
        Remove(field, name);
        return true;
    }
    if (!GetValueAsDouble(value, decimals, out))
        return false;
    field->SetProperty(name, HValue().SetReal(out));
    return true;
}

// The limits are read before the default, because the default is tested against them. All three
// are parsed with the decimals of this same request, not with those stored before.
void ApplyNumberSettings(HDBField* field, const HProperties& parameters)
{
    const int32_t decimals = CheckedDecimal(parameters);
    Copy(field, parameters, "Decimal");
    double min = 0;
    double max = 0;
    double fallback = 0;
    bool hasMin = false;
    bool hasMax = false;
    bool hasDefault = false;
    if (!StoreNumber(field, parameters, "Min", decimals, min, hasMin))
        Refuse(kBadMin);
    if (!StoreNumber(field, parameters, "Max", decimals, max, hasMax))
        Refuse(kBadMax);
    // Tested when both limits are given. A minimum of 10 with a maximum of 5 is refused; equal
    // limits are allowed and leave one possible value.
    if (hasMin && hasMax && max < min)
        Refuse(kMaxBelowMin);
    // One code covers both a default that is no number and one outside the limits. With a minimum
    // of 0 and no maximum, -1 is refused and 1000 passes; an empty default is not compared at all.
    if (!StoreNumber(field, parameters, "Default", decimals, fallback, hasDefault) ||
        (hasDefault && ((hasMin && fallback < min) || (hasMax && fallback > max))))
        Refuse(kBadDefault);
    ApplyNumberFormat(field, parameters);
}

// A text without a colon can name no scheme such as "http:", so it passes as a relative link; an
// empty text passes in the same way. Anything with a colon is left to the link check.
bool PassesLinkCheck(std::string_view text)
{
    return text.find(':') == std::string_view::npos || IsAllowedLinkURL(std::string(text).c_str(), true);
}

// The link is tested first because ApplyStringSettings stores the default. "DefaultAlias" has a
// meaning only together with "Alias" and is removed without it.
void ApplyURLSettings(HDBField* field, const HProperties& parameters)
{
    if (!PassesLinkCheck(ArgText(parameters, "Default")))
        Refuse(kBadLinkDefault);
    ApplyStringSettings(field, parameters);
    Copy(field, parameters, "Alias");
    if (Given(parameters, "Alias"))
        Copy(field, parameters, "DefaultAlias");
    else
        Remove(field, "DefaultAlias");
    Copy(field, parameters, "OtherWindow");
}

int32_t CurrentYear()
{
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // The year in struct tm counts from 1900. It is taken in the server's local time zone.
    return local.tm_year + 1900;
}

void ApplyYearRange(HDBField* field, const HProperties& parameters)
{
    const HValue& start = Arg(parameters, "StartYear");
    const HValue& end = Arg(parameters, "EndYear");
    const int32_t year = CurrentYear();
    const int32_t first = IsInteger(start) ? start.GetInt() : 2000;
    const int32_t last = IsInteger(end) ? end.GetInt() : (year < 1993 ? 2000 : year + 7);
    if (last < first)
        Refuse(kEndBeforeStart);
    Copy(field, parameters, "StartYear");
    Copy(field, parameters, "EndYear");
}

void ApplyThumbnail(HDBField* field, const HProperties& parameters)
{
    // Switching the thumbnail off drops the child object together with its sizes.
    if (!Given(parameters, "Thumbnail")) {
        field->RemoveObject("Thumbnail");
        return;
    }
    const HValue& width = Arg(parameters, "Width");
    const HValue& height = Arg(parameters, "Height");
    // Both sizes must be integers above 0. The test comes before the child object is fetched or
    // made, so a refusal leaves the earlier sizes in place.
    if (!IsInteger(width) || width.GetInt() <= 0 || !IsInteger(height) || height.GetInt() <= 0)
        Refuse(kBadThumbnail);
    HObject* thumbnail = GetChildObject(field, "Thumbnail", IFACE_TARGET, "Object");
    if (!thumbnail)
        HTHROW(HServerException, kMissingObject);
    thumbnail->SetProperty("Width", width);
    thumbnail->SetProperty("Height", height);
}

// One constant of a calculation: the operand when given, else the number.
void ApplyOperand(HObject* calculator, const HProperties& parameters, const char* operand, const char* number)
{
    // Each side of a calculation has one source: storing the operand removes the number, and the
    // other way round, so that nothing from an earlier edit can compete.
    if (Given(parameters, operand)) {
        Copy(calculator, parameters, operand);
        Remove(calculator, number);
        return;
    }
    const HValue& value = Arg(parameters, number);
    if (value.IsEmpty())
        Refuse(kConstantMissing);
    // The number is parsed to prove that it is one, and the result is dropped. The request's own
    // value is stored, not the double.
    double ignored = 0;
    if (!GetValueAsDouble(value, 10, ignored))
        Refuse(kConstantNotNumber);
    calculator->SetProperty(number, value);
    Remove(calculator, operand);
}

// Stores the format settings, then one of two kinds of calculation: an operation on two operands,
// or a sum over a list of fields. Each branch removes what the other kind would have left behind.
void ApplyCalcSettings(HDBField* field, const HProperties& parameters)
{
    // Called for its check alone; the places are not needed here.
    CheckedDecimal(parameters);
    Copy(field, parameters, "Decimal");
    ApplyNumberFormat(field, parameters);
    HDBCalculator* calculator = GetOrCreateCalculator(field);
    Copy(calculator, parameters, "RoundDown");
    // Must be stored before the tests below, since IsCalcType reads the kind back from the
    // calculator.
    Copy(calculator, parameters, "CalcType");
    if (IsCalcType(*calculator, "Operation")) {
        calculator->RemoveObject("SumFields");
        ApplyOperand(calculator, parameters, "Operand1", "Number1");
        Copy(calculator, parameters, "Operator");
        ApplyOperand(calculator, parameters, "Operand2", "Number2");
        // Catches a division by a typed 0, which would fail for every record. A second operand
        // taken from a field cannot be judged here, because its value differs from record to
        // record. The operator has to be stored by now, as CalcOperatorOf reads it from the
        // calculator.
        double divisor = 1;
        if (!Given(parameters, "Operand2") && GetValueAsDouble(Arg(parameters, "Number2"), 10, divisor) &&
            divisor == 0 && CalcOperatorOf(*calculator) == 3)
            Refuse(kDivisionByZero);
    } else if (IsCalcType(*calculator, "Sum")) {
        for (const char* name : {"Operand1", "Operand2", "Operator", "Number1", "Number2"})
            Remove(calculator, name);
        StoreIDList(calculator, "SumFields", parameters, "OFID");
        // Read back from the stored list, so the test covers what was really taken over from
        // "OFID". A sum needs at least one field.
        if (IDsOf(calculator, "SumFields").empty())
            Refuse(kNoSumField);
    } else {
        // A kind that is neither of the two is a malformed request and not a user's slip, hence
        // the general 101.
        HTHROW(HServerException, kRefused);
    }
}

void ApplyNumbering(uint32_t did, HDBField* field, const HProperties& parameters)
{
    // Stored as text in any case, so that a prefix made of digits does not become a number.
    field->SetProperty("Prefix", HValue().SetString(std::string(ArgText(parameters, "Prefix")).c_str()));
    field->SetProperty("Suffix", HValue().SetString(std::string(ArgText(parameters, "Suffix")).c_str()));
    Copy(field, parameters, "ZeroSuppress");
    HObject* inner = GetDatabaseInner(did, 0);
    const HValue* start = field->GetProperty("Start");
    const HValue* next = field->GetProperty("NextNumber");
    const HValue* changed = field->GetProperty("SettingChangedAfterNumbering");
    // Decides whether the start can still be set freely. It can while the database has no last
    // number, the field has no start, or the next number still equals the start and was not set by
    // hand. Start 1 and next 1 is fresh; with a last number of 57, start 1 and next 58 is not, and
    // the request's "NextNumber" is read instead of its "Start".
    const bool fresh = inner->GetProperty("LastNumber")->GetInt() == 0 || start->IsEmpty() ||
                       (start->GetInt() == next->GetInt() && (changed->IsEmpty() || changed->GetInt() == 0));
    const HValue& number = Arg(parameters, fresh ? "Start" : "NextNumber");
    // From 1 to 999999999, for a start and for a next number alike. Nothing but the prefix, suffix
    // and zero setting has been stored so far.
    if (!IsInteger(number) || number.GetInt() < 1 || number.GetInt() > kLargestNumber)
        Refuse(kBadNumberingStart);
    // Once numbering is under way the original start is kept and the flag is set. The flag matters
    // when the next number is put back to the start: both are equal again, yet the field must not
    // count as fresh.
    if (fresh)
        field->SetProperty("Start", number);
    else
        SetTrue(field, "SettingChangedAfterNumbering");
    field->SetProperty("NextNumber", number);
}

int32_t SecondsOf(const HProperties& parameters, const char* day, const char* hour, const char* minute,
                  const char* second, bool& any)
{
    // Summed in 64 bits, so that multiplying a large day count by 86400 does not overflow on the
    // way. An hour of 1 and a minute of 30 give 5400.
    int64_t sum = 0;
    // Tells a span of 0 that was entered from one that was left out, since both sum up to 0.
    any = false;
    const std::pair<const char*, int32_t> parts[] = {{second, 1}, {minute, 60}, {hour, 3600}, {day, 86400}};
    for (const auto& [name, unit] : parts) {
        // A null name means that the caller does not use this part, as ApplyTimeSpanDefault does
        // with the days. It has to be tested before the name is looked up.
        if (!name || !Given(parameters, name))
            continue;
        any = true;
        sum += int64_t{Arg(parameters, name).GetInt()} * unit;
    }
    return static_cast<int32_t>(sum);
}

void ApplyTimeSpanDefault(HDBField* field, const HProperties& parameters)
{
    bool any = false;
    const int32_t seconds = SecondsOf(parameters, nullptr, "DefaultHour", "DefaultMinute", "DefaultSecond", any);
    // The days are added here, and a day alone is enough to set a default: 2 days and 3 hours give
    // 172800 + 10800 = 183600 seconds. With no part given the default is removed, which is not the
    // same as a default of 0.
    if (Given(parameters, "DefaultDay"))
        field->SetProperty("Default",
                           HValue().SetInt(static_cast<int32_t>(seconds + int64_t{Arg(parameters, "DefaultDay").GetInt()} * 86400)));
    else if (any)
        field->SetProperty("Default", HValue().SetInt(seconds));
    else
        Remove(field, "Default");
}

// Turns the letters of "Unit" into one property each. Case matters: 'M' is the month and 'm' the
// minute. The years and months are known to CurTimeCalc fields alone; other types go straight to
// the letters from day to second.
void ApplyUnitLetters(HDBField* field, const HProperties& parameters, bool curTimeCalc)
{
    const std::string_view unit = ArgText(parameters, "Unit");
    const auto has = [&](char letter) { return unit.find(letter) != std::string_view::npos; };
    if (curTimeCalc) {
        // Years, with or without months, exclude the smaller units, so "yM" sets these two,
        // removes the other four and is done. The return also skips the test for a missing unit,
        // which would otherwise fail.
        if (has('y')) {
            SetTrue(field, "UnitYear");
            if (has('M'))
                SetTrue(field, "UnitMonth");
            else
                Remove(field, "UnitMonth");
            field->SetProperty("RoundUp", HValue().SetInt(Arg(parameters, "RoundUp").GetInt()));
            for (const char* name : {"UnitDay", "UnitHour", "UnitMinute", "UnitSecond"})
                Remove(field, name);
            return;
        }
        Remove(field, "UnitYear");
        Remove(field, "UnitMonth");
        // Rounding applies to what is smaller than the last unit shown. Seconds are the smallest
        // unit here, so with them the setting is dropped.
        if (has('s'))
            Remove(field, "RoundUp");
        else
            field->SetProperty("RoundUp", HValue().SetInt(Arg(parameters, "RoundUp").GetInt()));
    }
    // Units that are not named are removed, so the properties end up matching the request: "dh"
    // leaves the day and the hour.
    const std::pair<char, const char*> letters[] = {
        {'d', "UnitDay"}, {'h', "UnitHour"}, {'m', "UnitMinute"}, {'s', "UnitSecond"}};
    bool any = false;
    for (const auto& [letter, name] : letters) {
        if (has(letter)) {
            SetTrue(field, name);
            any = true;
        } else {
            Remove(field, name);
        }
    }
    // At least one unit is needed to show a span. A CurTimeCalc field sent "M" without "y" ends
    // here too, as a month counts only beside a year.
    if (!any)
        Refuse(kNoUnit);
}

bool IsValidDateTimeConstant(const HDateTime& value)
{
    const HTime& time = value.time;
    if (!value.date.IsValid() || time.minute > 59 || time.second > 59 || time.hundredths > 99)
        return false;
    // Hour 24 is accepted as the end of a day, but solely as 24:00:00 exactly; one second or one
    // hundredth more is refused.
    return time.hour < 24 || (time.hour == 24 && time.minute == 0 && time.second == 0 && time.hundredths == 0);
}

// The typed request value of a date, time or date-time constant.
bool ReadTypedConstant(const HValue& value, const char* kind, HValue& out)
{
    // A value that the request has typed already is taken as it is; anything else is parsed from
    // its text. Both ways lead through the validity test, and out is written only after that.
    const std::string text = GetValueText(value);
    if (StrICmp(kind, "date") == 0) {
        HDate date = HDate::None();
        if (const HDate* typed = value.GetTag() == HValue::kDate ? value.GetDate() : nullptr)
            date = *typed;
        else if (!ParseDateString(text.c_str(), date))
            return false;
        if (!date.IsValid())
            return false;
        out.SetDate(date);
        return true;
    }
    if (StrICmp(kind, "time") == 0) {
        HTime time = HTime::None();
        if (const HTime* typed = value.GetTag() == HValue::kTime ? value.GetTime() : nullptr)
            time = *typed;
        else if (!ParseTimeString(text.c_str(), time))
            return false;
        if (!time.IsValid())
            return false;
        out.SetTime(time);
        return true;
    }
    // Reached for any kind other than date and time; the caller passes just these two and
    // "datetime".
    HDateTime dateTime;
    if (const HDateTime* typed = value.GetTag() == HValue::kDateTime ? value.GetDateTime() : nullptr)
        dateTime = *typed;
    else if (!ParseDateTimeString(text.c_str(), dateTime, true))
        return false;
    if (!IsValidDateTimeConstant(dateTime))
        return false;
    out.SetDateTime(dateTime);
    return true;
}

// Runs after the operands are stored, as it reads "Operand1" or "Operand2" back. An operand that
// is text names the kind of constant, and the constant goes into "Const1" or "Const2" in a form
// that depends on the kind.
void ApplyOperandConstant(HObject* calculator, const HProperties& parameters, int which)
{
    const std::string suffix = std::to_string(which);
    const std::string constant = "Const" + suffix;
    const HValue& operand = *calculator->GetProperty(("Operand" + suffix).c_str());
    // An operand that is no text, such as a field id, has no constant beside it, so one from an
    // earlier edit is removed.
    if (operand.GetTag() != HValue::kString) {
        Remove(calculator, constant.c_str());
        return;
    }
    const char* kind = operand.GetString();
    if (StrICmp(kind, "date") == 0 || StrICmp(kind, "time") == 0 || StrICmp(kind, "datetime") == 0) {
        HValue typed;
        if (!ReadTypedConstant(Arg(parameters, constant.c_str()), kind, typed))
            Refuse(kBadDateConstant);
        calculator->SetProperty(constant.c_str(), typed);
    } else if (StrICmp(kind, "timespan") == 0) {
        // Listed from second to day, while SecondsOf takes the day first, which is why the indexes
        // run backwards in the call. One day and two hours are stored as 93600 seconds.
        const std::string names[] = {"ConstSecond" + suffix, "ConstMinute" + suffix, "ConstHour" + suffix,
                                     "ConstDay" + suffix};
        bool any = false;
        for (const std::string& name : names) {
            if (Given(parameters, name.c_str()) && !IsInteger(Arg(parameters, name.c_str())))
                Refuse(kBadSpanConstant);
        }
        const int32_t seconds =
            SecondsOf(parameters, names[3].c_str(), names[2].c_str(), names[1].c_str(), names[0].c_str(), any);
        // An entered 0 is a valid span; a span with no part filled in is refused.
        if (!any)
            Refuse(kBadSpanConstant);
        calculator->SetProperty(constant.c_str(), HValue().SetInt(seconds));
    } else if (StrICmp(kind, "datespan") == 0 && which == 2) {
        // A span of years, months and days has no fixed length in seconds, so it is kept as three
        // numbers in a text: one year and six months become "1,6,0". Parts left empty count as 0,
        // and negative ones are refused. It can stand as the second operand alone, hence the fixed
        // names.
        int32_t parts[3] = {0, 0, 0};
        const char* names[] = {"ConstYear2", "ConstMonth2", "ConstDay2"};
        for (int i = 0; i < 3; ++i) {
            const HValue& value = Arg(parameters, names[i]);
            if (value.IsEmpty())
                continue;
            if (!IsInteger(value) || value.GetInt() < 0)
                Refuse(kBadDateSpanConstant);
            parts[i] = value.GetInt();
        }
        const std::string text =
            std::to_string(parts[0]) + "," + std::to_string(parts[1]) + "," + std::to_string(parts[2]);
        calculator->SetProperty("Const2", HValue().SetString(text.c_str()));
    }
}

// Works from the calculator and not from the request, so both operands and the operator have to be
// stored before the call.
int32_t OperationResult(uint32_t did, HObject* calculator)
{
    const int32_t op = HDBOperatorDefs::GetOperatorFromName(GetValueText(*calculator->GetProperty("Operator")));
    return GetOperationResultType(GetDatabaseInner(did, 0), *calculator->GetProperty("Operand1"),
                                  *calculator->GetProperty("Operand2"), op);
}

// Serves both time calculations. The kind of result, found from the operation or fixed as a span
// for a sum, then decides which display settings the field keeps. A CurTimeCalc field differs in
// two ways: one operand is the current time, and its display settings follow its units instead of
// the result.
void ApplyTimeCalcSettings(uint32_t did, HDBField* field, const HProperties& parameters, bool curTimeCalc)
{
    HDBTimeCalculator* calculator = GetOrCreateTimeCalculator(field);
    Copy(calculator, parameters, "CalcType");
    int32_t result = kNoCalcKind;
    if (IsCalcType(*calculator, "Operation")) {
        if (curTimeCalc) {
            const std::string_view pattern = ArgText(parameters, "CurPattern");
            const HValue& item = Arg(parameters, "OperandItem1");
            // The pattern tells on which side the current time stands: "2" puts it first and the
            // chosen item second, "1" the other way round. The order matters for a subtraction.
            // Any other pattern is refused.
            if (pattern == "2") {
                calculator->SetProperty("Operand1", HValue().SetString("current"));
                calculator->SetProperty("Operand2", item);
            } else if (pattern == "1") {
                calculator->SetProperty("Operand1", item);
                calculator->SetProperty("Operand2", HValue().SetString("current"));
            } else {
                Refuse(kNoResultType);
            }
        } else {
            Copy(calculator, parameters, "Operand1");
            Copy(calculator, parameters, "Operand2");
        }
        Copy(calculator, parameters, "Operator");
        result = OperationResult(did, calculator);
        // These operands cannot be combined with this operator, so there is no kind of value the
        // field could hold.
        if (result == kNoCalcKind)
            Refuse(kNoResultType);
        // The request fields for constants belong to the plain time calculation; a CurTimeCalc
        // field does not read them.
        if (!curTimeCalc) {
            ApplyOperandConstant(calculator, parameters, 1);
            ApplyOperandConstant(calculator, parameters, 2);
        }
    } else if (IsCalcType(*calculator, "Sum")) {
        for (const char* name : {"Operand1", "Operand2", "Operator", "Const1", "Const2"})
            Remove(calculator, name);
        StoreIDList(calculator, "SumFields", parameters, "OFID");
        const std::vector<uint32_t> summed = IDsOf(calculator, "SumFields");
        if (summed.empty())
            Refuse(kNoSumField);
        HObject* inner = GetDatabaseInner(did, 0);
        // Every summed field must yield a span: a TimeSpan field, or a time calculation whose own
        // result is one. A date less a date may qualify, a date plus a span does not. A missing
        // field gives 501, one of the wrong kind 13868.
        for (uint32_t fid : summed) {
            HDBField* part = FindField(inner, fid);
            if (!part)
                HTHROW(HServerException, kMissingObject);
            const bool span = part->GetType() == Type::kTimeSpan ||
                              (part->GetType() == Type::kTimeCalc && GetTimeCalcResultType(inner, part) == kTimeSpanKind);
            if (!span)
                Refuse(kSumNotTimeSpan);
        }
        result = kTimeSpanKind;
    } else {
        HTHROW(HServerException, kRefused);
    }
    if (curTimeCalc) {
        ApplyUnitLetters(field, parameters, true);
        // Read back after ApplyUnitLetters has stored them. Year and month units have a view
        // format parameter of their own, and either one is stored under the same "ViewFormat".
        const HValue* year = field->GetProperty("UnitYear");
        const HValue* month = field->GetProperty("UnitMonth");
        const bool yearly = (!year->IsEmpty() && year->GetInt() != 0) || (!month->IsEmpty() && month->GetInt() != 0);
        field->SetProperty("ViewFormat", Arg(parameters, yearly ? "ViewFormatYear" : "ViewFormat"));
        return;
    }
    Copy(field, parameters, "ViewFormat");
    const char* units[] = {"UnitDay", "UnitHour", "UnitMinute", "UnitSecond"};
    // Settings that do not suit the result are removed, so that an edit from a span to a date
    // leaves no units behind. "Second" is kept for times and date-times, the units for spans.
    switch (result) {
    case kDateKind:
        Remove(field, "Second");
        for (const char* name : units)
            Remove(field, name);
        break;
    case kTimeKind:
    case kDateTimeKind:
        Copy(field, parameters, "Second");
        for (const char* name : units)
            Remove(field, name);
        break;
    case kTimeSpanKind:
        ApplyUnitLetters(field, parameters, false);
        Remove(field, "Second");
        break;
    default:
        break;
    }
}

HObject* FindRelation(uint32_t did, uint32_t relationID)
{
    auto* relations = InterfaceOf<HCollection>(GetDatabaseInner(did, 0)->GetObject("FieldRelations"));
    // ContainsID is asked before GetByID, so an id that the database does not have ends in error
    // 501 here and callers get a relation in any case.
    HObject* relation = relations && relations->ContainsID(relationID) ? relations->GetByID(relationID) : nullptr;
    if (!relation)
        HTHROW(HServerException, kMissingObject);
    return relation;
}

// "RDID" names the database on the other side of the relation, and the field is looked for there.
// Null is handed back, because a lookup and a relation field report a missing field with different
// codes.
HDBField* RelatedField(HObject* relation, uint32_t relatedFID)
{
    const uint32_t rdid = relation->GetProperty("RDID")->GetDWord();
    return FindField(GetDatabaseInner(rdid, 1), relatedFID);
}

void LinkToRelation(HDBField* field, HObject* relation)
{
    // The old link goes first, so that a field hangs on one relation at a time. The "LookupFields"
    // list on the relation's side is asked for before AddRelation, which links the two sides by
    // these names.
    field->RemoveRelation("LookupRelation");
    GetRelationObject(relation, "LookupFields", RELATION_LIST, "LookupRelation", "Relation");
    if (field->AddRelation("LookupRelation", relation, "LookupFields", RELATION_LIST_LINK) != 1)
        HTHROW(HServerException, kRefused);
}

// "RLID" picks the relation in this database and "RFID" the field shown from the related one. The
// link is made last, when that field has been found and its type accepted.
void ApplyRelationSettings(uint32_t did, HDBField* field, const HProperties& parameters)
{
    const uint32_t relatedFID = Arg(parameters, "RFID").GetDWord();
    field->SetProperty("RFID", HValue().SetInt(static_cast<int32_t>(relatedFID)));
    HObject* relation = FindRelation(did, Arg(parameters, "RLID").GetDWord());
    HDBField* related = RelatedField(relation, relatedFID);
    if (!related)
        Refuse(kRelationFieldMissing);
    if (!IsFieldTypeCompatible(Type::kRelation, related->GetType()))
        Refuse(kRelationTypeMismatch);
    LinkToRelation(field, relation);
}

// The known kinds bring a fixed label, while "Direct" takes the user's own text. An unknown kind
// returns early and leaves the stored button as it was.
void ApplyCountButton(HDBField* field, const HProperties& parameters)
{
    const std::string kind(ArgText(parameters, "ButtonType"));
    std::string label;
    if (StrICmp(kind.c_str(), "Vote") == 0)
        label = "投票する";
    else if (StrICmp(kind.c_str(), "Confirm") == 0)
        label = "確認しました";
    else if (StrICmp(kind.c_str(), "Like") == 0)
        label = "いいね！";
    else if (StrICmp(kind.c_str(), "Direct") == 0)
        label = ArgText(parameters, "DirectOn");
    else
        return;
    // Matters for the "Direct" text, which comes from the request; tested before any of the three
    // properties is set.
    RequireUTF8(label);
    field->SetProperty("CountButtonType", HValue().SetString(kind.c_str()));
    field->SetProperty("CountButtonOn", HValue().SetString(label.c_str()));
    // The label for taking the vote back is built from the other one, so "投票する" gives "投票するを取り消す".
    field->SetProperty("CountButtonOff", HValue().SetString((label + "を取り消す").c_str()));
}

// One branch for each type that has settings. Most are plain copies, in which a parameter that is
// not sent clears its property; the branches with checks leave through an exception when a value
// is refused.
void ApplyTypeSettings(uint32_t did, HDBField* field, int32_t type, const HProperties& parameters)
{
    switch (type) {
    case Type::kString:
        ApplyStringSettings(field, parameters);
        break;
    case Type::kText:
        for (const char* name : {"Cols", "Rows", "Default", "RichEdit"})
            Copy(field, parameters, name);
        break;
    case Type::kNumber:
        ApplyNumberSettings(field, parameters);
        break;
    case Type::kURL:
        ApplyURLSettings(field, parameters);
        break;
    case Type::kBoolean:
        Copy(field, parameters, "Default");
        break;
    case Type::kRadio:
        // The inner call runs first, so the new options are stored before the default is tested
        // against them.
        StoreDefaultOption(field, parameters, StoreOptions(field, parameters));
        Copy(field, parameters, "VerticalDirection");
        break;
    case Type::kSelect:
        StoreDefaultOption(field, parameters, StoreOptions(field, parameters));
        break;
    case Type::kUser:
        StoreIDList(field, "UIDs", parameters, "UID");
        Copy(field, parameters, "Default");
        // Stamps the field itself, in addition to the stamp its callers put on the database,
        // because the list of users has changed.
        TouchMTime(field);
        break;
    case Type::kDate:
        Copy(field, parameters, "Current");
        Copy(field, parameters, "Text");
        ApplyYearRange(field, parameters);
        Copy(field, parameters, "ViewFormat");
        break;
    case Type::kTime:
        for (const char* name : {"Second", "Current", "ViewFormat"})
            Copy(field, parameters, name);
        break;
    case Type::kDateTime:
        for (const char* name : {"Second", "Current", "Text"})
            Copy(field, parameters, name);
        ApplyYearRange(field, parameters);
        Copy(field, parameters, "ViewFormat");
        break;
    case Type::kFile:
        Copy(field, parameters, "Ext");
        Copy(field, parameters, "Inline");
        ApplyThumbnail(field, parameters);
        break;
    case Type::kImage:
        ApplyStringSettings(field, parameters);
        Copy(field, parameters, "Ext");
        ApplyThumbnail(field, parameters);
        break;
    case Type::kCalc:
        ApplyCalcSettings(field, parameters);
        break;
    case Type::kNumbering:
        ApplyNumbering(did, field, parameters);
        break;
    case Type::kTimeSpan:
        ApplyUnitLetters(field, parameters, false);
        ApplyTimeSpanDefault(field, parameters);
        Copy(field, parameters, "ViewFormat");
        break;
    case Type::kTimeCalc:
    case Type::kCurTimeCalc:
        ApplyTimeCalcSettings(did, field, parameters, type == Type::kCurTimeCalc);
        break;
    case Type::kRelation:
        ApplyRelationSettings(did, field, parameters);
        break;
    case Type::kCountButton:
        ApplyCountButton(field, parameters);
        break;
    case Type::kCheckBoxList:
        // Tested on the whole text before the options are stored, so a refusal keeps the old list.
        // Radio and Select options may contain a comma.
        if (ArgText(parameters, "Options").find(',') != std::string_view::npos)
            Refuse(kCommaInOption);
        StoreOptions(field, parameters);
        Copy(field, parameters, "DefaultCheckAll");
        Copy(field, parameters, "VerticalDirection");
        break;
    default:
        break;
    }
}

} // namespace

// Takes the type as a parameter, but the field must carry the same one already, since
// SetFieldLookup reads it from the field. Both AddField and ModifyField see to that before the
// call. The flags at the end are removed where the type has no use for them, which also clears
// them after a change of type.
void ApplyFieldSettings(uint32_t did, HObject* fields, HDBField* field, int32_t type, const HProperties& parameters)
{
    if (type < 0 || type >= Type::kTypeCount)
        Refuse(kUnknownType);
    SetFieldName(fields, field, std::string(ArgText(parameters, "Name")).c_str());
    SetFieldComment(field, std::string(ArgText(parameters, "Comment")).c_str());
    ApplyTypeSettings(did, field, type, parameters);
    // Values of these types are not filled in by the user as a required entry, or, for a Boolean,
    // have no empty state to forbid, so the flag would have no meaning.
    if (IsOneOf(type, {Type::kBoolean, Type::kCalc, Type::kNumbering, Type::kTimeCalc, Type::kRelation,
                       Type::kCurTimeCalc}))
        Remove(field, "Necessary");
    else
        Copy(field, parameters, "Necessary");
    if (IsOneOf(type, {Type::kCalc, Type::kNumbering, Type::kTimeCalc, Type::kRelation, Type::kCountButton,
                       Type::kCurTimeCalc}))
        Remove(field, "NotReuse");
    else
        Copy(field, parameters, "NotReuse");
    // A Relation field is left out because ApplyRelationSettings has just linked it. Its request
    // need not hold "LU", and SetFieldLookup would then take that link away again. For the other
    // types the mere presence of "LU" counts, whatever its value.
    if (type != Type::kRelation)
        SetFieldLookup(field, parameters.Find("LU") != nullptr, did, Arg(parameters, "RLID").GetDWord(),
                       Arg(parameters, "RFID").GetDWord());
    if (IsOneOf(type, {Type::kString, Type::kNumber, Type::kURL, Type::kUser, Type::kDate, Type::kDateTime,
                       Type::kImage}))
        Copy(field, parameters, "NotDuplicate");
    else
        Remove(field, "NotDuplicate");
    // Kept apart from "NotDuplicate", which the user chooses and which a Numbering field does not
    // have. ModifyField reads both to learn whether the field refused duplicates.
    if (type == Type::kNumbering)
        SetTrue(field, "NotDuplicateInternal");
    else
        Remove(field, "NotDuplicateInternal");
}

// Accepts line ends with or without a carriage return and drops empty lines, so "A\r\n\nB" gives A
// and B. Blanks are kept, and a line that repeats another stays in the list.
std::vector<std::string> SplitOptionLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The last line needs no line break: its end is set to the length of the text, and the next
    // start then lies beyond it and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

void SetFieldName(HObject* fields, HDBField* field, const char* name)
{
    RequireUTF8(name);
    // The field's own id goes along with the name, so that saving a field under its present name
    // need not clash with itself. The check reports a clash by throwing an int, which becomes the
    // same HQVException as the other refusals here.
    try {
        CheckUniqueChildName(fields, name, kNameTaken, field->GetID());
    } catch (int) {
        Refuse(kNameTaken);
    }
    field->SetProperty("Name", name);
}

void SetFieldComment(HDBField* field, const char* text)
{
    field->SetProperty("Comment", text);
}

void SetFieldLookup(HDBField* field, bool lookup, uint32_t did, uint32_t relationID, uint32_t relatedFID)
{
    // Switching the lookup off removes both the related field's id and the link to the relation;
    // calling it on a field without a lookup is the usual case for a plain edit.
    if (!lookup) {
        Remove(field, "RFID");
        field->RemoveRelation("LookupRelation");
        return;
    }
    field->SetProperty("RFID", HValue().SetInt(static_cast<int32_t>(relatedFID)));
    HObject* relation = FindRelation(did, relationID);
    // The related field must exist on the other side and have a type this field can take: a Number
    // field may look up a Calc field, but not a Date. The link is made after both tests.
    HDBField* related = RelatedField(relation, relatedFID);
    if (!related)
        Refuse(kLookupFieldMissing);
    if (!IsFieldTypeCompatible(field->GetType(), related->GetType()))
        Refuse(kLookupTypeMismatch);
    LinkToRelation(field, relation);
}

// For callers that hold ids and no field object. A missing field gives 501, and from there the
// path is the same as on the edit page.
void SetFieldLookupByID(uint32_t did, uint32_t fid, uint32_t relationID, uint32_t relatedFID)
{
    HDBField* field = FindField(GetDatabaseInner(did, 0), fid);
    if (!field)
        HTHROW(HServerException, kMissingObject);
    SetFieldLookup(field, true, did, relationID, relatedFID);
}
