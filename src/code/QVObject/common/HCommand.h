// Notes on this folder (QVObject/common):
//
// What this folder holds: what every application uses: the login user, id
// vectors and the system's collections, request arguments and notes, stored
// properties as text, text lines, another user's store, the module table,
// status files, the folder base, the list search of the administration pages
// (by search text or by a query's conditions), filter conditions, search
// conditions (`HSearchCondition`), the link-URL check, digit texts,
// attached-file copies and removals, the mail-account change switch, the
// report side's hooks of the address companies, the notification queue's
// hooks and alert record, simple replies and questionnaires, the CSV import
// runner (given a store it keeps whole rows: a savepoint per row, a commit
// every IMPORT_UNIT rows) and its field readers, the detailed search:
// conditions set, loaded and saved (`HDetailedSearchCondition`), the AND/OR
// judge with its multi-valued rules (`HDetailedJudgeLogic`,
// `HDetailedSearch`) and the request's query object (`HDetailedSearchQuery`),
// condition search over the B-tree page view (`HBTreeSearch.h`), the recycle
// list (`HRecycleList`: removed elements kept for re-use), the link value
// filler (`SetLinkValues`), the numbered comments of reports and projects
// with their mentions and reactions (`NumberedComments`), the folder element
// search that pages a user's mails or personal-folder elements by folder
// positions (`HElementSearchCollection`).
//
// HCommand: the base of the script-visible list objects of the
// notifications: an object that a page walks as a collection (kind 5, its
// only interface) and that is its own iterator.
#pragma once

#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

class HCommand : public HObject, public HCollection, public HIterator {
public:
    void* GetInterface(int kind) override
    {
        return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
    }
};
