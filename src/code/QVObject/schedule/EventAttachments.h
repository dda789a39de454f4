// EventAttachments: the logged-in user's uploaded draft files that a
// schedule event or one of its comments takes as attached files. The ids
// come from the request, so each is looked up among the user's own drafts
// only, and all are looked up and size-checked before any is taken: a
// refused request attaches nothing.
#pragma once

#include <string>
#include <vector>

#include "QVObject/common/IdVectors.h"

class HObject;

// The logged-in user's draft file entries of the ids, in order.
// HServerException 501 for an id that is not a draft file of the user,
// HQVException 14906 for one larger than the attachment limit
// ("Config"/"Cabinet" "AttachedFileLimit", kilobytes; none without it).
std::vector<HObject*> FindAttachableDrafts(const HIdList& draftIds);
// The stored file of one of the logged-in user's drafts.
std::string DraftSourcePath(uint32_t draftId);
// Appends one entry per draft to the event's "AttachFiles" (class "List",
// made when missing) with the draft's "FileName", "TimeStamp" and "Size",
// and queues the move of the draft's file to "Calendar/<entry id>" below
// the file folder, run after the commit. The draft entries stay.
// HServerException 501 for an object without "Users".
void AttachDraftFiles(HObject* event, const std::vector<HObject*>& drafts);
