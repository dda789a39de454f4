// HQVAdminIDs: the script view of the administration's access list, a
// read-only value vector over the user and group ids of an HQVAdminData.
#pragma once

#include "QVObject/admin/HQVAdminData.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

class HQVAdminIDs : public HObject, public HVector, public HVectorIterator {
public:
    explicit HQVAdminIDs(HQVAdminData& data) : m_data(data) {}

    void* GetInterface(int kind) override;
    int32_t GetCount() override;
    HVectorIterator* GetIterator() override;
    int HasNext() override;
    // The id at the position as an integer value, in a result the next call
    // overwrites; past the end HInvalidArgumentException.
    const HValue* GetNext() override;

private:
    HQVAdminData& m_data;
    size_t m_position = 0;
    HValue m_result;
};
