// Bulletin CSV files as an import reads them, in UTF-8 or Shift_JIS: every
// row goes through the row's date-time checks, which must answer one of the
// row codes, and a row they accept must hold a creation time and a term in
// order.
#include <cstdint>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "QVObject/message/BulletinCsvImport.h"
#include "TXTools/process/HException.h"

namespace {

const std::set<int> kRowCodes = {0, 10401, 14825, 14826, 14828, 14830, 14831};

void CheckMoment(const BulletinRowMoment& moment)
{
    if (moment.given)
        FUZZ_CHECK(moment.value.IsValid());
}

int CheckRow(const HCsvRow& row)
{
    BulletinRowTimes times;
    const int code = CheckBulletinRowTimes(row, times);
    FUZZ_CHECK(kRowCodes.count(code) == 1);
    if (code != 0)
        return code;
    FUZZ_CHECK(times.created.given);
    CheckMoment(times.created);
    CheckMoment(times.publish);
    CheckMoment(times.finish);
    FUZZ_CHECK(!times.publish.given || times.publish.seconds >= times.created.seconds);
    FUZZ_CHECK(!times.finish.given || times.finish.seconds >= times.created.seconds);
    FUZZ_CHECK(!times.publish.given || !times.finish.given || times.publish.seconds <= times.finish.seconds);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const char* encoding = (input.TakeByte() & 1) ? "Shift_JIS" : "";
    const std::string bytes = input.TakeRest();
    const std::string path = ScratchFolder() + "/rows.csv";
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    size_t rows = 0;
    try {
        ImportCsvRows(path.c_str(), encoding, false, [&](const HCsvRow& row) {
            ++rows;
            return CheckRow(row);
        });
    } catch (const HQVException& e) {
        FUZZ_CHECK(e.GetCode() == 14013);
    }
    FUZZ_CHECK(rows <= bytes.size() + 1);
    return 0;
}
