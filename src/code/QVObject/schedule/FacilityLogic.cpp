// Facilities and facility groups (see FacilityLogic.h). A facility links to
// its group with the type-1 relation "Group" whose mirror is the group's
// relation list "Facilities", so either side finds the other.
#include "QVObject/schedule/FacilityLogic.h"

#include <cstring>
#include <string>

#include "QVObject/schedule/HFacilitySearch.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HTarget.h"
#include "objects/shell/ImageFiles.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Thrown by RequireValidName for ill-formed text, but returned as a plain result by
// ImportFacilityRow for a blank name.
constexpr int kBadName = 10204;
constexpr int kNameWithLineBreak = 10207;
constexpr int kNotFound = 501;
constexpr const char* kImageFolder = "Facility";

// Throws instead of returning an object that is no collection, so callers use the result untested.
// Lookups and object creation take this HObject form; Collection gives the list interface of the
// same object.
HObject* SystemCollection(const char* name)
{
    HObject* collection = GetGeneralSystem()->GetObject(name);
    if (!InterfaceOf<HCollection>(collection))
        HTHROW(HServerException, kNotFound);
    return collection;
}

HCollection* Collection(const char* name)
{
    return InterfaceOf<HCollection>(SystemCollection(name));
}

// Callers rely on an unknown id being refused in here: they use the result untested, and
// RemoveFacilities calls this for the refusal alone.
HTarget* FindFacility(uint32_t facilityId)
{
    return InterfaceOf<HTarget>(GetItemByID(SystemCollection("Facilities"), facilityId, IFACE_TARGET));
}

HTarget* FindGroup(uint32_t groupId)
{
    return InterfaceOf<HTarget>(GetItemByID(SystemCollection("FacilityGroups"), groupId, IFACE_TARGET));
}

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

// Checks the encoding only, with null taken as empty text. Blank names and line breaks are tested
// in ImportFacilityRow.
void RequireValidName(const char* name)
{
    if (!IsWellFormedUTF8(OrEmpty(name), static_cast<int32_t>(std::strlen(OrEmpty(name)))))
        HTHROW(HServerException, kBadName);
}

HValue RequestTime()
{
    return HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime());
}

// Image entry 42 lies at "Facility/42" below the file directory. The number is the id of the entry
// in "Files", not of the facility; storing and removing must both take the path from here to meet
// the same file.
std::string ImagePath(uint32_t entryId)
{
    return std::string(GetGeneralSystem()->GetFileDirectory()) + "/" + kImageFolder + "/" + std::to_string(entryId);
}

void SetFacilityFileInfo(HObject* entry, const HFacilityImage& image)
{
    entry->SetProperty("FileName", image.fileName.c_str());
    entry->SetProperty("TimeStamp", RequestTime());
    entry->SetProperty("Size", image.size);
    // Reads the upload at its first place, because the move to ImagePath has not run yet. The
    // property is left out when the reader gives 0.
    if (const int orientation = GetJpegExifOrientation(image.path.c_str()))
        entry->SetProperty("ExifOrientation", orientation);
}

// Adds the image entry to "Files" and queues the upload's move to the
// entry's path, which runs after the commit.
void AddFacilityImage(HObject* facility, const HFacilityImage& image)
{
    HObject* files = GetChildObject(facility, "Files", IFACE_COLLECTION, "List");
    HPersist* entry = CreateObjectByClassName(HTarget::kClassName, files);
    SetFacilityFileInfo(entry, image);
    if (!InterfaceOf<HCollection>(files)->AddTail(entry))
        HTHROW(HServerException, 502);
    // Queued last, so an entry that could not be added leaves no move behind.
    GetGeneralSystem()->GetFileActions().QueueFileMove(image.path.c_str(), ImagePath(entry->GetID()).c_str(), false);
}

void RemoveFacilityFiles(HObject* facility)
{
    HCollection* files = InterfaceOf<HCollection>(facility->GetObject("Files"));
    if (!files)
        return;
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    // The paths are built from the entry ids, so the removals have to be queued before RemoveAll
    // drops the entries.
    for (HIterator* it = files->GetIterator(); it && it->HasNext();) {
        if (HObject* entry = it->GetNext())
            actions.QueueFileRemove(ImagePath(entry->GetID()).c_str());
    }
    files->RemoveAll();
}

