// HDBActivityRowSet: the page view of a database's task activities
// ("TaskRoot"/"Activities") that the task pages list. An activity is
// listed, counted and found only when the acting user may read its record
// ("ActivityRecord"): so users whose reading is limited to saved queries,
// or to their own records, see the activities of exactly the records they
// may see, and a database administrator sees all. The read rights are
// decided once, when the view is made.
#pragma once

#include <cstdint>

#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/catalogue/DBObjectCreator.h"
#include "objects/btree/HBTreeCollection.h"
#include "objects/btree/HDWordItem.h"

class HDBActivityRowSet : public HBTreeCollection<HDWordItem>,
                          public HDBObjectCreatorTemplate<HDBActivityRowSet> {
public:
    HDBActivityRowSet(uint32_t did, Map* activities);

    // The entry's activity loads and its record is readable.
    bool IsListed(HDWordItem* item) override;
    // A readable activity that passes the search.
    int HitTest(HObject* object) override;

private:
    bool IsShown(HObject* activity) const;

    HDBRecordRights m_rights;
};

// A new view over the database's activities, kept in the request's object
// list; null for a database without tasks or without activities.
HDBActivityRowSet* GetActivityRowSet(uint32_t did);
