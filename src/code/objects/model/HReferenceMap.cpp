// Named object reference cells (see HReferenceMap.h).
#include "objects/model/HReferenceMap.h"

#include "TXTools/collections/HashTableGrowth.h"
#include "TXTools/collections/SmallBlockAlloc.h"

// Gives each name its own separately allocated pointer cell. The map holds the cell's address, so
// callers can keep a cell while other names are added. Clear only nulls the cells, the destructor
// frees them, and the objects they point to are not deleted here.
HReferenceMap::HReferenceMap()
{
    m_cells.SetCaseSensitive(false);
    m_cells.InitHashTable(100);
}

HReferenceMap::~HReferenceMap()
{
    for (HHashMapStringToPtr::Node* node = m_cells.GetStartPosition(); node; node = node->pNext)
        SmallBlockFree(node->value);
}

HObject** HReferenceMap::GetCell(const char* name)
{
    void*& slot = m_cells[name];
    if (!slot) {
        slot = SmallBlockAlloc(sizeof(HObject*));
        *static_cast<HObject**>(slot) = nullptr;
        // The slot is read again below, so growing must leave existing nodes in place.
        GrowHashTable(m_cells);
    }
    return static_cast<HObject**>(slot);
}

HObject* HReferenceMap::Find(const char* name) const
{
    void* cell = nullptr;
    return m_cells.Lookup(name, cell) ? *static_cast<HObject**>(cell) : nullptr;
}

void HReferenceMap::Clear()
{
    for (HHashMapStringToPtr::Node* node = m_cells.GetStartPosition(); node; node = node->pNext)
        *static_cast<HObject**>(node->value) = nullptr;
}