// The group is looked up before the facility changes, so an unknown group
// id refuses the request with nothing written.
void SetFacilityFields(HTarget* facility, const char* name, const char* memo, uint32_t groupId)
{
    RequireValidName(name);
    HTarget* group = groupId ? FindGroup(groupId) : nullptr;
    facility->SetProperty("Name", OrEmpty(name));
    facility->SetProperty("Memo", OrEmpty(memo));
    // For a facility in group 5, a request for 5 leaves the link alone, 8 removes the old link and
    // adds the new one, and 0 only removes it. "Version" is not touched here.
    HObject* current = facility->GetRelation("Group", RELATION_LIST_LINK, nullptr);
    if (current && group && current->GetID() == group->GetID())
        return;
    if (current)
        facility->RemoveRelation("Group");
    if (group && !facility->AddRelation("Group", group, "Facilities", RELATION_LIST_LINK))
        HTHROW(HServerException, 502);
}

void SetFacilityGroupName(HObject* group, const char* name)
{
    RequireValidName(name);
    group->SetProperty("Name", OrEmpty(name));
    group->SetProperty("Version", RequestTime());
}

uint32_t CreateFacility(const char* name, const char* memo, uint32_t groupId, const HFacilityImage* image)
{
    HObject* facilities = SystemCollection("Facilities");
    RequireValidName(name);
    // The result is dropped; the lookup is there for its refusal. SetFacilityFields looks the
    // group up again, but by then the new record is already in the collection.
    if (groupId)
        FindGroup(groupId);
    HPersist* created = CreateObjectByClassName(HRecord::kClassName, facilities);
    if (!InterfaceOf<HCollection>(facilities)->AddTail(created))
        HTHROW(HServerException, 502);
    auto* facility = InterfaceOf<HTarget>(created);
    SetFacilityFields(facility, name, memo, groupId);
    facility->SetProperty("Version", RequestTime());
    if (image)
        AddFacilityImage(facility, *image);
    return facility->GetID();
}

uint32_t CreateFacilityGroup(const char* name)
{
    HObject* groups = SystemCollection("FacilityGroups");
    RequireValidName(name);
    HPersist* group = CreateObjectByClassName(HTarget::kClassName, groups);
    if (!InterfaceOf<HCollection>(groups)->AddTail(group))
        HTHROW(HServerException, 502);
    // Names the same pair, "Facilities" and "Group", that SetFacilityFields passes to AddRelation.
    // The two places have to agree for the mirror to work.
    GetRelationObject(group, "Facilities", RELATION_LIST, "Group", HRelationList::kClassName);
    SetFacilityGroupName(group, name);
    return group->GetID();
}

int RemoveOneFacility(uint32_t facilityId)
{
    // The image entries are reached through the facility, so their files are queued for removal
    // while it still exists.
    RemoveFacilityFiles(FindFacility(facilityId));
    return Collection("Facilities")->RemoveByID(facilityId);
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// Columns count from 1, and 0 must not be passed. A row that is too short gives empty text, so
// trailing columns may be left out. The empty string is static because a reference to it is
// returned.
const std::string& Column(const HCsvRow& row, size_t number)
{
    static const std::string kEmpty;
    return number <= row.size() ? row[number - 1] : kEmpty;
}

// An empty name means no group, id 0. An unknown name creates the group, so an import needs no
// groups prepared beforehand.
uint32_t GroupIdByName(const std::string& name)
{
    if (name.empty())
        return 0;
    if (HObject* group = FindItemByProperty(SystemCollection("FacilityGroups"), name.c_str(), "Name", 0))
        return group->GetID();
    return CreateFacilityGroup(name.c_str());
}

// An id text of digits that names an existing facility; null otherwise.
HTarget* FacilityOfIdText(const std::string& text)
{
    // Ten digits are enough for the largest 32-bit id, 4294967295, and keep stoull within its
    // range. A text such as 9999999999 still passes here and is turned down by the UINT32_MAX test
    // below.
    if (!IsDigits(text.c_str()) || text.size() > 10)
        return nullptr;
    const unsigned long long id = std::stoull(text);
    HCollection* facilities = Collection("Facilities");
    // ContainsID is asked first because FindFacility would refuse the request for an unknown id,
    // while the import wants null so that it can create a facility instead.
    if (id == 0 || id > UINT32_MAX || !facilities->ContainsID(static_cast<uint32_t>(id)))
        return nullptr;
    return FindFacility(static_cast<uint32_t>(id));
}

}  // namespace

