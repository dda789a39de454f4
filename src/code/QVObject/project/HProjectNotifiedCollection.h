// HProjectNotifiedCollection: an in-memory list of a project's tasks or
// documents handed to templates (never stored). It refers to loaded
// objects of the project store, which outlive it within the request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

class HProjectNotifiedCollection : public HObject, public HCollection, public HIterator {
public:
    HProjectNotifiedCollection() = default;

    // Kind 5 answers the collection part.
    void* GetInterface(int kind) override;

    int32_t GetCount() override { return static_cast<int32_t>(m_objects.size()); }
    int IsEmpty() override { return m_objects.empty(); }
    // Appends; 0 for null.
    int Add(HObject* object) override;
    void RemoveAll() override;
    int ContainsID(uint32_t id) override;
    // From the head.
    HIterator* GetIterator() override;

    int HasNext() override { return m_position < m_objects.size(); }
    // HInvalidArgumentException past the last element.
    HObject* GetNext() override;

private:
    std::vector<HObject*> m_objects;
    size_t m_position = 0;
};
