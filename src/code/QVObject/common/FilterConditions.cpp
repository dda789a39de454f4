// The shared filter condition list (see FilterConditions.h).
#include "QVObject/common/FilterConditions.h"

#include <cstring>

#include "TXTools/strings/NoCaseText.h"
#include "objects/model/HObject.h"

namespace {

// Evaluates a filter's numbered conditions, leaving to the caller's test what a condition type
// reads. The list function fetches type, operator and text of each condition and stops as soon as
// the outcome is certain; MatchFilterText is the matching of one value that such a test can use.
bool IsEmptyText(const char* text)
{
    return !text || !*text;
}

// Two empty texts do not count as equal here, so callers that want them to match have to decide
// that case first.
bool EqualsNoCase(const char* a, const char* b)
{
    return !IsEmptyText(a) && !IsEmptyText(b) && CompareNoCase(a, b, -1, -1) == 0;
}

// A copy: the text form of a non-text value is shared and soon overwritten.
std::string PropertyText(HObject* object, const std::string& name)
{
    const char* text = object->GetProperty(name.c_str())->GetString();
    return text ? text : "";
}

}  // namespace

HFilterOperator ParseFilterOperator(const char* text)
{
    static const struct {
        const char* name;
        HFilterOperator op;
    } kOperators[] = {{"CO", HFilterOperator::kContains},
                      {"NCO", HFilterOperator::kNotContains},
                      {"SA", HFilterOperator::kSame},
                      {"NSA", HFilterOperator::kNotSame},
                      {"BE", HFilterOperator::kBeginsWith}};
    for (const auto& entry : kOperators) {
        if (EqualsNoCase(text, entry.name))
            return entry.op;
    }
    return HFilterOperator::kNone;
}

bool IsNegativeFilterOperator(HFilterOperator op)
{
    return op == HFilterOperator::kNotContains || op == HFilterOperator::kNotSame;
}

bool MatchFilterText(const char* value, const char* text, HFilterOperator op)
{
    if (!value || !text)
        return false;
    // Empty sides are decided before the byte functions run, because strstr and strncmp would find
    // an empty text in every value. For the positive operators an empty text matches only an empty
    // value.
    const bool emptyValue = !*value;
    const bool emptyText = !*text;
    switch (op) {
    case HFilterOperator::kContains:
        return emptyValue ? emptyText : !emptyText && std::strstr(value, text);
    case HFilterOperator::kSame:
        return emptyValue ? emptyText : !emptyText && EqualsNoCase(value, text);
    // Unlike the same operators, this one and the contains pair respect case: "Report" is the same
    // as "report" but does not begin with it.
    case HFilterOperator::kBeginsWith:
        return emptyValue ? emptyText : !emptyText && std::strncmp(value, text, std::strlen(text)) == 0;
    // The negative operators are the exact opposite of their positive ones for non-null input: an
    // empty value is not the same as "a", but is the same as "".
    case HFilterOperator::kNotSame:
        return emptyValue ? !emptyText : !(!emptyText && EqualsNoCase(value, text));
    case HFilterOperator::kNotContains:
        return emptyValue ? !emptyText : emptyText || !std::strstr(value, text);
    case HFilterOperator::kNone:
        break;
    }
    return false;
}

bool MatchFilterText(const char* value, const char* text, const char* op)
{
    return !IsEmptyText(op) && MatchFilterText(value, text, ParseFilterOperator(op));
}

std::string FilterConditionName(const char* prefix, int32_t index)
{
    return std::string(prefix) + std::to_string(index);
}

bool MatchFilterConditionList(HObject* filter, const HFilterConditionTest& test)
{
    return MatchFilterConditionList(filter, test, filter->GetProperty("OR")->GetInt() != 0);
}

bool MatchFilterConditionList(HObject* filter, const HFilterConditionTest& test, bool anyMode)
{
    const int32_t count = filter->GetProperty("ConditionCount")->GetInt();
    for (int32_t i = 0; i < count; ++i) {
        const std::string type = PropertyText(filter, FilterConditionName("Type", i));
        const HFilterOperator op = ParseFilterOperator(PropertyText(filter, FilterConditionName("Expr", i)).c_str());
        if (type.empty() || op == HFilterOperator::kNone) {
            if (anyMode)
                continue;
            return false;
        }
        const std::string text = PropertyText(filter, FilterConditionName("Text", i));
        const bool holds = test(type.c_str(), text.c_str(), op);
        if (holds && anyMode)
            return true;
        if (!holds && !anyMode)
            return false;
    }
    // No condition settled the result: in all-mode none failed, in any-mode none held. A list
    // without conditions therefore matches in all-mode and fails in any-mode.
    return !anyMode;
}

bool IsBlankFilterCondition(HObject* source, int32_t count)
{
    // The properties are read only when count is 1. A text of blanks is not empty, so it does not
    // count as a form left blank.
    return count == 1 && EqualsNoCase(PropertyText(source, "Type0").c_str(), "Subject") &&
           PropertyText(source, "Text0").empty() &&
           ParseFilterOperator(PropertyText(source, "Expr0").c_str()) == HFilterOperator::kContains;
}
