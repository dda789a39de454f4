// The definition side of the workflow: folders grouping the forms, the
// forms with their descriptive settings, their order and deletion. Every
// operation checks the acting user's manager rights first: a new folder
// needs a workflow manager, everything on an existing folder or form a
// manager of it as well (the administrator passes). Ids are of "Folders"
// and "Forms"; a missing one is HServerException 501.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/values/HValue.h"

class HObject;
class HTarget;

using HWorkFlowIds = std::vector<uint32_t>;

// A new folder named so (10204 for an empty name) holding the listed forms
// that exist, with the listed managers as given; its id.
uint32_t AddFolder(const char* name, const HWorkFlowIds& formIDs, const HWorkFlowIds& managerIDs);
// The folder's name, forms and managers (each once) replaced.
void ModifyFolder(uint32_t folderID, const char* name, const HWorkFlowIds& formIDs, const HWorkFlowIds& managerIDs);
// The folder goes; its forms are then in no folder. A form post is needed.
void DeleteFolder(uint32_t folderID);

// A new form in the folder (0: none) with the default memo; its id.
uint32_t AddForm(const char* name, uint32_t folderID, const char* explain);
// A new form in the folder with the source's items (calculations referring
// only to number, calculation and route-search items before them), route,
// memo and subject settings; its id. Needs the source's manager.
uint32_t CopyForm(uint32_t sourceFormID, const char* name, uint32_t folderID, const char* explain);
// Name, description and folder of the form, with its renewal marks.
void ModifyForm(uint32_t formID, const char* name, uint32_t folderID, const char* explain);
void SetFormDetail(uint32_t formID, const char* detail);
void SetFormSubject(uint32_t formID, const char* defaultText, const char* comment, const HValue& necessary);
// 1 when the form was removed, 0 when requests still refer to it and it was
// only marked deleted. A form post is needed.
int DeleteForm(uint32_t formID);
// One place up or down in the folder's order (0: the global order),
// jumping over the deleted forms next to it; whether it moved.
bool MoveForm(bool up, uint32_t formID, uint32_t folderID);

// The form leaves its folder for the one given (0: none; the same folder
// changes nothing); 501 for a folder that does not exist. No check: the
// callers have checked.
void SetFormFolder(HTarget* form, uint32_t folderID);
// "RenewUID" and "TimeStamp" of a changed form.
void SetRenewInfo(HObject* object, uint32_t userID, int32_t time);
// The same for the acting user at the request time.
void RenewForm(HObject* form);
// The form, for an operation that changes it: 10102 for a guest, 501 when
// absent, 16308 unless the acting user manages it.
HTarget* GetManagedForm(uint32_t formID);
