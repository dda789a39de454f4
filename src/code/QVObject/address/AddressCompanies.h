// Company cards: making, changing, moving and deleting them while their
// three indexes (reading, name and sign) and their members' indexes follow,
// finding them again by sign or name for imports and reports, and the
// search texts that a company and its persons hand each other. Every
// changing operation checks the acting user's right on the book before it
// reads or writes anything.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/address/AddressFiles.h"

class HAddressCompany;
class HDate;
class HObject;
class HProperties;
class HValue;

// The next free sign from the settings' "Max" (raised past taken numbers),
// zero-padded to "Order" digits (0: 5; 1 or less: none), as the company's
// "Sign", filed in the sign index.
void AssignCompanySign(HObject* company, HObject* signIndex, HObject* settings);

// The first company under the sign; with retry, an all-digits text that is
// not found is tried without its leading zeros and then with one zero more
// at a time, up to 9 characters. Null when none.
HAddressCompany* FindCompanyBySign(const char* text, bool retry);

// The first company listed under the name key of name whose "Name" and
// "Section" (unless that field is off) are exactly those given and whose
// book is bookID (0: none); 0 when none. 10201 for an empty key.
uint32_t FindCompanyByName(uint32_t bookID, const char* name, const char* section, const HProperties& arguments);

// The fields from the request's "Company..." arguments, the custom values
// (by field id), the "Remove" arguments' file removals and the uploads of
// the "File" fields; name, reading and required value errors (10204,
// 10201, 14005, 14003) come before anything is written.
void SetCompanyFromArgs(HObject* company, const HProperties& arguments, HAddressUploads uploads);
// Those errors alone (the custom values' included), in the same order;
// nothing is read but the settings.
void CheckCompanyFromArgs(const HProperties& arguments);
// The same fields and non-file custom values copied from the user's draft,
// whose files then move onto the company; the key words come from the
// request's arguments.
void SetCompanyFromDraft(HObject* company, HObject* source, const HProperties& arguments);

// A new company of the book (0: none) from the arguments and uploads; its
// id. The book must be writable and readable by the logged-in user. A
// copy-from id of a company the user may read gives the new card copies of
// that company's files (10103 for one the user may not read).
uint32_t AddAddressCompany(uint32_t bookID, const HProperties& arguments, HAddressUploads uploads = {},
                           uint32_t copyFromID = 0);
// A new company of the book from the user's company draft, whose files
// move onto it; the draft is cleared. The same rights; nothing changes on
// a refusal.
HAddressCompany* AddAddressCompanyFromDraft(uint32_t bookID, const HProperties& arguments);
// A copy of the company in the book, with a new sign and copies of its
// files; the source must be readable by the logged-in user and the book
// writable.
HAddressCompany* CopyAddressCompanyToBook(uint32_t bookID, HObject* company, const HProperties& arguments);
// 1; 501 for an unknown id, 15122 when its book is not writable.
int ModifyAddressCompany(uint32_t companyID, const HProperties& arguments, HAddressUploads uploads = {});
// Whether a card was removed; its persons stay, without the company. The
// same rights, and a posted form of the session (HQVException 14011).
bool DeleteAddressCompany(uint32_t companyID);
// Moves the companies with their shared persons to the book; private
// persons lose the company instead. 15109 for an unknown id.
void MoveAddressCompanies(uint32_t bookID, const uint32_t* ids, int count);

// The members' company indexes of the book hold the company under key.
void ReindexCompanyMembers(uint32_t bookID, HObject* company, const char* key);
// "Users" becomes the "Members" arguments, each with the company in its
// company index of the company's book. The book's writers' operation.
void SetCompanyMembers(uint32_t companyID, const HProperties& arguments);
// Every person of the company gets the text as "SearchCompany".
void SetPersonsSearchCompany(HObject* company, const char* text);
// The company's "SearchPerson" (shared persons) and "Search<owner id>"
// (each owner's private persons) from its persons.
void UpdateCompanySearchPerson(HObject* company);
// Queues the removal of the folder of every attached file of the card.
void QueueAddressCardFilesRemoval(HObject* card);
// Queued removal of the company's files; its persons' "SearchCompany" "\n".
void PrepareCompanyRemoval(HObject* company);

// The report links of a company ("Reports", newest date first). Adding
// needs a valid date (10401); a missing company gives 0 or null.
int AddCompanyReport(uint32_t companyID, const HDate& date, int32_t reportID);
HObject* FindCompanyReport(uint32_t companyID, int32_t reportID);
bool RemoveCompanyReport(uint32_t companyID, int32_t reportID);

// The settings' child of the field name has the flag ("Disable",
// "Necessary") non-zero; false without such a child.
bool IsAddressFieldFlag(HObject* settings, const char* field, const char* flag);
// The field rule of the card fields (SetAddressField) for a text value.
void SetAddressTextField(HObject* settings, HObject* card, const char* field, const std::string& value);

// The request time as a time stamp, the "Version" of a changed card or group.
HValue AddressVersionStamp();
