// Result kinds of time calculations (see DBCalcResultTypes.h). One
// resolution keeps the calculators it is inside of, so that fields which
// refer to each other end with -1 instead of recursing without end.
#include "QVObject/db/calc/DBCalcResultTypes.h"

#include <algorithm>
#include <vector>

#include "QVObject/db/calc/DBCalcDates.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// The numbers are those CalcOperatorOf answers. Multiplication and division have no rule in the
// table, so they never yield a kind.
enum Operator : int32_t { kPlus = 0, kMinus = 1 };

// One permitted operation: first op second gives result.
struct KindRule {
    int32_t first;
    int32_t op;
    int32_t second;
    int32_t result;
};

// The distance of two moments: a date span or a time span by the caller's
// flag.
constexpr int32_t kDistance = -2;
// Whatever is not listed is not permitted, and the order of operands counts: a date plus a time
// span is a date, but a time span plus a date has no rule. A new combination needs its own row
// here.
constexpr KindRule kRules[] = {
    {kDateKind, kPlus, kTimeSpanKind, kDateKind},           {kDateKind, kPlus, kDateSpanKind, kDateKind},
    {kDateKind, kMinus, kDateKind, kDistance},              {kDateKind, kMinus, kDateTimeKind, kDistance},
    {kDateKind, kMinus, kTimeSpanKind, kDateKind},          {kDateKind, kMinus, kDateSpanKind, kDateKind},
    {kDateTimeKind, kPlus, kTimeSpanKind, kDateTimeKind},   {kDateTimeKind, kPlus, kDateSpanKind, kDateTimeKind},
    {kDateTimeKind, kMinus, kDateKind, kDistance},          {kDateTimeKind, kMinus, kDateTimeKind, kDistance},
    {kDateTimeKind, kMinus, kTimeSpanKind, kDateTimeKind},  {kDateTimeKind, kMinus, kDateSpanKind, kDateTimeKind},
    {kTimeKind, kPlus, kTimeSpanKind, kTimeKind},           {kTimeKind, kMinus, kTimeKind, kTimeSpanKind},
    {kTimeKind, kMinus, kTimeSpanKind, kTimeKind},          {kTimeSpanKind, kPlus, kTimeSpanKind, kTimeSpanKind},
    {kTimeSpanKind, kMinus, kTimeSpanKind, kTimeSpanKind},
};

// A date minus a date is a date span with spanDistance and a time span without. The flag touches
// only kDistance rows, so a time minus a time stays a time span either way.
int32_t KindOfRule(int32_t first, int32_t op, int32_t second, bool spanDistance)
{
    for (const KindRule& rule : kRules) {
        if (rule.first == first && rule.op == op && rule.second == second)
            return rule.result == kDistance ? (spanDistance ? kDateSpanKind : kTimeSpanKind) : rule.result;
    }
    return kNoCalcKind;
}

// Resolves kinds by recursion: an operand leads to its field, a calculated field to its
// calculator, and the calculator to its two operands. An instance serves a single question, and
// m_open carries the path of calculators from the first one down to the present one.
class HKindResolver {
public:
    explicit HKindResolver(HObject* inner) : m_inner(inner) {}

    // A string operand is a keyword and answers directly; anything else is taken as a field id. A
    // missing field has no kind, which then makes the whole operation invalid.
    int32_t OperandType(const HValue& operand)
    {
        if (IsKeywordOperand(operand))
            return GetKeywordKind(operand);
        HDBField* field = FindField(m_inner, operand.GetDWord());
        return field ? FieldType(field) : kNoCalcKind;
    }

    int32_t FieldType(HDBField* field)
    {
        switch (field->GetType()) {
        case HDBFieldDefs::kDate:
            return kDateKind;
        case HDBFieldDefs::kTime:
            return kTimeKind;
        case HDBFieldDefs::kDateTime:
            return kDateTimeKind;
        case HDBFieldDefs::kTimeSpan:
            return kTimeSpanKind;
        // A TimeCalc field has no kind of its own, so it takes that of its calculator; this is
        // where the recursion goes deeper.
        case HDBFieldDefs::kTimeCalc: {
            HObject* calculator = FindTimeCalculator(field);
            return calculator ? CalculatorType(calculator) : kNoCalcKind;
        }
        case HDBFieldDefs::kCurTimeCalc:
            return CurTimeCalcType(field);
        // Other field types, Calc among them, cannot be operands of a time calculation.
        default:
            return kNoCalcKind;
        }
    }

    int32_t CalculatorType(HObject* calculator)
    {
        // A sum is a time span whatever its summed fields are; they are not looked at here.
        if (IsCalcType(*calculator, "Sum"))
            return kTimeSpanKind;
        if (!IsCalcType(*calculator, "Operation"))
            return kNoCalcKind;
        // A TimeCalc distance is always a time span; only CurTimeCalc fields, through their year
        // or month unit, can give a date span.
        return OperationType(calculator, false);
    }

    // Relies on the caller for the field's type. The unit flags sit on the field, not on the
    // calculator, so they are read here and handed down.
    int32_t CurTimeCalcType(HDBField* field)
    {
        HObject* calculator = FindTimeCalculator(field);
        return calculator ? OperationType(calculator, HasYearMonthUnit(*field)) : kNoCalcKind;
    }

