// HReferenceMap: the page engine's map from names to object reference cells.
// A cell is made on first asking, holding a null reference, and keeps its
// address for the map's life, so the engine can hold on to it while the
// script runs. Names compare without regard to ASCII case, as every name a
// script uses does. Cells come from the small-block pool and go with the map.
#pragma once

#include "TXTools/collections/HHashMapStringToPtr.h"
#include "objects/model/HNonCopyable.h"

class HObject;

class HReferenceMap : HNonCopyable<HReferenceMap> {
public:
    HReferenceMap();
    ~HReferenceMap();

    // The cell stored under the name, made (holding null) when missing.
    HObject** GetCell(const char* name);
    // The object in the name's cell; null when there is no cell.
    HObject* Find(const char* name) const;
    // Every cell holds null again (the objects of a request are gone); the
    // cells themselves stay where they are.
    void Clear();

private:
    HHashMapStringToPtr m_cells;
};
