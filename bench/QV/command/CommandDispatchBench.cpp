// A page's command call against the logic it reaches: "Command.Calendar.
// IsValidDate(date)" goes through the module table by name and the longest
// method table of the command objects (the schedule's, where the name is
// near the end) to a date check; the baseline is the date check called
// directly. Both count the valid dates of the same arguments.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchSize.h"
#include "PairedTiming.h"
#include "QV/command/HQVCommand.h"
#include "objects/model/HArgs.h"

namespace {

void BM_CommandCallAgainstTheLogic(benchmark::State& state)
{
    const int calls = BenchSize(100000, 1000);
    // One argument list per date, a valid one and an invalid one in turn.
    std::vector<HArgs> arguments(2);
    HValue valid;
    valid.SetDate(HDate{2024, 2, 29});
    HValue invalid;
    invalid.SetDate(HDate{2023, 2, 29});
    arguments[0].Add(valid);
    arguments[1].Add(invalid);
    HQVCommand table;
    const auto throughTheCommand = [&] {
        int validCount = 0;
        for (int i = 0; i < calls; ++i) {
            HObject* calendar = table.GetObject("Calendar");
            if (!calendar->Call("IsValidDate", arguments[i % 2])->IsEmpty())
                ++validCount;
        }
        return validCount;
    };
    const auto direct = [&] {
        int validCount = 0;
        for (int i = 0; i < calls; ++i) {
            const HValue* date = arguments[i % 2].GetAt(0);
            if (date->GetTag() == HValue::kDate && date->GetDate()->IsValid())
                ++validCount;
        }
        return validCount;
    };
    CompareChecked(state, calls, "the command and the logic counted different dates", throughTheCommand, direct);
}
BENCHMARK(BM_CommandCallAgainstTheLogic)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
