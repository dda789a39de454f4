// The object tree of the reports below the system object's "Report" root
// (store "Report") and the acting user's personal report object (store
// "Personal"). Every report operation reaches its objects through these
// lookups. The root is never made (501 when missing); the objects said to
// be made are made on first use. None of them makes a report.
#pragma once

#include <cstdint>
#include <vector>

class HObject;
class HProperties;
class HReport;
class HTarget;

// The root "Report"; HServerException 501 when the system has none.
HTarget* GetReportRoot();
// "Reports" ("TreeSet", made): every report by object id.
HObject* GetReports();
// The report of that id, or null.
HReport* FindReport(uint32_t reportID);
// The same report; HServerException 501 when there is none.
HReport* GetReport(uint32_t reportID);
// The report exists and its "Readable" is non-empty.
bool IsReadable(uint32_t reportID);
// The report exists and is accessible by the logged-in user.
bool ContainsUser(uint32_t reportID);

// The logged-in user's "Personal"/"Report" (made); 501 without a personal
// object, 10102 for a guest.
HTarget* GetPersonalReport();

// The user's entry of "Users" ("DWordMap", made): made with "UID" and the
// user's "Name" when absent; HServerException 501 for an id that is no user.
HObject* GetUserData(uint32_t userID);
// The same entry or null; makes nothing.
HObject* FindUserData(uint32_t userID);
// The id names a user of the system's "Users".
bool IsExistingUser(uint32_t userID);
// That user of the system's "Users", or null.
HObject* FindReportUser(uint32_t userID);
// The first system user whose "Name" equals the text, ASCII case ignored;
// null when none.
HObject* FindUserByName(const char* name);
// Every system user of that name, ASCII case ignored; the import takes a
// writer by name only when the name is unambiguous.
std::vector<uint32_t> FindUsersByName(const char* name);

// True while the root's "Authorize" is empty; otherwise when "Managers"
// holds the logged-in user.
bool IsCurrentUserManager();
// The administrator, or a manager listed while "Authorize" is set: who may
// set the managers and write reports in another user's name.
bool IsAdminOrListedManager();
// Empties "Managers"; off clears "Authorize", on sets it and lists every
// argument named "Managers" once. Only the administrator, or a listed
// manager while "Authorize" is set, with a form post (16701 otherwise,
// 10102 for a guest, 14011 without a form post).
void SetManager(bool on, const HProperties& arguments);
// HQVException 16723 when "Reports" holds the configured limit already.
void CheckReportLimit();
