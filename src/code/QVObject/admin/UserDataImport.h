// UserDataImport: one user's personal data (profile, groups, list, top-page
// and menu settings, links, mail settings and signatures, personal folders
// and their filters, schedule settings, anniversaries, phone memos, time
// card days, to-dos, user-list values, events) loaded by the administrator from a
// CSV file, one record a row, the first field naming the record's kind. The
// file must begin with a "Version" row and a "User" row naming the target
// user; kinds it does not know after them are passed over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "QVObject/common/CsvRowImport.h"
#include "TXTools/values/HDateTime.h"

class HObject;

// The fields of a row read one after the other, as the records take them;
// a field missing at the end reads as empty.
class HUserDataFields {
public:
    explicit HUserDataFields(const HCsvRow& row) : m_row(row) {}

    std::string Next();
    void Skip(int count);
    bool AtEnd() const { return m_next >= m_row.size(); }
    // "da.y.m.d" with a valid date, "tm.h.m.s" with a valid time; false,
    // the field used up, for any other text.
    bool ReadDate(HDate& date);
    bool ReadTime(HTime& time);
    // A date, a time or "dt.y.m.d.h.m.s"; an invalid time part counts as no
    // time. False when the field is none of these.
    bool ReadDateTime(HDateTime& dateTime);
    // "ts.<seconds>".
    bool ReadTimeStamp(int32_t& seconds);
    // A decimal integer sets the property; anything else removes it.
    void IntegerField(HObject* object, const char* name);
    // A non-empty field sets the property; an empty one removes it.
    void TextField(HObject* object, const char* name);
    // Decimal digits alone as an unsigned number, else fallback.
    uint32_t Number(uint32_t fallback);

private:
    const HCsvRow& m_row;
    size_t m_next = 0;
};

// The run of one file: the rows of one import in order, for the user of
// targetId. The administrator's only (HServerException 10102, 10104),
// checked before each row writes. The first row opens the target's
// personal store in place of the signed-in user's (made when missing: 402;
// 401 when the program cannot switch stores, 501 without its root
// "Personal") and empties his header and start menus. HQVException 14131 for a first row that is no "Version" of
// 6.0, 6.5 or 7.0 and for a second that is no "User"; 14132 when the
// "User" name is not the target's "Name"; HServerException 501 for no user
// of targetId. Records that do not fit are skipped.
class HUserDataImport {
public:
    explicit HUserDataImport(uint32_t targetId) : m_targetId(targetId) {}
    // 0 for a row taken or passed over; errors are thrown.
    int ImportRow(const HCsvRow& row);

private:
    void OpenPersonal();
    void ImportRecord(const std::string& kind, HUserDataFields& fields);

    uint32_t m_targetId;
    bool m_personalOpen = false;
    bool m_versionRead = false;
    bool m_userRead = false;
};

// Imports the whole file (an ICU encoding name, empty for UTF-8; no header
// row, at most 100000 rows: HQVException 14013) for the user of targetId.
// The first row that fails ends the import: its line and code go to
// failure, and its exception is thrown on, so that the request keeps
// nothing of the file.
void ImportUserDataFile(const char* path, const char* encoding, uint32_t targetId, HCsvRowFailure& failure);

// The same over rows that read hands, one by one and in order, to the
// handler it is given (the command objects' import driver, for one).
using HUserDataRowReader = std::function<void(const std::function<int(const HCsvRow&)>& handler)>;
void RunUserDataImport(uint32_t targetId, HCsvRowFailure& failure, const HUserDataRowReader& read);
