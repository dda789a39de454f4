// HRecordIterator: the page scripts' walk over the numbered values of a
// record, an ordinary one (its value list, in the order the numbers were
// first set) or a large record (its tree, in the tree's iteration order).
// The system object owns one and hands it out with the record set; each
// step answers the iterator itself, whose script methods "GetID" and
// "GetValue" then read the current entry.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

class HBTreeRecord;
class HRecord;

class HRecordIterator : public HObject, public HCollection, public HIterator {
public:
    HRecordIterator() = default;

    // Kind 5 answers the collection view; every other kind null.
    void* GetInterface(int kind) override;
    // "GetID" (the current number, 0 before the first step) and "GetValue"
    // (a copy of the current value, empty before the first step), any letter
    // case, in one value object that the next call overwrites; other names
    // the shared null value.
    const HValue* Call(const char* method, HArgs& args) override;

    // Remembers the record (null: none); a record of the class "LargeRecord"
    // is walked through its tree. Nothing is positioned until GetIterator.
    virtual void SetRecord(HRecord* record);
    virtual HRecord* GetRecord() { return m_record; }

    // Places the walk before the first entry and forgets the current one.
    HIterator* GetIterator() override;
    int HasNext() override;
    // Takes the next entry and answers the iterator. Past the last entry
    // HInvalidArgumentException; a large record without a loaded root
    // HToolsException 1.
    HObject* GetNext() override;

private:
    void SetCurrent(uint32_t number, const HValue& value);

    // The index of the next numbered value of an ordinary record; an index
    // rather than a list node, so that values removed meanwhile never leave
    // the walk on a freed node.
    int32_t m_index = 0;
    HRecord* m_record = nullptr;
    HBTreeRecord* m_largeRecord = nullptr;
    bool m_hasCurrent = false;
    uint32_t m_currentNumber = 0;
    HValue m_currentValue;
    HValue m_result;
};
