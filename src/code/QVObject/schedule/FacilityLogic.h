// FacilityLogic: the reservable facilities (system collection "Facilities",
// class "Record") and their groups ("FacilityGroups"), each facility with at
// most one image kept below the file folder as "Facility/<entry id>". The
// list is system-wide data, so every change is the administrator's (10102 for
// a guest, 10104 for another user). Names are checked before anything is
// written; image files move or go only after the stores are committed.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/common/CsvRowImport.h"
#include "QVObject/schedule/CalendarLogicAccess.h"

class HFacilitySearch;
class HObject;

// An uploaded image waiting in a temporary file of the request.
struct HFacilityImage {
    std::string fileName; // the name the browser sent
    std::string path;     // where the upload lies now
    int32_t size = 0;
};

// The new facility's id. A name that is not well-formed UTF-8 is
// HServerException 10204; an unknown group id 501.
uint32_t AddFacility(const char* name, const char* memo, uint32_t groupId, const HFacilityImage* image);
// Without an image and without deleteImage the stored image stays; with
// either the old image goes. 501 for an unknown facility or group.
int ModifyFacility(uint32_t facilityId, const char* name, const char* memo, uint32_t groupId,
                   const HFacilityImage* image, bool deleteImage);
// Events that reserved a removed facility keep its id.
int RemoveFacility(uint32_t facilityId);
int RemoveFacilities(const HIdList& facilityIds);
int RemoveAllFacilities();

uint32_t AddFacilityGroup(const char* name);
int ModifyFacilityGroup(uint32_t groupId, const char* name);
// The group objects only; their facilities stay, without a group.
int RemoveFacilityGroup(uint32_t groupId);
// Every id is looked up first: an unknown one (501) removes none.
int RemoveFacilityGroups(const HIdList& groupIds);
int RemoveAllFacilityGroups();

// One row of the facility CSV import: id text, name, group name, memo. An id
// of digits naming an existing facility updates it; any other row adds one.
// A group name not yet known makes the group. Answers 0, or the row's error:
// 10204 for a blank name, 10207 for a name with a line break.
int ImportFacilityRow(const HCsvRow& row);

// The process's facility search, emptied from its last use and bound to the
// collection; null when the object is no collection. Only a stored id list
// ("List") is searched; any other collection gives no hits.
HFacilitySearch* GetFacilitySearch(HObject* collection);
