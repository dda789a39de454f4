// The record source of a totaling or graph run as the pages pass it: at
// position first a draft key, then a query id, then a keyword text, the
// first one given winning (a query id given as a text counts as none), and
// at position 7 the access right, 1 when 0.
#pragma once

#include <string>

#include "QVObject/db/totals/DBTotalingRuns.h"
#include "objects/model/HArgs.h"

class DBTotalingSourceArgs {
public:
    DBTotalingSourceArgs(HArgs& args, int first);
    // Valid while this object lives.
    const HDBTotalingSource& Get() const { return m_source; }

private:
    std::string m_draftKey;
    std::string m_keyword;
    HDBTotalingSource m_source;
};
