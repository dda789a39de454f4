// Bulletin threads from CSV rows, one thread per row, all into the box of
// the import's "GID" and "CID". Columns: creation date-time, creator name,
// group text, publish date-time, finish date-time, subject, text; date-times
// as "year/month/day hour:minute[:second]". A row is checked whole before its
// thread is made, so a refused row leaves nothing behind.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/common/CsvRowImport.h"
#include "TXTools/values/HDateTime.h"

class HProperties;

struct BulletinRowMoment {
    bool given = false;
    HDateTime value = HDateTime::None();
    int32_t seconds = 0;
};
struct BulletinRowTimes {
    BulletinRowMoment created;
    BulletinRowMoment publish;
    BulletinRowMoment finish;
};

// The row's date-times: 0, or 10401, 14825, 14826, 14828, 14830 or 14831
// as ImportBulletinThreadRow answers them. Reads nothing but the row.
int CheckBulletinRowTimes(const HCsvRow& row, BulletinRowTimes& times);

// 0, or the row's error code: 14805 without box, 14814 for a group that does
// not exist, 10401 for a bad creation time, 14825/14826 for a bad publish or
// finish time, 14828/14830 for one before the creation, 14831 for a publish
// after the finish; a code thrown while making the thread. The thread limit
// (HQVException 14835) is thrown. The administrator's (10102, 10104).
int ImportBulletinThreadRow(HProperties& args, const HCsvRow& row);
// Reads the file (encoding as ImportCsvRows takes it) and imports every
// row; the failed rows by line. The limit of threads ends the import with
// HQVException 14835 (the rows before it stay). The administrator's.
std::vector<HCsvRowFailure> ImportBulletinCsv(const char* path, const char* encoding, bool skipHeader,
                                              HProperties& args);
