// Time calculations of TimeCalc and CurTimeCalc fields (see
// DBCalcTimeCalculator.h). Each operand is read once into its value and its
// kind; the operator and the pair of kinds then pick the arithmetic of
// DBCalcDates.h.
#include "QVObject/db/calc/DBCalcTimeCalculator.h"

#include <limits>

#include "QVObject/db/calc/DBCalcDates.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Computes the value of a TimeCalc field for saving and that of a CurTimeCalc field for reading.
// Both entry points first ask whether the field's settings yield a kind at all, and only then read
// operands from keywords or from the record. The first operand without a value ends the work with
// the empty value. That test has to stay ahead of the arithmetic, because the small accessors
// (DateOf, TimeOf, SpanOf and the like) take the value as the kind describes it and do not test
// for emptiness themselves.
constexpr int kInconsistentState = 101;

enum Operator : int32_t { kPlus = 0, kMinus = 1 };

const char* const kOperandNames[] = {"Operand1", "Operand2"};
const char* const kConstNames[] = {"Const1", "Const2"};

// An operand can have a kind and still no value, as a date field left empty in the record does.
// Callers test the value for emptiness, while the arithmetic chooses its case by the kind, so both
// must be filled consistently.
struct HTimeOperand {
    HValue value;
    int32_t kind = kNoCalcKind;
};

// A CurTimeCalc field is not in this list: used as an operand it keeps the empty value, which ends
// the calculation.
bool IsTimeValueField(int32_t type)
{
    return type == HDBFieldDefs::kDate || type == HDBFieldDefs::kTime || type == HDBFieldDefs::kDateTime ||
           type == HDBFieldDefs::kTimeSpan || type == HDBFieldDefs::kTimeCalc;
}

// A field's value: those of the time fields (an empty time span counts as
// 0 seconds), nothing of any other field. A TimeCalc field takes the kind of
// its calculation, every other field its type.
HTimeOperand FieldOperand(HObject* inner, HDBField* field, HObject* record)
{
    HTimeOperand operand;
    if (!field)
        return operand;
    const int32_t type = field->GetType();
    // A TimeCalc field's type does not tell whether its stored value is a date, a time, a
    // date-time or seconds, so the kind has to come from its settings. For the plain time fields
    // the type number is already the kind.
    operand.kind = type == HDBFieldDefs::kTimeCalc ? GetTimeCalcResultType(inner, field) : type;
    if (!IsTimeValueField(type))
        return operand;
    operand.value = RecordValueOf(record, field->GetID());
    // Without this, a record with no time span entered would lose its whole result. The other
    // types keep their empty value, including a TimeCalc field whose kind is a time span, since
    // there empty means that no result was computed.
    if (type == HDBFieldDefs::kTimeSpan && operand.value.IsEmpty())
        operand.value.SetInt(0);
    return operand;
}

HDateTime RequestMoment()
{
    // The moment comes from the request, not from a clock read here, so values computed within one
    // request are measured against the same time.
    HDateTime now = HDateTime::None();
    now.SetTimeT(GetGeneralSystem()->GetRequestTime());
    return now;
}

// A keyword's constant; "current" the request's moment where it counts,
// else nothing.
HTimeOperand KeywordOperand(HObject& calculator, int index, const HValue& keyword, bool current)
{
    HTimeOperand operand;
    operand.kind = GetKeywordKind(keyword);
    // This keyword is tested before the others because it has no constant to read. Calculate
    // passes false for current, so there the operand stays empty and so does the result;
    // CalculateCurrent passes true.
    if (StrICmp(keyword.GetText(), "current") == 0) {
        if (current)
            operand.value.SetDateTime(RequestMoment());
    } else if (operand.kind != kNoCalcKind) {
        // The index ties the constant to the operand's position: the first operand reads "Const1",
        // the second "Const2". An unknown keyword never gets here and stays empty.
        operand.value = *calculator.GetProperty(kConstNames[index]);
    }
    return operand;
}

HDate DateOf(const HTimeOperand& operand)
{
    return *operand.value.GetDate();
}

// A date stands for its day at 0:00:00.
HDateTime MomentOf(const HTimeOperand& operand)
{
    // A date operand holds a date and no date-time, so the kind must be asked before GetDateTime
    // is used.
    if (operand.kind == kDateKind)
        return HDateTime{DateOf(operand), HTime{0, 0, 0, 0}};
    return *operand.value.GetDateTime();
}

HTime TimeOf(const HTimeOperand& operand)
{
    return *operand.value.GetTime();
}

int32_t SpanOf(const HTimeOperand& operand)
{
    return operand.value.GetInt();
}

HBasicString<> DateSpanOf(const HTimeOperand& operand)
{
    return HBasicString<>(operand.value.GetString());
}

