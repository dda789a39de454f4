// HQVErrorList: the page error list, the root object "Errors" of the page
// scripts. It is its own collection view and iterator over the entries it
// owns; the program adds none itself, so a template sees what it put there.
#pragma once

#include "QV/system/root/HQVErrorItem.h"
#include "objects/model/HCollection.h"
#include "objects/model/HItems.h"
#include "objects/model/HIterator.h"

class HQVErrorList : public HObject, public HCollection, public HIterator {
public:
    // Kind 5 answers the collection view; every other kind null.
    void* GetInterface(int kind) override;

    HItems<HQVErrorItem>& GetItems() { return m_items; }

    int32_t GetCount() override { return m_items.GetCount(); }
    // Deletes every entry.
    void RemoveAll() override;
    // Places the read position on the first entry.
    HIterator* GetIterator() override;
    int HasNext() override { return m_position != nullptr; }
    // The entry under the read position, which then moves on; past the last
    // entry HInvalidArgumentException.
    HObject* GetNext() override;

private:
    HItems<HQVErrorItem> m_items;
    HItems<HQVErrorItem>::Position m_position = nullptr;
};