uint32_t AddFacility(const char* name, const char* memo, uint32_t groupId, const HFacilityImage* image)
{
    // The right is checked in the public functions; the helpers above do not check it, so a new
    // entry point that calls them has to do so itself.
    CheckScheduleAdministrator();
    return CreateFacility(name, memo, groupId, image);
}

int ModifyFacility(uint32_t facilityId, const char* name, const char* memo, uint32_t groupId,
                   const HFacilityImage* image, bool deleteImage)
{
    CheckScheduleAdministrator();
    HTarget* facility = FindFacility(facilityId);
    SetFacilityFields(facility, name, memo, groupId);
    facility->SetProperty("Version", RequestTime());
    // With neither a new image nor the delete flag, the stored image stays. Otherwise the old
    // files go first, also when an image is given, so the new one replaces them, and it is added
    // even if deleteImage is set.
    if (!image && !deleteImage)
        return 1;
    RemoveFacilityFiles(facility);
    if (image)
        AddFacilityImage(facility, *image);
    return 1;
}

int RemoveFacility(uint32_t facilityId)
{
    CheckScheduleAdministrator();
    return RemoveOneFacility(facilityId);
}

int RemoveFacilities(const HIdList& facilityIds)
{
    CheckScheduleAdministrator();
    // Every id is looked up first, so an unknown one removes nothing.
    for (uint32_t id : facilityIds)
        FindFacility(id);
    for (uint32_t id : facilityIds)
        RemoveOneFacility(id);
    return 1;
}

int RemoveAllFacilities()
{
    CheckScheduleAdministrator();
    HCollection* facilities = Collection("Facilities");
    // RemoveAll on the collection queues no file removals in this code, so each facility's images
    // are queued first, while their entries can still be read.
    for (HIterator* it = facilities->GetIterator(); it && it->HasNext();) {
        if (HObject* facility = it->GetNext())
            RemoveFacilityFiles(facility);
    }
    facilities->RemoveAll();
    return 1;
}

uint32_t AddFacilityGroup(const char* name)
{
    CheckScheduleAdministrator();
    return CreateFacilityGroup(name);
}

int ModifyFacilityGroup(uint32_t groupId, const char* name)
{
    CheckScheduleAdministrator();
    SetFacilityGroupName(FindGroup(groupId), name);
    return 1;
}

int RemoveFacilityGroup(uint32_t groupId)
{
    CheckScheduleAdministrator();
    FindGroup(groupId);
    return Collection("FacilityGroups")->RemoveByID(groupId);
}

int RemoveFacilityGroups(const HIdList& groupIds)
{
    CheckScheduleAdministrator();
    // A separate pass, so that an unknown id refuses the request before the first group is
    // removed.
    for (uint32_t id : groupIds)
        FindGroup(id);
    HCollection* groups = Collection("FacilityGroups");
    for (uint32_t id : groupIds)
        groups->RemoveByID(id);
    return 1;
}

int RemoveAllFacilityGroups()
{
    CheckScheduleAdministrator();
    Collection("FacilityGroups")->RemoveAll();
    return 1;
}

// The columns are id, name, group name and memo. The row "7", "Room A", "Floor 2", "Projector"
// changes facility 7 if it exists; otherwise it creates a facility, and the 7 is not passed on as
// its id. A blank name or one with a line break comes back as a code, ill-formed text as an
// exception, and 0 means the row was taken.
int ImportFacilityRow(const HCsvRow& row)
{
    CheckScheduleAdministrator();
    const std::string& name = Column(row, 2);
    if (IsBlank(name.c_str()))
        return kBadName;
    if (HasLineBreak(name))
        return kNameWithLineBreak;
    // Checked before the group is resolved, since GroupIdByName may create a group that a refused
    // row should not bring about.
    RequireValidName(name.c_str());
    const uint32_t groupId = GroupIdByName(Column(row, 3));
    if (HTarget* facility = FacilityOfIdText(Column(row, 1)))
        SetFacilityFields(facility, name.c_str(), Column(row, 4).c_str(), groupId);
    else
        CreateFacility(name.c_str(), Column(row, 4).c_str(), groupId, nullptr);
    return 0;
}

HFacilitySearch* GetFacilitySearch(HObject* collection)
{
    // One instance serves all calls. Each call resets it for the given collection, so a pointer
    // from an earlier call then refers to the new search; finish one search before asking for the
    // next. The result is null when the reset fails.
    static HFacilitySearch search;
    return search.ResetFor(collection) ? &search : nullptr;
}
