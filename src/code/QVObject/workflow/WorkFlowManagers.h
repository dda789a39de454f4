// Who manages the workflow definitions: the manager mode of the whole
// application ("Authorize" with its "Managers"), the managers of each
// folder, and the tests built on them for forms and requests. The tests
// answer for the logged-in user.
#pragma once

#include <cstdint>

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
