// HMailHistoryList: the mails of one address's history, sorted for a page.
// It keeps element ids, not objects: the list is one process-wide object
// that outlives a request's stores, so each step finds the element again in
// the acting user's element map and never reaches a freed object.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

class HMailHistoryList : public HObject, public HCollection, public HIterator {
public:
    HMailHistoryList() = default;
    ~HMailHistoryList() override;

    // Kind 5 only; every other kind null.
    void* GetInterface(int kind) override;
    // "Mail" (the bare address), "Sort", "Reverse"; other names null.
    const HValue* GetProperty(const char* name) override;
    using HObject::SetProperty;
    // "Mail" loads the address's history (an empty one is pruned); "Sort"
    // and "Reverse" choose the order of the next walk; other names ignored.
    int SetProperty(const char* name, const HValue& value) override;

    int32_t GetCount() override { return static_cast<int32_t>(m_ids.size()); }
    int IsEmpty() override { return m_ids.empty() ? 1 : 0; }
    void RemoveAll() override;
    int ContainsID(uint32_t id) override;
    int Contains(HObject* object) override;
    HObject* GetByID(uint32_t id) override;
    // HMemoryException on an empty list.
    HObject* GetHead() override;
    HObject* GetTail() override;
    // Sorts the list ("EventTime" or empty: "CTime" then id; "Subject":
    // "Subject", "CTime", id; any other key keeps the relation order),
    // descending for "Reverse" 0, and starts at the first element.
    HIterator* GetIterator() override;
    int HasNext() override;
    // HServerException 501 past the end or for an element that is gone.
    HObject* GetNext() override;

private:
    void Load(const HValue& text);
    void Sort();
    HObject* Element(size_t index);

    HBasicString<> m_address;
    HBasicString<> m_sort;
    int32_t m_reverse = 0;
    std::vector<uint32_t> m_ids;
    size_t m_position = 0;
    HValue m_answer;
};