// Packs two kinds into one switch value, where the order counts: a date and a time span give 8 *
// 64 + 15 = 527, a time span and a date 15 * 64 + 8 = 968. Pairs stay distinct as long as the
// second kind lies between 0 and 63. It must be constexpr to serve in case labels.
constexpr int32_t Pair(int32_t first, int32_t second)
{
    return first * 64 + second;
}

// Writes out only after a successful calculation, so a failed one leaves the caller's value as it
// was. The result must be taken by reference: the callers fill that variable in the expression for
// the first argument, and a copy could be made before that expression has run.
template <class Result, class Setter>
bool Store(bool done, const Result& result, Setter set, HValue& out)
{
    if (done)
        (out.*set)(result);
    return done;
}

// The result has the kind of the first operand. Apart from the sum of two time spans, the span
// must come second: a date plus a time span is computed, a time span plus a date falls to the
// default and gives nothing.
bool Add(const HTimeOperand& a, const HTimeOperand& b, HValue& out)
{
    HDate date{};
    HTime time{};
    HDateTime moment{};
    int32_t seconds = 0;
    switch (Pair(a.kind, b.kind)) {
    case Pair(kDateKind, kTimeSpanKind):
        return Store(AddSecondsToDate(DateOf(a), SpanOf(b), date), date, &HValue::SetDate, out);
    case Pair(kTimeKind, kTimeSpanKind):
        return Store(AddSecondsToTime(TimeOf(a), SpanOf(b), time), time, &HValue::SetTime, out);
    case Pair(kDateTimeKind, kTimeSpanKind):
        return Store(AddSecondsToDateTime(MomentOf(a), SpanOf(b), moment), moment, &HValue::SetDateTime, out);
    case Pair(kTimeSpanKind, kTimeSpanKind):
        return Store(AddSpans(SpanOf(a), SpanOf(b), seconds), seconds, &HValue::SetInt, out);
    case Pair(kDateKind, kDateSpanKind):
        return Store(AddDateSpanToDate(DateOf(a), DateSpanOf(b), date), date, &HValue::SetDate, out);
    case Pair(kDateTimeKind, kDateSpanKind):
        return Store(AddDateSpanToDateTime(MomentOf(a), DateSpanOf(b), moment), moment, &HValue::SetDateTime, out);
    default:
        return false;
    }
}

// Taking off a span keeps the kind of the first operand; the distance of two dates, times or
// date-times is an integer of seconds, even between two plain dates. Pairs without a case, such as
// a date less a time, give nothing.
bool Subtract(const HTimeOperand& a, const HTimeOperand& b, HValue& out)
{
    HDate date{};
    HTime time{};
    HDateTime moment{};
    int32_t seconds = 0;
    switch (Pair(a.kind, b.kind)) {
    case Pair(kDateKind, kDateKind):
        return Store(DiffDates(DateOf(a), DateOf(b), seconds), seconds, &HValue::SetInt, out);
    case Pair(kDateKind, kDateTimeKind):
        return Store(DiffDateAndDateTime(DateOf(a), MomentOf(b), seconds), seconds, &HValue::SetInt, out);
    case Pair(kDateKind, kTimeSpanKind):
        return Store(SubtractSecondsFromDate(DateOf(a), SpanOf(b), date), date, &HValue::SetDate, out);
    case Pair(kDateKind, kDateSpanKind):
        return Store(SubtractDateSpanFromDate(DateOf(a), DateSpanOf(b), date), date, &HValue::SetDate, out);
    case Pair(kTimeKind, kTimeKind):
        return Store(DiffTimes(TimeOf(a), TimeOf(b), seconds), seconds, &HValue::SetInt, out);
    case Pair(kTimeKind, kTimeSpanKind):
        return Store(SubtractSecondsFromTime(TimeOf(a), SpanOf(b), time), time, &HValue::SetTime, out);
    case Pair(kDateTimeKind, kDateKind):
        return Store(DiffDateTimeAndDate(MomentOf(a), DateOf(b), seconds), seconds, &HValue::SetInt, out);
    case Pair(kDateTimeKind, kDateTimeKind):
        return Store(DiffDateTimes(MomentOf(a), MomentOf(b), seconds), seconds, &HValue::SetInt, out);
    case Pair(kDateTimeKind, kTimeSpanKind):
        return Store(SubtractSecondsFromDateTime(MomentOf(a), SpanOf(b), moment), moment, &HValue::SetDateTime,
                     out);
    case Pair(kDateTimeKind, kDateSpanKind):
        return Store(SubtractDateSpanFromDateTime(MomentOf(a), DateSpanOf(b), moment), moment,
                     &HValue::SetDateTime, out);
    case Pair(kTimeSpanKind, kTimeSpanKind):
        return Store(SubtractSpans(SpanOf(a), SpanOf(b), seconds), seconds, &HValue::SetInt, out);
    default:
        return false;
    }
}

