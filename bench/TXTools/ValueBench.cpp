// HValue conversions on the paths every request takes: numbers and dates to
// their text forms and back through Parse, and ordering of keys.
#include <benchmark/benchmark.h>

#include <cstring>

#include "TXTools/values/HValue.h"

namespace {

// The length is measured once outside the loop, and the same value is parsed into repeatedly, so a
// pass includes replacing the previous result.
void ParseForm(benchmark::State& state, const char* form)
{
    const int length = static_cast<int>(std::strlen(form));
    HValue value;
    for (auto _ : state) {
        value.Parse(form, length);
        benchmark::DoNotOptimize(value);
    }
}

// Runs the setter on a new value and returns it, so callers can keep the result const. The
// parameter is a plain function pointer, which only lambdas without captures convert to.
HValue Made(void (*make)(HValue&))
{
    HValue value;
    make(value);
    return value;
}

void ToText(benchmark::State& state, void (*make)(HValue&))
{
    const HValue value = Made(make);
    for (auto _ : state)
        benchmark::DoNotOptimize(value.GetString());
}
BENCHMARK_CAPTURE(ToText, Integer, [](HValue& v) { v.SetInt(-123456789); });
BENCHMARK_CAPTURE(ToText, Real, [](HValue& v) { v.SetReal(12345.678); });
BENCHMARK_CAPTURE(ToText, Date, [](HValue& v) { v.SetDate(HDate{2019, 5, 1}); });

void TimeStampToLocalDate(benchmark::State& state)
{
    HValue value;
    // Read as Unix seconds, this is 15:00 UTC on 30 April 2019 and midnight on 1 May at UTC+9, so
    // the resulting local date depends on the time zone.
    value.SetTimeStamp(1556636400);
    for (auto _ : state)
        benchmark::DoNotOptimize(value.GetDate());
}
BENCHMARK(TimeStampToLocalDate);

BENCHMARK_CAPTURE(ParseForm, Integer, "-123456789");
BENCHMARK_CAPTURE(ParseForm, Date, "da.2019.5.1");
// The hour field is 24, one past the usual last hour of 23, so this form takes Parse to the end of
// the day.
BENCHMARK_CAPTURE(ParseForm, DateTime, "dt.2023.2.26.24.0.0");
BENCHMARK_CAPTURE(ParseForm, Text, "not a number");

void TextToReal(benchmark::State& state)
{
    HValue value;
    for (auto _ : state) {
        // The text is set again in each pass so that the conversion always starts from a string;
        // the time covers both steps. The 9 is the length of "12345.678" and must change with it.
        value.SetString("12345.678", 9);
        benchmark::DoNotOptimize(value.ConvertToDouble());
    }
}
BENCHMARK(TextToReal);

void Compare(benchmark::State& state, void (*makeA)(HValue&), void (*makeB)(HValue&))
{
    const HValue a = Made(makeA);
    const HValue b = Made(makeB);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.Compare(b));
}
BENCHMARK_CAPTURE(Compare, Integers, [](HValue& v) { v.SetInt(-5); }, [](HValue& v) { v.SetInt(7); });
// The first text is the whole beginning of the second, so the order is settled only after 11 equal
// characters, by length.
BENCHMARK_CAPTURE(Compare, Texts, [](HValue& v) { v.SetString("yamada taro"); },
                  [](HValue& v) { v.SetString("yamada tarou"); });
// Year and month are equal, leaving the day to decide.
BENCHMARK_CAPTURE(Compare, Dates, [](HValue& v) { v.SetDate(HDate{1989, 1, 7}); },
                  [](HValue& v) { v.SetDate(HDate{1989, 1, 8}); });

void CopyText(benchmark::State& state)
{
    HValue source;
    source.SetString("shared text of a property");
    for (auto _ : state) {
        // The copy is made and destroyed in each pass while the source stays alive, so the time
        // covers both ends of a copy's life.
        HValue copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(CopyText);

} // namespace
