// ReportWriting: a checked working draft becomes a stored report, or the
// changes of one; reports turn private or public and are deleted one by
// one or by age. Writing keeps the companies' report lists, the date list
// ("Calendar"), the subscribers and their received lists in step, and
// moves the draft's files into the folder "Report" once the stores have
// committed. Changing a report is for its writer or the administrator.
#pragma once

#include <cstdint>

class HReport;
class HValue;

// A report from the working draft for the acting user (a report of the
// draft's event when it has one that is not gone); its id.
uint32_t Entry(bool isPrivate);
// A report from the working draft by the writer at the time; its id.
// HQVException 16723 at the report limit, before anything is made.
uint32_t CreateReport(uint32_t writerID, const char* writerName, int32_t time, bool isPrivate);
// The report (501 when missing; writer or administrator, 10103) takes the
// working draft's contents; 1 when the acting user may still read it.
int Modify(uint32_t reportID);
// Removes the report and everything that names it (writer or
// administrator, 10103); an unknown id does nothing.
void Delete(uint32_t reportID);
// Removes every report last active ("MTime") before the time stamp; the
// administrator's, with a form post.
void DeleteAll(int64_t before);
// DeleteAll before the start of the day of the date value; 10401 for a
// value that is no valid date.
void DeleteAllBefore(const HValue& date);
// Unhooks the report from everything that names it and queues its files
// for removal; run before the report object goes.
void DeleteReportData(HReport* report);
// Makes the report private (501 when missing; 16703 unless the acting user
// may access it); who can no longer access it stops following it. An
// already private report stays as it is.
void MakePrivate(uint32_t reportID);
// Makes the report public (501 when missing; writer or administrator).
void MakePublic(uint32_t reportID);
// An entry of the company (0 for one known by name only) under the name in
// the report's "Companies", and the report in the company's report list on
// the report's date: 10204 for an empty name, 501 for a missing report.
void AddImportedCompany(uint32_t reportID, uint32_t companyID, const char* name);
