// ReportAccess: the rights checks that the report operations make in their
// first lines, before anything is changed. The administrator passes the
// manager and writer tests.
#pragma once

#include <cstdint>

class HReport;

// The logged-in user's id; HServerException 10102 for a guest.
uint32_t RequireReportLogin();
// A login and the right to manage reports (the form, the managers, saved
// queries); HQVException 16701 otherwise.
void RequireReportManager();
// The same from a form posted with the session's key (HQVException
// 14011 otherwise): the changes of the form and the saved queries.
void RequireReportManagerPost();
// A login and a report the user may read ("Readable"); HQVException 16702
// otherwise.
void RequireReportReadable(HReport* report);
// A login as the report's writer or as the administrator; HServerException
// 10103 otherwise.
void RequireReportWriter(HReport* report);
// The administrator (10104, 10102 for a guest) with a form post (14011).
void RequireReportAdmin();
