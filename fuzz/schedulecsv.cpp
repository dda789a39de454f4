// Schedule CSV imports are uploaded by users in Shift_JIS or UTF-8: any file
// is read whole or refused, each row reaches the handler as valid UTF-8,
// failures are reported in the order of the file with row numbers inside
// it, and the import stops after the failure limit.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QVObject/schedule/ScheduleCsvImport.h"
#include "TXTools/process/HException.h"

namespace {

constexpr size_t kMaxFailures = 100;
constexpr int kRefused = 10401;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool shiftJis = data[0] & 1;
    const bool skipHeader = data[0] & 2;
    const std::string path = ScratchFolder() + "/schedule.csv";
    WriteWholeFile(path, data + 1, size - 1);
    size_t rowsSeen = 0;
    // Rows whose first cell starts with "x" fail, so the failure paths run.
    const auto apply = [&](const HCsvRow& row) {
        ++rowsSeen;
        for (const std::string& cell : row)
            FUZZ_CHECK(IsValidUTF8(cell.data(), static_cast<int>(cell.size())));
        return !row.empty() && !row[0].empty() && row[0][0] == 'x' ? kRefused : 0;
    };
    try {
        const auto failures = ImportCsvRows(path.c_str(), shiftJis ? "Shift_JIS" : "", skipHeader, apply);
        FUZZ_CHECK(failures.size() <= kMaxFailures + 1);
        int32_t previous = 0;
        for (const HCsvRowFailure& failure : failures) {
            FUZZ_CHECK(failure.row > previous);
            FUZZ_CHECK(static_cast<size_t>(failure.row) <= rowsSeen + 2);
            previous = failure.row;
        }
    } catch (const HException&) {
        FUZZ_CHECK(rowsSeen == 0);
    }
    return 0;
}
