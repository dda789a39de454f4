// ReportDrafts: the working draft a writer fills across requests before a
// report is created or modified from it, and the saved drafts kept in the
// personal report object. Draft files lie in the user's personal folder
// ("Personal"/<user id>/<file object id>); every file change is queued
// and happens only after the stores are committed. A company counts only
// when the address book finds it readable for the acting user.
#pragma once

#include <cstdint>
#include <span>

class HDate;
class HObject;
class HSharedCalendarMap;
struct HListedEvent;
class HProperties;
class HUploadedFile;
class HValue;
class HVector;

// The request draft object's "ReportDraft" (class "Report", made); 101 in
// a request without a draft object.
HObject* GetDraft();
// Queues the removal of the draft's files and empties its lists, its
// contents and its item values; "DisableSimpleReply" and "SID" stay.
void ClearDraftObject(HObject* draft);
void ClearDraft();

// A new draft: the company (0 for none) and its users to notify, the
// acting user as member, the request date, the form's defaults.
void InitNewDraft(uint32_t companyID);
// A draft of the report (all items, or only those switched on); a report
// that is missing or that the user may not read gives a new draft.
void InitDraftFromReport(uint32_t reportID, bool allItems);
// A draft for the schedule event on the date: its date and times, its
// company and its members (notified too); an event that is not on the date
// or that the user may not read gives a new draft.
void InitDraftFromEvent(uint32_t eventID, const HDate& date);
// The saved draft (501 when absent) into the working draft, its files
// copied; remember sets "rDID".
void LoadSavedDraft(uint32_t savedID, bool remember);
// The contents of one draft into the other (501 unless both are records);
// the source's files are copied (keep) or moved.
void CopyDraft(HObject* source, HObject* target, bool keep);

// The working draft from a submitted form; the date and times are date
// and time values, a missing or non-time value meaning no time.
void SetDraft(const char* subject, const char* partner, const HValue& date, const HValue& start,
              const HValue& end, const HProperties& arguments, std::span<HUploadedFile* const> uploads);
// "Notify" from every non-empty argument "Notify"; "Modify" set.
void SetDraftNotify(const HProperties& arguments);
// Adds the company (and its users to "Notify"); 0 or a listed one does
// nothing.
void SetDraftCompany(uint32_t companyID);
// Removes the company, and from "Notify" each of its users who is neither
// a member nor a user of a company still listed.
void RemoveDraftCompany(uint32_t companyID);
// HServerException 10204, 10401 or 10404 for the first fault of the
// working draft; members are required unless told otherwise.
void CheckDraft(bool membersRequired);

// Saves the working draft as a new saved draft and answers its id: 501
// for a draft loaded from a saved one; for an event draft 16720 when the
// event is not on the draft's date, 16722 when it has a report.
uint32_t EntryDraftReport();
// Writes the working draft back into the saved draft it was loaded from
// (501 otherwise) and clears the working draft.
void ModifyDraftReport(uint32_t savedID);
// Removes the saved draft and its files; an unknown id does nothing.
void DeleteDraftReport(uint32_t savedID);
// The saved draft of that id in "DraftReports", or null.
HObject* FindSavedDraft(uint32_t savedID);

// The event listed on the date, its stored object read whoever may read it
// (the map's shared item view hides a private event of others); no stored
// event when it is not listed there.
HListedEvent ListedEventOn(HSharedCalendarMap* map, const HValue& date, uint32_t eventID);
// The stored event listed on the date: HQVException 16720 when it is not,
// 16721 when readable is asked and the acting user may not read it, 16722
// when it has a report already.
HObject* RequireEventWithoutReport(uint32_t eventID, const HValue& date, bool readable);
// The address book's company card when it exists and the acting user may
// read it; null otherwise (also while no address book is bound).
HObject* FindReadableCompany(uint32_t companyID);
bool IsExistingCompany(uint32_t companyID);
// Adds to the notify list each user of the company that it lacks, except
// the acting user.
void AddCompanyUsersToNotify(HVector* notify, uint32_t companyID);
