// HDBIndexRowSetOf<T>: the row set of an index, the records' row set over
// index entries. Its page boundaries "Prev", "Next" and "Last" name the
// boundary record by its "RNumber" rather than by the index key, which a
// page cannot show (the page's ids "PID", "NID" and "LID" stay the
// entries'), and "Seek" decides whether an empty start key is sought like
// any other key (non-zero) or starts at the first entry of the walk (0).
#pragma once

#include "QVObject/db/index/DBIndexItem.h"
#include "QVObject/db/search/HDBRowSet.h"

template <class T>
class HDBIndexRowSetOf : public HDBBaseRowSet<T> {
public:
    using Base = HDBBaseRowSet<T>;
    using Base::Base;

    using Base::SetProperty;
    int SetProperty(const char* name, const HValue& value) override
    {
        if (StrICmp(name, "Seek") != 0)
            return Base::SetProperty(name, value);
        if (this->GetMap())
            this->GetMap()->SetEmptyKeyStarts(value.GetInt() == 0);
        Base::SetProperty(name, value);
        return 1;
    }
    void SetProperty(const char* name, int value) override { SetProperty(name, HValue().SetInt(value)); }

    // The boundary record's number; the null value when it does not load.
    void KeyToValue(T* item, HValue& value) override
    {
        bool loadedNow = false;
        HPersist* record = this->ObjectToTest(item, loadedNow);
        if (record)
            value = *record->GetProperty("RNumber");
        else
            value.Clear();
    }
};

class HDBIndexRowSet : public HDBIndexRowSetOf<HDBIndexItem> {
public:
    using HDBIndexRowSetOf::HDBIndexRowSetOf;
};
