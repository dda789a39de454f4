// HLogRecordList: one page of one day of the operation log for the
// administration pages. The logger reads its day files backwards, so a page
// starts at "Head" (the end of its newest record; -1 is the end of the file)
// and walks to older records; "Last" is where the next page starts and
// "Prev" where the page before this one (newer records) starts.
#pragma once

#include <cstdint>

#include "QVObject/admin/HLogRecord.h"
#include "TXTools/values/HDate.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

class HLogRecordList : public HObject, public HCollection, public HIterator {
public:
    // Kind 5 answers the collection part; every other kind null.
    void* GetInterface(int kind) override;
    // "Date", "Head", "Rows", "Last", "Prev" (ASCII case ignored) in the
    // shared result value; other names the shared null value.
    const HValue* GetProperty(const char* name) override;
    // "Date" keeps the value's date, "Head" and "Rows" its integer; other
    // names are ignored.
    int SetProperty(const char* name, const HValue& value) override;
    using HObject::SetProperty;
    // "GetRecord" (date, position): that record, with the day and the
    // position appended, as an object value; the shared null value when it
    // cannot be read, with fewer arguments and for other methods.
    const HValue* Call(const char* method, HArgs& args) override;

    HIterator* GetIterator() override;
    // False once rows records were handed out (rows not negative), after
    // the first record of the file, and when the next record cannot be read.
    int HasNext() override;
    HObject* GetNext() override;

private:
    HDate m_date = HDate::None();
    int64_t m_head = 1;
    int64_t m_last = -1;
    int32_t m_rows = 20;
    int32_t m_count = 0;
    int64_t m_position = 0;
    HLogRecord m_current;
    HLogRecord m_fetched;
};
