// PersonalLogic: the signed-in user's own settings: draft files and the
// request's drafts, marks, saved search conditions and switches below his
// personal root; the top-page layout and its portlets; his personal groups
// and the parts of his user entry he may edit; his start and header menus.
// Every operation acts on the session's user alone: a guest is refused with
// HServerException 10102 before anything is read or written, and ids name
// only the user's own objects (another user's id is simply not found). The
// time stamps written are the request time of the system object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/common/PersonalRoot.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"

class HFileActions;
class HObject;
class HProperties;
class HTarget;
class HUploadedFile;
class HVector;

// The fields of a schedule search as the schedule's search form gives them.
struct HScheduleSearchCondition {
    std::string text;
    int32_t tl = 0;
    int32_t ci = 0;
    int32_t mm = 0;
    int32_t chk = 0;
    HValue cgid;
    HValue fgid;
    HDate startDate = HDate::None();
    HDate endDate = HDate::None();
    std::vector<uint32_t> userIDs;
    std::vector<uint32_t> facilityIDs;
};

namespace HPersonalLogic {

// --- Stored files and draft files.

// Queues the save of the upload to directory/id1(/id2) below the file
// folder; false, nothing queued, for a null directory or a path that cannot
// be made.
bool SaveUploadAsStoredFile(HFileActions& actions, HUploadedFile* upload, const char* directory, uint32_t id1,
                            uint32_t id2);
// The draft file's id, or 0 when the upload is over the send limit of the
// mail ("Mail", ASCII case ignored) or else the cabinet's attached-file
// limit; nothing is written then. userID 0 stands for the signed-in user;
// another user's id is HServerException 10103 (the bytes would land in his
// area).
uint32_t AddDraftFileFromUpload(HUploadedFile& upload, bool skipSizeCheck, const char* application,
                                uint32_t userID);
// Copies the stored file directory/id1(/id2) into a draft file ("Size" -1
// when it is missing); HServerException 10103 when the signed-in user may
// not read it.
uint32_t AddDraftFileFromStoredFile(const char* fileName, const char* directory, uint32_t id1, uint32_t id2);
// Copies file fileID of the field of a custom database's record (by its
// number) into a draft file; when the source is gone, "Size" is -1 and an
// old copy in the slot is removed. HServerException 10103 unless the record
// holds that file and the signed-in user may read the record.
uint32_t AddDraftFileFromRecordFile(const char* fileName, uint32_t databaseID, uint32_t recordNumber,
                                    uint32_t fieldID, uint32_t fileID);

// --- The request's drafts (HServerException 101 without a draft object).

HVector* GetIDDraft();
// Empties "IDs" and appends the ids; their count.
int32_t SetIDDraft(const std::vector<uint32_t>& ids);
HVector* GetCSVDraft();
// Empties "CSVItems", then appends each text: ASCII digits alone as an
// unsigned number, anything else as the text.
void SetCSVItem(const std::vector<std::string>& texts);

// --- Marks: one list per kind below "Marks".

// subID 0 matches any sub id.
HObject* FindMark(const char* kind, uint32_t dataID, uint32_t subID);
// The found mark's id, else that of a new one with "DataID", "SubID",
// "Supl" and "Version".
uint32_t AddMark(const char* kind, uint32_t dataID, uint32_t subID, const HValue& supl);
void RemoveMark(const char* kind, uint32_t dataID, uint32_t subID);
void ResetAllMarks();

// --- Saved search conditions below personal root/application(/name)/"Search".

HTarget* GetSearchConfig(const char* application);
HTarget* GetSearchObject(const char* application, const char* name);
// which 1 "Setting", 0 "Result". The conditions are read from the
// parameters "IID<i>", "Text<i>", "Expr<i>" for i below count, up to the
// first missing or empty "IID<i>".
HTarget* SetSearchCondition(int which, const char* application, int32_t rows, int32_t orFlag, int32_t count,
                            const HProperties& parameters, const char* name);
HTarget* RemoveSearchCondition(int which, const char* application, const char* name);
// "Calendar"/"Search"/("Setting" or "Result"): "Text", "TL", "CI", "MM",
// "Chk", "CGID", "FGID", "SD", "ED" and the id vectors "sUID", "sFID".
HTarget* SaveScheduleSearchCondition(int which, const HScheduleSearchCondition& condition);
void RemoveScheduleSearchCondition(int which);

// --- Switches.

bool IsVisibleWelcomePage();
void ReadWelcomePage();
bool IsVisibleTaskList();
void SetTaskListComplete();
// The name's place in "TaskRead"; HServerException 10201 unless it is a
// non-empty run of ASCII letters and digits.
int32_t SetTaskRead(const char* name);
// "HiddenDatabaseIDs" = the listed ids that are not shown, ascending;
// HServerException 501 when it is no value vector.
void SetDatabaseDisplay(std::vector<uint32_t> listedIDs, std::vector<uint32_t> shownIDs);
// "Bookmark"/"HideSystemLink" true when the parameter "Show" reads 0.
void SetLinkView(const HProperties& parameters);

// --- The top page: sections "Top", "Left", "Middle", "Right" of portlets.

HTarget* GetTopPage();
// The user's own layout, made when missing.
HTarget* GetTopPageLayout();
bool IsLayoutCustomized();
// HQVException 14208 unless the user keeps a layout of his own.
void CheckLayoutCustomized();
// The user's layout, else the system's, else the built-in one.
HObject* GetTopPageLayoutInUse();
// The built-in layout kept per user, rebuilt unless its "Version" is 1.
HTarget* GetTopPageSystemDefaultLayout();
void BuildDefaultLayout(HObject* layout);
// Of the layout in use: null, 0 or null when no section holds the id.
HObject* GetPortlet(uint32_t id);
int32_t GetPortletOrder(uint32_t id);
const char* GetPortletPart(uint32_t id);
bool IsRequiredPortletLibrary(const char* kind);
void ClearTopPageLayout();
// The user's layout anew as a copy of the system's (else the built-in) one.
void CopyTopPageLayoutFromDefault();
// The new portlet's id; 0 for an unknown section or kind.
uint32_t AddPortlet(const char* section, const char* kind, bool hidden);
uint32_t AddPortletTo(const char* section, const char* kind, bool hidden, HObject* layout);
// One of the portlet kinds (ASCII case ignored).
bool IsPortletKind(const char* kind);
int RemovePortlet(const char* section, uint32_t id);
int MovePortlet(const char* fromSection, uint32_t id, const char* toSection);
// Puts the portlet at the 1-based position of the section (last when past
// the tail); 1, or 0 when nothing could be done.
int SetPortletLayout(uint32_t id, const char* section, int32_t position);
// The three lower sections end with the listed portlets in the listed order.
void ResetPortletLayout(const std::vector<uint32_t>& leftIDs, const std::vector<uint32_t>& middleIDs,
                        const std::vector<uint32_t>& rightIDs);

// --- Personal groups and the user's own entry. The changes come from a
// posted form only (HQVException 14011), as every change of users and
// groups does.

uint32_t AddGroup(const char* name, const std::vector<uint32_t>& userIDs, const std::vector<uint32_t>& facilityIDs,
                  bool makeFirst);
// HServerException 501 for an id that is not one of the user's groups.
int ModifyGroup(uint32_t groupID, const char* name, const std::vector<uint32_t>& userIDs,
                const std::vector<uint32_t>& facilityIDs, bool makeFirst);
int DeleteGroup(uint32_t groupID);
// groupID: a system group, one of the user's groups, or 0 for none.
int ModifyUserGroup(uint32_t groupID);
// Unknown ids are passed over.
void SetGroupUsers(HObject* group, const std::vector<uint32_t>& userIDs);
void SetGroupFacilities(HObject* group, const std::vector<uint32_t>& facilityIDs);
// Every check (reading 14003, address 14005, image 14002) runs before the
// first value is written.
int ModifyUser(const char* yomi, const char* mail, const char* url, const char* tel, uint32_t firstGroupID,
               HUploadedFile* imageUpload, bool deleteImage);
HTarget* GetUserConfig();
// "SubjectCols" unset reads 30; any other unset name HServerException 101.
HValue GetUserConfigValue(const char* name);
void HalveListColumnSettings();

// --- Start and header menus in "Config"'s "StartMenus" and "HeaderMenus".
// Each change checks every value before it writes the first, so a refused
// call leaves the menu as it was.

uint32_t AddStartMenuModule(const char* name, const char* module);
uint32_t AddHeaderMenuModule(const char* name, const char* module);
uint32_t AddStartMenuDatabase(const char* name, uint32_t databaseID);
uint32_t AddStartMenuLink(const char* name, const char* url, const char* imageType, const char* imageURL,
                          HUploadedFile* imageUpload);
uint32_t AddHeaderMenuLink(const char* name, const char* url);
uint32_t AddHeaderMenuSeparator();
int ModifyStartMenuModule(uint32_t id, const char* name, const char* module);
int ModifyHeaderMenuModule(uint32_t id, const char* name, const char* module);
int ModifyStartMenuDatabase(uint32_t id, const char* name, uint32_t databaseID);
int ModifyStartMenuLink(uint32_t id, const char* name, const char* url, const char* imageType, const char* imageURL,
                        HUploadedFile* imageUpload, bool deleteImage);
int ModifyHeaderMenuLink(uint32_t id, const char* name, const char* url);
int DeleteStartMenu(uint32_t id);
// The mail entry after the personal folders' in "StartMenus", for a user
// whose config has "HideSystemStartMenus" set; nothing otherwise.
void AddPersonalMailStartMenu(HObject* config);
// Empties the header menu; the start menu stays.
void InitMenu();
void UpdateToolMenuTimestamp();
void RemoveDenyNetSearch();
void RemoveRetiredHeaderMenus();

} // namespace HPersonalLogic
