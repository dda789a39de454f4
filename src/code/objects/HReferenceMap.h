// HReferenceMap: the page engine's map from names to object reference cells.
// A cell is made on first asking, holding a null reference, and keeps its
// address for the map's life, so the engine can hold on to it while the
// script runs. Cells come from the small-block pool and go with the map.
#pragma once

#include "TXTools/HHashMapStringToPtr.h"
#include "objects/HNonCopyable.h"

class HObject;

class HReferenceMap : HNonCopyable<HReferenceMap> {
public:
    HReferenceMap() = default;
    ~HReferenceMap();

    // The cell stored under the name, made (holding null) when missing.
    HObject** GetCell(const char* name);

private:
    HHashMapStringToPtr m_cells;
};
