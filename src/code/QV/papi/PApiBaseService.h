// The Base service: the users, organizations and personal groups a client
// syncs, their lookups by id and login name, the application list, and the
// download of a file of the main store's area.
#pragma once

class HCollection;
class HPApiCommand;
class HValue;

const HValue* BaseGetUserVersions(HPApiCommand& command);
const HValue* BaseGetOrganizationVersions(HPApiCommand& command);
const HValue* BaseGetMyGroupVersions(HPApiCommand& command);
const HValue* BaseGetUsersById(HPApiCommand& command);
const HValue* BaseGetOrganizationsById(HPApiCommand& command);
const HValue* BaseGetMyGroupsById(HPApiCommand& command);
const HValue* BaseGetUsersByLoginName(HPApiCommand& command);
const HValue* BaseGetApplicationInformation(HPApiCommand& command);
// The main store's file area has no read rule of its own, so only the
// administrator may download from it (else HServerException 10103).
const HValue* BaseFileDownload(HPApiCommand& command);
// The "...Versions" answer of a collection (null: empty) whose objects
// carry a "Version": the client's items of that name against them.
const HValue* PApiCollectionVersions(HPApiCommand& command, HCollection* collection, const char* item);
// The actions whose answer is the page's own.
const HValue* PApiNoWork(HPApiCommand& command);
