// How a number viewer writes a number: the display settings read once from
// a field (or the plain settings of the record number), and a chain of
// output steps built from them, one formatting the digits and decorators
// around it for the minus sign and the unit. The digits go to the page
// unescaped; only the unit text, which a user typed, is escaped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TXTools/strings/HBasicString.h"

class HObject;

class HDBNumberValueFormat {
public:
    enum MinusStyle : int32_t { kPlain = 0, kTriangle1 = 1, kTriangle2 = 2, kParentheses = 3 };
    enum UnitPosition : int32_t { kNoUnit = 0, kUnitBefore = 1, kUnitAfter = 2 };

    virtual ~HDBNumberValueFormat() = default;
    virtual int32_t GetMinusStyle() { return m_minusStyle; }
    virtual int32_t GetUnitPosition() { return m_unitPosition; }
    virtual const char* GetUnit() { return m_unit.GetText(); }
    virtual int32_t GetDecimal() { return m_decimal; }
    virtual int32_t GetComma() { return m_comma; }
    virtual void SetMinusStyle(int32_t style) { m_minusStyle = style; }
    virtual void SetUnitPosition(int32_t position) { m_unitPosition = position; }
    virtual void SetUnit(const char* unit) { m_unit = unit ? unit : ""; }
    virtual void SetDecimal(int32_t decimal) { m_decimal = decimal; }
    virtual void SetComma(int32_t comma) { m_comma = comma; }

private:
    int32_t m_minusStyle = kPlain;
    int32_t m_unitPosition = kNoUnit;
    HBasicString<> m_unit;
    int32_t m_decimal = 0;
    int32_t m_comma = 0;
};

// From a field's "Minus", "Unit", "UnitPos", "Decimal" and "Comma"; unknown
// minus words are the plain style.
class HDBRecordNumberValueFormat : public HDBNumberValueFormat {
public:
    explicit HDBRecordNumberValueFormat(HObject& field);
};

// The record number: a bare integer whatever the view says.
class HDBRecordInfoNumberValueFormat : public HDBNumberValueFormat {};

class HDBNumberValueViewerComponent {
public:
    virtual ~HDBNumberValueViewerComponent() = default;
    virtual void Write(double number) = 0;
};

// "%.*f" at the decimal places (a negative count: six, as in C).
class HDBNormalNumberValueViewerComponent : public HDBNumberValueViewerComponent {
public:
    explicit HDBNormalNumberValueViewerComponent(int32_t decimal) : m_decimal(decimal) {}
    void Write(double number) override;

protected:
    void Format(double number, HBasicString<>& out) const;

private:
    int32_t m_decimal;
};

// The same with "," between groups of three integer digits.
class HDBCommaNumberValueViewerComponent : public HDBNormalNumberValueViewerComponent {
public:
    using HDBNormalNumberValueViewerComponent::HDBNormalNumberValueViewerComponent;
    void Write(double number) override;
};

class HDBNumberValueViewerDecorator : public HDBNumberValueViewerComponent {
public:
    explicit HDBNumberValueViewerDecorator(HDBNumberValueViewerComponent* inner) : m_inner(inner) {}

protected:
    HDBNumberValueViewerComponent* m_inner;  // owned by the chain
};

// Below zero (or not a number): "△", "▲" or parentheses around the
// magnitude; the plain style and every other number pass unchanged.
class HDBMinusNumberValueViewerDecorator : public HDBNumberValueViewerDecorator {
public:
    HDBMinusNumberValueViewerDecorator(HDBNumberValueViewerComponent* inner, int32_t style)
        : HDBNumberValueViewerDecorator(inner), m_style(style)
    {
    }
    void Write(double number) override;

private:
    int32_t m_style;
};

class HDBUnitNumberValueViewerDecorator : public HDBNumberValueViewerDecorator {
public:
    HDBUnitNumberValueViewerDecorator(HDBNumberValueViewerComponent* inner, int32_t position, const char* unit)
        : HDBNumberValueViewerDecorator(inner), m_position(position), m_unit(unit ? unit : "")
    {
    }
    void Write(double number) override;

private:
    int32_t m_position;
    HBasicString<> m_unit;
};

// The chain a number viewer owns: the unit stands inside parentheses and
// outside the other minus signs (¥-1,000, (¥1,000)). HToolsException 2
// when a step cannot be made.
class HDBNumberOutputChain {
public:
    explicit HDBNumberOutputChain(HDBNumberValueFormat& format);
    void Write(double number) { m_outer->Write(number); }

private:
    template <class Step, class... Arguments>
    Step* Add(Arguments... arguments);

    std::vector<std::unique_ptr<HDBNumberValueViewerComponent>> m_steps;
    HDBNumberValueViewerComponent* m_outer = nullptr;
};
