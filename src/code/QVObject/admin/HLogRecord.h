// HLogRecord: one record of the operation log as the administration pages
// read it: the record's fields in file order, then the day and the record's
// position in the day file as two more texts, so a page can fetch the same
// record again. A value vector over the texts, and "GetColumn" by index.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDate.h"
#include "TXTools/strings/HStringList.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

class HLogRecord : public HObject, public HVector, public HVectorIterator {
public:
    // Kind 3 answers the vector part; every other kind null.
    void* GetInterface(int kind) override;
    // "GetColumn" (index): that field as text; the shared null value for an
    // index outside the fields, without argument and for other methods.
    const HValue* Call(const char* method, HArgs& args) override;

    // Reads the record at that position of the day's file (the logger's
    // backward reader) and appends the day and the position. The position
    // of the record before it, 0 after the first one of the file, -1 when
    // nothing could be read (the record is then empty) or the acting user
    // is not the logged-in administrator.
    int64_t Read(const HDate& date, int64_t position);
    HStringList& GetFields() { return m_fields; }

    int32_t GetCount() override { return m_fields.GetCount(); }
    HVectorIterator* GetIterator() override;
    int HasNext() override { return m_position != nullptr; }
    // The field under the read position as text, in a result the next call
    // overwrites; past the last field the shared null value.
    const HValue* GetNext() override;

private:
    HStringList m_fields;
    HStringList::Node* m_position = nullptr;
    HValue m_result;
};
