// HAddressItem: one entry of an address index, a card id and its key, stored
// as the id (dword) followed by the key as a stored string. Keys are the
// readings the address book derives from its cards and order by the address
// key order, so that a listing runs in syllabary order.
#pragma once

#include "QVObject/address/AddressKeyOrder.h"
#include "objects/btree/HStringItem.h"

struct HAddressKeyForm : HStringKeyForm {
    static int Compare(const Key& a, const Key& b) { return CompareAddressKeys(View(a), View(b)); }
    static int CompareValue(const Key& key, const HValue& value)
    {
        return CompareAddressKeys(View(key), value.GetString());
    }

private:
    static std::string_view View(const Key& key) { return {key.GetText(), static_cast<size_t>(key.GetLength())}; }
};

class HAddressItem : public HKeyItem<HAddressKeyForm> {};
