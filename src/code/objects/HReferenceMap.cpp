// Named object reference cells (see HReferenceMap.h).
#include "objects/HReferenceMap.h"

#include "TXTools/HashTableGrowth.h"
#include "TXTools/SmallBlockAlloc.h"

// Hands out one allocated cell per name, null at first and the same on each later request; the
// destructor frees the cells but not the objects they point to.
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
        GrowHashTable(m_cells);
    }
    return static_cast<HObject**>(slot);
}
