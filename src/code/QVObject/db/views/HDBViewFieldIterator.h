// HDBViewFieldIterator: the page scripts' walk over the fields (and
// dividers) a list or record page shows, in order. The Make functions
// decide once what is shown for the logged-in user; the walk then answers
// each field, or the divider, by id. Iterators live in a process-wide list
// until released, since a page may keep one beyond the script call.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

class HDBViewFieldIterator : public HObject, public HCollection, public HIterator {
public:
    // dividers: the form view's "Dividers", or null when no id is one.
    HDBViewFieldIterator(HObject* inner, std::vector<uint32_t> ids, HObject* dividers);

    // Kind 5 answers the collection part; every other kind null.
    void* GetInterface(int kind) override;
    HIterator* GetIterator() override { return this; }
    int HasNext() override;
    // The field of the id, else the divider, else null; HServerException
    // 501 past the end.
    HObject* GetNext() override;

private:
    HObject* m_inner;
    std::vector<uint32_t> m_ids;
    size_t m_position = 0;
    HObject* m_dividers;
};

// Every field of the database in field order; without all only those the
// user may read. HToolsException 2 when no memory is left.
HDBViewFieldIterator* MakeViewFieldIterator(HObject* inner, bool all);
// Form view id 0 is the database's "FVID", and without one the same as
// MakeViewFieldIterator; else the form view's shown items
// (GetShownFormViewItems), HServerException 501 for a missing form view.
HDBViewFieldIterator* MakeFormViewFieldIterator(HObject* inner, uint32_t formViewID, bool all);
// Takes it out of the list and deletes it; an unknown one is left alone.
void ReleaseViewFieldIterator(HDBViewFieldIterator* iterator);