    int32_t OperationType(HObject* calculator, bool spanDistance)
    {
        // Entering a calculator that is still open means a circle. If field 7 reads 9 and 9 reads
        // 7, the second visit to 7 answers kNoCalcKind, and that passes up through both.
        if (std::find(m_open.begin(), m_open.end(), calculator) != m_open.end())
            return kNoCalcKind;
        m_open.push_back(calculator);
        const int32_t kind = Resolve(*calculator->GetProperty("Operand1"), *calculator->GetProperty("Operand2"),
                                     CalcOperatorOf(*calculator), spanDistance);
        // Removed again so that only the path counts, not every calculator seen: field 7 minus
        // field 7 visits one calculator twice in turn and is no circle.
        m_open.pop_back();
        return kind;
    }

    int32_t Resolve(const HValue& operand1, const HValue& operand2, int32_t op, bool spanDistance)
    {
        // Copies: the operands may be shared values that the lookups below overwrite.
        const HValue first = operand1;
        const HValue second = operand2;
        const int32_t kind1 = OperandType(first);
        // An unknown first operand settles the answer, so the second is not resolved at all.
        if (kind1 == kNoCalcKind)
            return kNoCalcKind;
        const int32_t kind2 = OperandType(second);
        return kind2 == kNoCalcKind ? kNoCalcKind : KindOfRule(kind1, op, kind2, spanDistance);
    }

private:
    HObject* m_inner;
    // The calculators being resolved now, outermost first.
    std::vector<HObject*> m_open;
};

} // namespace

// The tag alone decides, so a field id stored as text would be taken for a keyword.
bool IsKeywordOperand(const HValue& operand)
{
    return operand.GetTag() == HValue::kString;
}

// The ASCII case of the name does not matter. "current" counts as a date-time, so "current" minus
// a date is a distance. An unknown word has no kind, just like an operand that is no string.
int32_t GetKeywordKind(const HValue& operand)
{
    static constexpr struct {
        const char* name;
        int32_t kind;
    } kKeywords[] = {{"date", kDateKind},         {"time", kTimeKind},         {"datetime", kDateTimeKind},
                     {"timespan", kTimeSpanKind}, {"datespan", kDateSpanKind}, {"current", kDateTimeKind}};
    if (!IsKeywordOperand(operand))
        return kNoCalcKind;
    for (const auto& keyword : kKeywords) {
        if (StrICmp(operand.GetText(), keyword.name) == 0)
            return keyword.kind;
    }
    return kNoCalcKind;
}

int32_t GetOperandType(HObject* inner, const HValue& operand)
{
    // A new resolver for each call starts with an empty path, so one question cannot influence the
    // next.
    return HKindResolver(inner).OperandType(operand);
}

int32_t GetFieldResultType(HObject* inner, HDBField* field)
{
    return field ? HKindResolver(inner).FieldType(field) : kNoCalcKind;
}

int32_t GetTimeCalculatorResultType(HObject* inner, HObject* calculator)
{
    return calculator ? HKindResolver(inner).CalculatorType(calculator) : kNoCalcKind;
}

int32_t GetCurTimeCalcResultType(HObject* inner, HDBField* field)
{
    return field ? HKindResolver(inner).CurTimeCalcType(field) : kNoCalcKind;
}

// For operands given directly, without a calculator holding them. No calculator is open at the
// start, but circles among the fields they name still end.
int32_t ResolveOperationResultType(HObject* inner, const HValue& operand1, const HValue& operand2, int32_t op,
                                   bool spanDistance)
{
    return HKindResolver(inner).Resolve(operand1, operand2, op, spanDistance);
}

int32_t GetOperationResultType(HObject* inner, const HValue& operand1, const HValue& operand2, int32_t op)
{
    return ResolveOperationResultType(inner, operand1, operand2, op, false);
}

// Valid means that a rule gives a kind. The distance flag is of no account, since it only chooses
// between two kinds and never removes one.
bool IsTimeCalcOperationValid(uint32_t did, const HValue& operand1, const HValue& operand2, int32_t op)
{
    return GetOperationResultType(GetDatabaseInner(did, 1), operand1, operand2, op) != kNoCalcKind;
}

int32_t GetTimeCalcResultType(HObject* inner, HDBField* field)
{
    if (!field)
        return kNoCalcKind;
    const int32_t type = field->GetType();
    // Narrower than GetFieldResultType: a plain date field has a kind there but none here.
    if (type != HDBFieldDefs::kTimeCalc && type != HDBFieldDefs::kCurTimeCalc)
        return kNoCalcKind;
    return GetFieldResultType(inner, field);
}

int32_t GetTimeCalcResultTypeByFID(HObject* inner, uint32_t fid)
{
    // An id without a field comes through as null and is answered with kNoCalcKind.
    return GetTimeCalcResultType(inner, FindField(inner, fid));
}

int32_t GetTimeCalcResultTypeOf(HDBField* field)
{
    // The null test comes first because the inner object is looked up from the field itself.
    return field ? GetTimeCalcResultType(GetDatabaseInnerOf(field), field) : kNoCalcKind;
}
