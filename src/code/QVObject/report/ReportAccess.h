// ReportAccess: the rights checks that the report operations make in their
// first lines, before anything is changed. The administrator passes the
// manager test.
#pragma once

#include <cstdint>

// The logged-in user's id; HServerException 10102 for a guest.
uint32_t RequireReportLogin();
// A login and the right to manage reports (the form, the managers, saved
// queries); HQVException 16701 otherwise.
void RequireReportManager();
