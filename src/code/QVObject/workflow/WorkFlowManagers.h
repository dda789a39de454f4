// Who manages the workflow definitions: the manager mode of the whole
// application ("Authorize" with its "Managers"), the managers of each
// folder, and the tests built on them for forms and requests. The tests
// answer for the logged-in user.
#pragma once

#include <cstdint>
#include <vector>

class HObject;

// "Authorize" empty (open mode): everybody; else the users in "Managers".
bool IsManager();
// The user is in the folder's "Managers" ("Authorize" is not read); 501
// for a folder id that does not exist.
bool IsFolderManager(uint32_t folderID);
bool ManagesFolder(HObject* folder);
// A form in a folder: that folder's test; a form in none: true. 501 for a
// form id that does not exist.
bool IsFormManager(uint32_t formID);
bool ManagesForm(HObject* form);
// A request with a form: that form's test; without: true. 501 for a
// request id that is not sent.
bool IsWorkManager(uint32_t requestID);
bool IsWorkFormManager(HObject* work);
// The logged-in user may act on another user's request as its manager:
// the administrator, or a user named in the root's "Managers" who manages
// the request's form. The open mode, which makes everybody a manager of
// the definitions, names nobody here.
bool IsRequestManager(HObject* work);

// The manager settings change only by a form post of the administrator or,
// in the restricted mode, of a listed manager; else HWorkFlowException
// 16308 (HQVException 14011 without the form post). In the open mode only
// the administrator may restrict it.
//
// authorize 0: the open mode, folder managers untouched. Otherwise the
// restricted mode with the listed managers, each folder keeping only those
// of its managers who are still listed.
void SetManagers(int authorize, const std::vector<uint32_t>& managerIDs);
// grant: the user becomes a manager (restricted mode) and manages exactly
// the listed folders; else he is removed from every list.
void ModifyManager(uint32_t userID, bool grant, const std::vector<uint32_t>& folderIDs);
// Every folder gains every manager (in the open mode every user) it lacks;
// the administrator's (10104).
void UpdateManagers();
// The same without the check, for the data upgrade, which runs with no
// administrator; no page reaches it.
void RefreshManagersForUpgrade();