// At least one side must be a date-time: a date with a date-time passes, two plain dates do not.
bool IsMomentPair(const HTimeOperand& a, const HTimeOperand& b)
{
    const bool aMoment = a.kind == kDateKind || a.kind == kDateTimeKind;
    const bool bMoment = b.kind == kDateKind || b.kind == kDateTimeKind;
    return aMoment && bMoment && (a.kind == kDateTimeKind || b.kind == kDateTimeKind);
}

} // namespace

bool HDBTimeCalculator::IsValid()
{
    // The answer can depend on the settings of other TimeCalc fields used as operands, so it is
    // worked out anew on each call and not kept.
    return GetTimeCalculatorResultType(GetInner(), this) != kNoCalcKind;
}

HValue HDBTimeCalculator::Calculate(HObject* inner, HObject* record, uint32_t calcFID)
{
    HValue result;
    // Resolving the kind first turns away operands that do not combine and chains of fields that
    // lead back to themselves, before any record value is read.
    if (!FindField(inner, calcFID) || GetTimeCalcResultTypeByFID(inner, calcFID) == kNoCalcKind)
        return result;
    HObject* fields = inner->GetObject("Fields");
    if (IsCalcType(*this, "Operation")) {
        HTimeOperand operands[2];
        for (int index = 0; index < 2; ++index) {
            const HValue operand = *GetProperty(kOperandNames[index]);
            // A field operand must stand before calcFID in the list; otherwise no field is found
            // and the operand comes back empty.
            operands[index] = IsKeywordOperand(operand)
                                  ? KeywordOperand(*this, index, operand, false)
                                  : FieldOperand(inner, FindFieldBefore(fields, operand.GetDWord(), calcFID), record);
            if (operands[index].value.IsEmpty())
                return result;
        }
        const int32_t op = CalcOperatorOf(*this);
        // The returned flags can be ignored, because a failed step leaves the result empty, which
        // is already the right answer. An operator other than these two ends the same way.
        if (op == kPlus)
            Add(operands[0], operands[1], result);
        else if (op == kMinus)
            Subtract(operands[0], operands[1], result);
        return result;
    }
    if (!IsCalcType(*this, "Sum"))
        HTHROW(HServerException, kInconsistentState);
    HVector* ids = InterfaceOf<HVector>(GetObject("SumFields"));
    // A missing list leaves the result empty, whereas a list without entries runs through the loop
    // below and gives 0 seconds.
    if (!ids)
        return result;
    // The 64-bit total lets a sum leave the 32-bit range on the way and come back: 2000000000 +
    // 1000000000 - 1500000000 passes 3000000000 and still ends at 1500000000, which fits. The
    // range is therefore tested once, after the loop.
    int64_t sum = 0;
    for (int32_t index = 0; index < ids->GetCount(); ++index) {
        const HTimeOperand operand =
            FieldOperand(inner, FindFieldBefore(fields, ids->GetAt(index)->GetDWord(), calcFID), record);
        // One summand without a value empties the whole sum; an empty TimeSpan field does not, as
        // it arrives here as 0.
        if (operand.value.IsEmpty())
            return result;
        sum += SpanOf(operand);
    }
    // A total beyond the 32-bit seconds has no value to hold it.
    if (sum >= std::numeric_limits<int32_t>::min() && sum <= std::numeric_limits<int32_t>::max())
        result.SetInt(static_cast<int32_t>(sum));
    return result;
}

HValue HDBTimeCalculator::CalculateCurrent(HDBField* field, HObject* record)
{
    HValue result;
    HObject* inner = GetInner();
    if (!field || GetTimeCalcResultTypeByFID(inner, field->GetID()) == kNoCalcKind)
        return result;
    HTimeOperand operands[2];
    for (int index = 0; index < 2; ++index) {
        const HValue operand = *GetProperty(kOperandNames[index]);
        // Unlike in Calculate, "current" has a value here and a field operand may stand anywhere
        // in the list, before or after the calculated field.
        operands[index] = IsKeywordOperand(operand) ? KeywordOperand(*this, index, operand, true)
                                                    : FieldOperand(inner, FindField(inner, operand.GetDWord()), record);
        if (operands[index].value.IsEmpty())
            return result;
    }
    int32_t distance = 0;
    // The order of the tests matters: MomentOf may be applied only once both operands are known to
    // be dates or date-times, since a time or a span holds no date-time to read.
    if (CalcOperatorOf(*this) == kMinus && IsMomentPair(operands[0], operands[1]) &&
        DiffWithUnits(*field, MomentOf(operands[0]), MomentOf(operands[1]), distance))
        result.SetInt(distance);
    return result;
}
