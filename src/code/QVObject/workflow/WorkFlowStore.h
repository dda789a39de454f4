// The object tree of the workflow below the system object's "WorkFlow"
// root: the set of sent requests, the per-user boxes and settings, the
// personal and editing drafts, and the definitions' folders, forms and
// lists. Every workflow operation reaches its objects through these
// lookups; objects said to be created are made on first use.
#pragma once

#include <cstdint>

class HObject;
class HTarget;
class HWorkFlowWork;

// The root "WorkFlow" (never made); HServerException 405 when the store is
// not open.
HTarget* GetRoot();
// The same, or null when the store is not open.
HTarget* FindRoot();
// "Collection" (created as "WorkFlowCollection"): every sent request.
HObject* GetCollection();
// The same, or null (never created).
HObject* FindCollection();
// The sent request of that id; HServerException 501 when absent.
HWorkFlowWork* GetWork(uint32_t requestID);
// The same or null (nothing is created).
HWorkFlowWork* FindWork(uint32_t requestID);
// The object's "Titles", created of the class when one is given (501 when
// missing without one).
HObject* GetTitles(HObject* object, const char* className);
// The user's entry of "WorkBoxes" and of "Users" (both maps created); the
// "Users" entry is created with "UID".
HTarget* GetWorkBoxes(uint32_t userID);
HTarget* GetWorkFlowUser(uint32_t userID);
// The logged-in user's personal "WorkFlow" (created); HServerException
// 10102 for a guest.
HTarget* GetPersonalWorkFlow();
// Its "DraftWorks" ("TreeSet", created): the saved drafts.
HObject* GetDraftWorks();
// The request's draft object's "Draft" and its "Work" (both created); 501
// when the request names no draft object.
HTarget* GetWorkDraftRoot();
HTarget* GetEditingWork();
// The editing draft holds a "Work" (nothing is created).
bool HasWorkDraft();
// The root's "AllowChangeRoute" as a boolean.
bool IsRouteChangeAllowed();
// HWorkFlowException 16332 when the collection holds as many requests as
// the server's "WorkFlowCount" limit or more.
void CheckWorkCount();

// The definitions: "Folders", "Forms" ("List"), "Managers", "Titles"
// ("Items"), all created.
HObject* GetFolders();
HObject* GetForms();
// "Forms", or null (never created).
HObject* FindForms();
HObject* GetManagers();
HObject* GetTitleNames();
// A folder or form by id; HServerException 501 when absent.
HTarget* GetFolder(uint32_t folderID);
HTarget* GetForm(uint32_t formID);
// The folder or form, or null for 0 or an id not present.
HTarget* FindFolder(uint32_t folderID);
HTarget* FindForm(uint32_t formID);
