// The logged-in user's input drafts of a new company and a new person,
// under the user's personal address object: the values stay as entered
// until a card is made from them, their files lie in the user's draft area.
// Every operation needs a login (HServerException 10102), and a draft only
// ever takes a card its user may read.
#pragma once

#include <cstdint>

#include "QVObject/address/AddressFiles.h"

class HObject;
class HProperties;
class HRecord;

// The draft's properties, custom values and files removed (the files'
// removal queued).
void ClearCompanyDraft(HRecord* draft);
void ClearPersonDraft(HRecord* draft);
// The card's values, its non-file custom values and its files (copied into
// the draft area); a person's company as "CompanyID".
void CopyCompanyToDraft(HRecord* draft, HRecord* company);
void CopyPersonToDraft(HRecord* draft, HRecord* person);

// The draft cleared, then filled from the card of that id when it is one
// the user may read (0 or any other id only clears). The draft.
HObject* InitCompanyDraft(uint32_t companyID);
HObject* InitPersonDraft(uint32_t personID);
// The draft filled from the request ("BID", "CompanyName", ... and the
// custom fields by id), then its file removals and uploads. The draft.
HObject* UpdateCompanyDraft(const HProperties& arguments, HAddressUploads uploads);
// The same for persons; HQVException 15123, before anything changes, for a
// private person meant for a book. "Private" set or removed; "CompanyID" the
// id, empty for 0.
HObject* UpdatePersonDraft(const HProperties& arguments, HAddressUploads uploads, uint32_t companyID,
                           bool isPrivate);
// The person draft's "CompanyID"; for 0 the company draft is cleared too.
void SetPersonDraftCompany(uint32_t companyID);
