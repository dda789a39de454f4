// The stored classes of the reports, registered by their class names so
// that a store re-creates its reports.
#pragma once

// Registers every report class; calling it again changes nothing.
void RegisterReportClasses();
