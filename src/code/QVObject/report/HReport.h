// Notes on this folder (QVObject/report):
//
// What this folder holds: reports: records and the report store with its read
// rule and limit, the form and personal settings, working and saved drafts
// (also from schedule events), exceptions, writing, modifying and deleting
// reports (`ReportWriting`), notification, subscription and read state
// (`ReportNotify`), reports for schedule events and a moved event's date, the
// lists by date and per user with their search (`HReportDateCollection`,
// `HReportCollection`), search conditions and saved queries
// (`ReportQueries`), comments with numbers, files and mentions, and simple
// replies (`ReportComments`, `ReportAlerts`), the CSV import
// (`ReportCsvImport`: a row checked whole before its report is written; the
// writer by id or by a name exactly one user has).
//
// The report CSV import returns its failed rows by line, but no command turns
// them into the page's "Errors". A mobile recipient's pending-request mail
// carries no link, because the smartphone link maker is not bound.
//
// HReport: a stored business report ("Report"). Its content is properties,
// children ("Companies", "Members", "Notify", "Files", ...) and one record
// value per form item; two properties are computed for the pages and the
// lists: the partner company text and whether the acting user may read it.
#pragma once

#include <cstdint>

#include "objects/model/HRecord.h"

class HReport : public HRecord {
public:
    static constexpr const char* kClassName = "Report";
    using HRecord::HRecord;
    const char* ClassName() const override { return kClassName; }
    // "Company" (the first company's name, "+" appended when more follow)
    // and "Readable" (any letter case) are computed; other names read the
    // stored property.
    const HValue* GetProperty(const char* name) override;
    // The user wrote the report, is in its "Notify" list or is one of its
    // "Members". Never true for 0.
    bool IsAccessibleBy(uint32_t userID);
};
