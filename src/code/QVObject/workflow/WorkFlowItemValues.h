// The values of request items: read per type from the composing page's
// parameters and checked, carried with their items between the editing
// draft, the saved drafts and the sent requests, and read back by pages.
// A page names an item's inputs by its decimal id: the form item's when a
// request is composed from the form, the request item's own afterwards.
#pragma once

#include <cstdint>

#include "QVObject/workflow/WorkFlowFiles.h"
#include "TXTools/values/HValue.h"

class HObject;
class HProperties;

// With request null the definition copy of the form item (see
// WorkFlowFormItems.h). With a request: the definition copy without the
// formula, then the value submitted for the form item, file values made
// as file objects of the request; "IID" names the form item. A file kept
// from the request being sent again ("WID") or the saved draft draftID is
// copied only from a request the user may read. check asks for the
// required-value and number checks. Errors: HServerException 10201 (a
// choice not offered), 10204 (a required value missing), 10401 (no valid
// date), 501 (the earlier request or draft); HWorkFlowException 16307 (a
// year, number or fare that is no number). The type number.
int InstantiateItem(HObject* target, HObject* formItem, const HProperties& params, HObject* request, bool check,
                    uint32_t draftID, HWorkFlowUploads uploads);
// The submitted values into every item of the request, in order, named by
// the items' own ids; a non-empty "Submit2" drops the required-value
// checks. An upload replaces a file value; a non-empty "FC" and the id
// removes it. The first failing item stops (10201 also for a type naming
// no type); nothing without "Items".
void SetRequestItemValues(HObject* request, bool check, const HProperties& params, HWorkFlowUploads uploads);
// The item with its settings and value into the target; a file value's
// file object moves from the source request's "Files" to the target
// request's (no value when it is not there). The type number (-1: only
// the common settings and "IID" are copied).
int CopyRequestItem(HObject* target, HObject* source, HObject* targetRequest, HObject* sourceRequest);
// The "Value" of the item made from the form item, in the logged-in user's
// saved draft or in a sent request he may read; empty when there is no
// such item. For a route search the request parameters "PathValue" and
// "FareValue" take its texts. HServerException 10102 for a guest, 501 for
// a draft or request that is absent or (a request) not readable, with the
// parameters untouched.
HValue GetDraftItemValue(uint32_t formItemID, uint32_t draftID);
HValue GetWorkItemValue(uint32_t formItemID, uint32_t requestID);
