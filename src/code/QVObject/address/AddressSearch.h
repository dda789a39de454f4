// The fields a search condition of the address book may judge. A saved or
// typed query names its fields freely; only a card's own shared fields and
// the custom fields of its kind are open to it, never the search texts that
// hold other users' private data, the owner ids or the relations.
#pragma once

#include <cstdint>

class HObject;

// The named field of a company card (company) or a person card may be
// searched: a name of the kind's list, ASCII case ignored.
bool IsSearchableAddressField(bool company, const char* name);
// The custom field id is one of the kind's configuration's "Items".
bool IsSearchableAddressItem(HObject* settings, uint32_t itemID);
