// Value converters: when a record's values are copied into a field of
// another database, each target field's value comes from a source field
// that may be of another type. The factory picks the converter for a pair
// of field definitions once; the converter then turns each source value
// into one that suits the target (a number read from a text, a date, time
// or span shown as text, a checkbox list ordered by the target's options).
// Also the comparison of stored date-times and times that the bulk
// replacers use to find the values to replace.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueFormatSpans.h"

class HDBField;
class HDateTime;
class HTime;

class HDBValueConverter {
public:
    // Every converter is made from the pair of fields; those that need one
    // keep what they need of it.
    HDBValueConverter(HDBField*, HDBField*) {}
    virtual ~HDBValueConverter() = default;
    HDBValueConverter(const HDBValueConverter&) = delete;
    HDBValueConverter& operator=(const HDBValueConverter&) = delete;

    // An empty value comes back as it is; any other comes back converted,
    // in a member that holds until the next call on this converter.
    const HValue& Convert(const HValue& value);

protected:
    virtual void ConvertValue(const HValue& value, HValue& result) = 0;

private:
    HValue m_result;
};

class HDBNoChangeConverter : public HDBValueConverter {
public:
    using HDBValueConverter::HDBValueConverter;

protected:
    void ConvertValue(const HValue& value, HValue& result) override { result = value; }
};

// A text read as a number the way the C runtime reads one: leading blanks,
// then the longest number at the start; 0 for a text that starts with
// none. A text whose number lies beyond the doubles ("1e999", "inf",
// "nan") gives the empty value, as no Number field can hold it.
class HDBStringToNumberConverter : public HDBValueConverter {
public:
    using HDBValueConverter::HDBValueConverter;

protected:
    void ConvertValue(const HValue& value, HValue& result) override;
};

// The number with the source field's "Decimal" decimals.
class HDBNumberToStringConverter : public HDBValueConverter {
public:
    HDBNumberToStringConverter(HDBField* source, HDBField* target);

protected:
    void ConvertValue(const HValue& value, HValue& result) override;

private:
    int m_decimals;
};

class HDBDateToStringConverter : public HDBValueConverter {
public:
    using HDBValueConverter::HDBValueConverter;

protected:
    void ConvertValue(const HValue& value, HValue& result) override;
};

// With seconds when the source field shows them ("Second").
class HDBTimeToStringConverter : public HDBValueConverter {
public:
    HDBTimeToStringConverter(HDBField* source, HDBField* target);

protected:
    void ConvertValue(const HValue& value, HValue& result) override;

private:
    bool m_seconds;
};

class HDBDateTimeToStringConverter : public HDBValueConverter {
public:
    HDBDateTimeToStringConverter(HDBField* source, HDBField* target);

protected:
    void ConvertValue(const HValue& value, HValue& result) override;

private:
    bool m_seconds;
};

// In the source field's units.
class HDBTimeSpanToStringConverter : public HDBValueConverter {
public:
    HDBTimeSpanToStringConverter(HDBField* source, HDBField* target);

protected:
    void ConvertValue(const HValue& value, HValue& result) override;

private:
    HTimeSpanUnits m_units;
};

// years[,months] by the source's "UnitYear", "UnitMonth" and "RoundUp".
class HDBDateSpanToStringConverter : public HDBValueConverter {
public:
    HDBDateSpanToStringConverter(HDBField* source, HDBField* target);

protected:
    void ConvertValue(const HValue& value, HValue& result) override;

private:
    bool m_years;
    bool m_months;
    bool m_up;
};

// One item a line.
class HDBCheckBoxListToTextConverter : public HDBValueConverter {
public:
    using HDBValueConverter::HDBValueConverter;

protected:
    void ConvertValue(const HValue& value, HValue& result) override;
};

// The items in the order of the target field's options, the others after
// them as they came; repeats are kept.
class HDBCheckBoxListToCheckBoxListConverter : public HDBValueConverter {
public:
    HDBCheckBoxListToCheckBoxListConverter(HDBField* source, HDBField* target);

protected:
    void ConvertValue(const HValue& value, HValue& result) override;

private:
    HOptionTexts m_options;
};

// One for the process; it owns every converter it made until it goes.
class HDBValueConverterFactory {
public:
    HDBValueConverterFactory() = default;
    virtual ~HDBValueConverterFactory() = default;
    HDBValueConverterFactory(const HDBValueConverterFactory&) = delete;
    HDBValueConverterFactory& operator=(const HDBValueConverterFactory&) = delete;

    // The converter for values of the source field copied into the target
    // field. HToolsException 2 when it cannot be made.
    HDBValueConverter* Create(HDBField* source, HDBField* target);

private:
    std::vector<std::unique_ptr<HDBValueConverter>> m_made;
};

HDBValueConverterFactory& GetDBValueConverterFactory();

// One for the process.
class HDBDateTimeComparator {
public:
    virtual ~HDBDateTimeComparator() = default;

    // Dates first; with equal dates the times count only when both are
    // valid times (else 0). Negative, 0 or positive.
    int CompareDateTime(const HDateTime& a, const HDateTime& b, bool seconds) const;
    // Hours, then minutes, then, with seconds, seconds: the first
    // difference a minus b, else 0. Hundredths never count.
    int CompareTime(const HTime& a, const HTime& b, bool seconds) const;
};

HDBDateTimeComparator& GetDBDateTimeComparator();
