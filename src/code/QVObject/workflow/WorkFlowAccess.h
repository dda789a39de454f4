// The workflow's access checks, called in the first lines of every
// operation that reads or changes another user's request or the
// definitions, before anything is written. The administrator passes every
// manager check.
#pragma once

#include <cstdint>

class HObject;

// The logged-in user's id; HServerException 10102 for a guest.
uint32_t RequireWorkFlowLogin();
// The request is readable by the logged-in user; else HServerException 501,
// as if it did not exist.
void RequireRequestReadable(HObject* work);
// The logged-in user is the request's applicant; else HWorkFlowException
// 16308.
void RequireApplicant(HObject* work);
// The logged-in user is a workflow manager (IsManager); else 16308.
void RequireWorkFlowManager();
// The logged-in user is a workflow manager and manages the form (a form in
// no folder is every manager's); else 16308.
void RequireFormManager(HObject* form);
// ... and the folder (null: no folder).
void RequireFolderManager(HObject* folder);
// The request is a form post with the session's form key; else 14011.
void RequireWorkFlowFormPost();
