// HDBLibraryLogWriter: one line of a database's operation log, appended to
// the database's file of the request's day, "<file folder>/DB/logs/<did>/
// logYYYYMMDD.csv", in Shift_JIS (a character outside it as "&#N;") with
// CR LF after each line. A line has eight quoted CSV fields: date, time,
// client address, user id, user name, operation, details, record title.
// Quotes inside a field are doubled and a field that begins with "=", "+",
// "-" or "@" gets a leading "'", so no value adds a column or a line, or
// reads as a spreadsheet formula. Concurrent processes append whole lines:
// each line is one write at the end of the file under an exclusive lock on
// the file, retried 10 times 100 ms apart while another holds it.
//
// A writer lives on the caller's stack for one operation; the subclasses
// (DBOperationLogWriters.h) name the operation, its switch in the settings
// (HDBLibraryLogConf.h) and its details.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/values/HDate.h"

class HObject;

class HDBLibraryLogWriter {
public:
    explicit HDBLibraryLogWriter(uint32_t did) : m_did(did) {}
    virtual ~HDBLibraryLogWriter() = default;

    // 1 when the line was written or the operation is switched off, 0 when
    // it could not be written; never throws for a file error.
    virtual int Write();
    // "YYYY/MM/DD" and "HH:MM:SS" of the request time.
    virtual std::string GetDate() const;
    virtual std::string GetTime() const;
    // Empty outside a request, or without a logged-in user.
    virtual std::string GetClientAddress() const;
    virtual std::string GetUserId() const;
    virtual std::string GetUserName() const;
    virtual std::string GetOperationName() const = 0;
    virtual std::string GetDetails() const = 0;
    virtual std::string GetRecordTitle() const { return {}; }
    // True when the database's settings switch the operation off;
    // HServerException 501 for an unknown database.
    virtual bool IsDisabled() const = 0;
    // The database whose log takes the line.
    virtual uint32_t GetApp() const { return m_did; }

    // The detail fragments, each "<label>=<value>".
    // "絞り込み=<query name>", "(すべて)" for 0 or an unknown id.
    std::string FormatQueryDetail(uint32_t queryID) const;
    // Empty for an empty text.
    std::string FormatSimpleSearchDetail(const std::string& text) const;
    // Empty for 0.
    std::string FormatRecordIdDetail(uint32_t number) const;
    std::string FormatFieldIdDetail(uint32_t fieldID) const;
    // "ビュー=<form view name>", "(すべて)" for 0 or an unknown id.
    std::string FormatViewDetail(uint32_t formViewID) const;
    // Empty for 0.
    std::string FormatRecordCountDetail(uint32_t count) const;
    // A graph's "集計=<name>(GRID:<id>)", else a totaling's
    // "集計=<name>(TID:<id>)"; empty for 0 or an unknown id.
    std::string FormatTotalingDetail(uint32_t id) const;
    static std::string GetAllText() { return "(すべて)"; }
    // Also for 0.
    std::string FormatCommentNumberDetail(int32_t number) const;
    // The settings' "Extend" with each "%<fid>F" replaced by the record's
    // value of that field (line breaks as blanks, over 20 characters cut to
    // 20 and "..."); empty without settings or "Extend".
    std::string GetRecordTitleText(int32_t number) const;
    // Empty for an empty name.
    std::string FormatFileNameDetail(const std::string& name) const;

    // Makes "DB/logs/<did>" below the file folder as far as missing.
    bool EnsureLogDirectory() const;
    // Removes the database's log files dated on or before last; the number
    // removed, -1 when the folder cannot be made or read. Files whose names
    // are no log date stay.
    int DeleteLibraryLogFiles(const HDate& last) const;
    bool DeleteLogFile(const HDate& date) const;

protected:
    // The database's inner object (read-only); 501 for an unknown id.
    HObject* Inner() const;
    // The name of the member of the inner's list with that id; empty when
    // there is none.
    std::string MemberName(const char* list, uint32_t id) const;

    uint32_t m_did;
};

// The log file names: "<file folder>/DB/logs/<did>/logYYYYMMDD.csv".
class HDBLibraryLogName {
public:
    static std::string FormatPath(uint32_t did, const HDate& date);
    static std::string GetDirectory(uint32_t did);
    // The date of a name whose first "." stands at byte 11 or later: the
    // eight digits before it, read even when they form no valid date.
    static bool ParseDate(const std::string& name, HDate& date);
};

// One CSV line of the fields, CR LF at its end (UTF-8): every field quoted,
// its quotes doubled, a leading "=", "+", "-" or "@" behind a "'".
std::string FormatLibraryLogLine(const std::vector<std::string>& fields);
// Appends the UTF-8 line in Shift_JIS to the file (made when missing) as
// one write under the file's lock; false when it cannot be written.
bool AppendLibraryLogLine(const std::string& path, const std::string& line);

// The join of detail parts: "," between two non-empty parts.
void JoinLogDetail(std::string& details, const std::string& part);
