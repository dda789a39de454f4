/*
 * Turns a field's number settings into a chain of output steps and sends numbers through it to the
 * page. The chain constructor builds the digit step first and wraps it in decorators that write
 * their own part and call the step they hold. A number enters at the outermost step, and since
 * text goes out as the steps run, nesting alone decides the order on the page. What passes between
 * steps is the number, not text, so the minus step can hand on a magnitude before any digits
 * exist.
 */
#include "QVObject/db/viewers/DBNumberValueOutput.h"

#include <cstdio>
#include <new>

#include "QVObject/db/values/DBValueFormat.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HObject.h"
#include "script/HtmlOutput.h"
#include "script/ScriptOutput.h"

namespace {

const char* TextOf(HObject& object, const char* name)
{
    const HValue* value = object.GetProperty(name);
    const char* text = value ? value->GetString() : nullptr;
    return text ? text : "";
}

int32_t IntOf(HObject& object, const char* name)
{
    const HValue* value = object.GetProperty(name);
    return value ? value->GetInt() : 0;
}

int32_t MinusStyleOf(const char* word)
{
    static const struct {
        const char* word;
        int32_t style;
    } kStyles[] = {{"Triangle1", HDBNumberValueFormat::kTriangle1},
                   {"Triangle2", HDBNumberValueFormat::kTriangle2},
                   {"Parentheses", HDBNumberValueFormat::kParentheses}};
    for (const auto& entry : kStyles) {
        if (StrICmp(word, entry.word) == 0)
            return entry.style;
    }
    return HDBNumberValueFormat::kPlain;
}

} // namespace

HDBRecordNumberValueFormat::HDBRecordNumberValueFormat(HObject& field)
{
    SetMinusStyle(MinusStyleOf(TextOf(field, "Minus")));
    const char* unit = TextOf(field, "Unit");
    // The position is set only along with a unit text. With an empty unit it stays kNoUnit, and
    // the chain then adds no unit step even if "UnitPos" holds a value.
    if (*unit) {
        SetUnit(unit);
        SetUnitPosition(IntOf(field, "UnitPos") != 0 ? kUnitBefore : kUnitAfter);
    }
    SetDecimal(IntOf(field, "Decimal"));
    SetComma(IntOf(field, "Comma"));
}

void HDBNormalNumberValueViewerComponent::Format(double number, HBasicString<>& out) const
{
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.*f", static_cast<int>(m_decimal), number);
    out = digits;
}

void HDBNormalNumberValueViewerComponent::Write(double number)
{
    HBasicString<> text;
    Format(number, text);
    WriteOutput(text.GetText(), text.GetLength());
}

void HDBCommaNumberValueViewerComponent::Write(double number)
{
    HBasicString<> text;
    Format(number, text);
    InsertThousandsSeparators(text);
    WriteOutput(text.GetText(), text.GetLength());
}

void HDBMinusNumberValueViewerDecorator::Write(double number)
{
    // A NaN is the one value unequal to itself, so it counts as negative here although no
    // comparison with zero holds for it.
    const bool negative = number < 0 || number != number;
    if (!negative || m_style == HDBNumberValueFormat::kPlain) {
        m_inner->Write(number);
        return;
    }
    // The inner step gets the negated number so that its digits carry no minus of their own:
    // -1234.5 at one decimal becomes "△1234.5". The sign is tested before rounding, so -0.4 at no
    // decimals still gives "△0".
    switch (m_style) {
    case HDBNumberValueFormat::kTriangle1:
        WriteOutput("△");
        m_inner->Write(-number);
        break;
    case HDBNumberValueFormat::kTriangle2:
        WriteOutput("▲");
        m_inner->Write(-number);
        break;
    case HDBNumberValueFormat::kParentheses:
        WriteOutput("(");
        m_inner->Write(-number);
        WriteOutput(")");
        break;
    default:
        m_inner->Write(number);
        break;
    }
}

void HDBUnitNumberValueViewerDecorator::Write(double number)
{
    if (m_position == HDBNumberValueFormat::kUnitBefore)
        PutHtmlEscaped(m_unit.GetText(), true, false, m_unit.GetLength());
    m_inner->Write(number);
    if (m_position == HDBNumberValueFormat::kUnitAfter)
        PutHtmlEscaped(m_unit.GetText(), true, false, m_unit.GetLength());
}

// Returned pointers stay valid as m_steps grows, because the vector moves the owning unique_ptrs
// and not the steps themselves.
template <class Step, class... Arguments>
Step* HDBNumberOutputChain::Add(Arguments... arguments)
{
    try {
        m_steps.reserve(m_steps.size() + 1);
        m_steps.push_back(std::make_unique<Step>(arguments...));
    } catch (const std::bad_alloc&) {
        HTHROW(HToolsException, 2);
    }
    return static_cast<Step*>(m_steps.back().get());
}

HDBNumberOutputChain::HDBNumberOutputChain(HDBNumberValueFormat& format)
{
    const int32_t decimal = format.GetDecimal();
    HDBNumberValueViewerComponent* step =
        format.GetComma() ? static_cast<HDBNumberValueViewerComponent*>(Add<HDBCommaNumberValueViewerComponent>(decimal))
                          : Add<HDBNormalNumberValueViewerComponent>(decimal);
    const int32_t style = format.GetMinusStyle();
    const int32_t position = format.GetUnitPosition();
    const char* unit = format.GetUnit();
    // The step added last is the outermost and writes first. For -1000 with commas, "¥" before and
    // kTriangle1, the unit step wraps the minus step and gives "¥△1,000". With parentheses the
    // nesting is reversed, so the unit step receives 1000 rather than -1000.
    if (style == HDBNumberValueFormat::kParentheses) {
        if (position != HDBNumberValueFormat::kNoUnit)
            step = Add<HDBUnitNumberValueViewerDecorator>(step, position, unit);
        step = Add<HDBMinusNumberValueViewerDecorator>(step, style);
    } else {
        step = Add<HDBMinusNumberValueViewerDecorator>(step, style);
        if (position != HDBNumberValueFormat::kNoUnit)
            step = Add<HDBUnitNumberValueViewerDecorator>(step, position, unit);
    }
    m_outer = step;
}
