// HDBSearchResultCollection: the records a search of one database found,
// sorted once by a value of each record and read by the page one page at a
// time. The list keeps only (sort value, record number, record id) per hit
// and looks each record up again when the page reads it, so a long list
// holds no record loaded. Paging follows the row sets: "Rows", "Head" and
// "HID" name the page, "Prev"/"PID" and "Next"/"NID" the pages beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "QVObject/db/catalogue/DBObjectCreator.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

class HDBSearchResult : public HDBObjectCreator {
public:
    HDBSearchResult(const HValue& sortValue, int32_t number, uint32_t id)
        : m_sortValue(sortValue), m_number(number), m_id(id)
    {
    }
    const HValue& GetSortValue() const { return m_sortValue; }
    int32_t GetNumber() const { return m_number; }
    uint32_t GetID() const { return m_id; }

private:
    HValue m_sortValue;
    int32_t m_number;
    uint32_t m_id;
};

class HDBSearchResultCollection : public HObject, public HCollection, public HIterator, public HDBObjectCreator {
public:
    // The sort key: "c" the records' "CTime", "m" their "MTime", the empty
    // value their "RNumber", anything else the id of the field whose value
    // sorts them.
    HDBSearchResultCollection(HObject* inner, const HValue& sortKey, int ascending);

    void* GetInterface(int kind) override;
    // "Prev", "Next", "PID", "NID" and "HitCount" work the page out first;
    // "Last" and "LID" are always empty; other names the null value.
    const HValue* GetProperty(const char* name) override;
    // "Rows", "Head" and "HID"; other names are ignored (0).
    using HObject::SetProperty;
    int SetProperty(const char* name, const HValue& value) override;
    void SetProperty(const char* name, int value) override { SetProperty(name, HValue().SetInt(value)); }

    // Appends the iterator's records, sorted among themselves.
    void Fill(HIterator* records);

    int32_t GetCount() override { return static_cast<int32_t>(m_results.size()); }
    int IsEmpty() override { return GetCount() <= 0; }
    // By record number; 0 when the record is not listed (or no longer exists).
    int RemoveByID(uint32_t number) override;
    int Remove(HObject* record) override;
    // HInvalidArgumentException on an empty list.
    int RemoveHead() override;
    int RemoveTail() override;
    void RemoveAll() override;
    int ContainsID(uint32_t number) override;
    int Contains(HObject* record) override;
    HObject* GetByID(uint32_t number) override;
    // HInvalidArgumentException on an empty list.
    HObject* GetHead() override;
    HObject* GetTail() override;
    // Works the page out and stands at its first result.
    HIterator* GetIterator() override;

    int HasNext() override;
    // The record of the current result; HServerException 501 when it no
    // longer exists, HInvalidArgumentException past the page.
    HObject* GetNext() override;

private:
    HValue SortValueOf(HObject* record) const;
    // Negative when a lists before b: the key order of the values, then the
    // record ids, turned round for a descending list.
    int32_t Order(const HDBSearchResult& a, const HValue& value, uint32_t id) const;
    // The position of the record's result, if it is listed.
    std::optional<size_t> PositionOf(HObject* record) const;
    std::optional<size_t> PositionOfNumber(uint32_t number) const;
    void RemoveAt(size_t position);
    HObject* RecordAt(size_t position) const;
    void Navigate();
    size_t PageStart() const;
    bool StartsPage(const HDBSearchResult& result) const;
    void Invalidate() { m_navigated = false; }

    HObject* m_inner;
    HValue m_sortKey;
    bool m_ascending;
    std::vector<HDBSearchResult*> m_results;
    HValue m_head;
    HValue m_hid;
    HValue m_prev;
    HValue m_pid;
    HValue m_next;
    HValue m_nid;
    HValue m_last;
    HValue m_lid;
    int32_t m_rows = 0;
    bool m_navigated = false;
    std::optional<size_t> m_pageStart;
    std::optional<size_t> m_pageEnd;
    std::optional<size_t> m_cursor;
};

// A new empty list, kept with the request's objects.
HDBSearchResultCollection* NewSearchResultCollection(HObject* inner, const HValue& sortKey, int ascending);
// A new result, kept with the request's objects.
HDBSearchResult* NewSearchResult(const HValue& sortValue, int32_t number, uint32_t id);
