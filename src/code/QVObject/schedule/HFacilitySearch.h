// HFacilitySearch: the list search of the facility pages, one per process.
// It keeps the logged-in user's object loaded through every walk, since the
// session holds on to it.
#pragma once

#include "QVObject/common/HListSearch.h"

class HFacilitySearch : public HListSearch {
public:
    void Reset() override;
};
