// The workflow's late-bound parts, bound once at program start: the
// notices and mails of the route, and who may read an object of the
// "WorkFlow" store or a file of its file area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;

// Binds the route's notice hooks and the "WorkFlow" read rules.
void InstallWorkFlowHooks();

// A request by its "Readable"; a form or a folder for every logged-in user;
// anything else for the administrator.
bool MayReadWorkFlowObject(HObject* object, uint32_t storeId);
// WorkFlow/<file id>: by the "Readable" of the request its file object's
// "WID" names and whose "Files" hold it; a file object without that owner
// (older data) is the administrator's.
bool MayReadWorkFlowFile(const std::vector<std::string>& path);
