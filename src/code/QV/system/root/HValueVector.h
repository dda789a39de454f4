// HValueVector: a value vector over a growable array of 32-bit ids, through
// which command objects hand id lists to page scripts. It appends, counts,
// empties and walks; every other vector operation keeps its soft default.
#pragma once

#include "TXTools/collections/HDWordArray.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

class HValueVector : public HObject, public HVector, public HVectorIterator {
public:
    HDWordArray& GetArray() { return m_array; }

    int32_t GetCount() override { return m_array.GetSize(); }
    int IsEmpty() override { return m_array.GetSize() == 0; }
    // Appends the value's integer form; answers 1.
    int Add(const HValue& value) override;
    void RemoveAll() override { m_array.SetSize(0); }
    HVectorIterator* GetIterator() override;
    int HasNext() override { return m_position < m_array.GetSize(); }
    // The id at the read position as an integer value, in a result that the
    // next call overwrites; past the end HInvalidArgumentException.
    const HValue* GetNext() override;

private:
    HDWordArray m_array;
    int32_t m_position = 0;
    HValue m_result;
};
