// HDBTotalingCommand: the command object "Totaling", through which pages
// reach a database's saved totals: adding, changing, copying and deleting
// them from the edit form (HDBTotalingCGIParameter.h), whether one can still
// be shown and may be shown to the user, a totaling or task totaling run
// whose tree goes to the page, and two drawing helpers. "DID" and "TID" are
// request parameters. Changes need the database's design right (checked by
// the totaling logic) and a POST with the session's form key; a run counts
// only records the acting user may read.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBTotalingCommand : public HCommandBase {
public:
    ~HDBTotalingCommand() override = default;
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* Add(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* Copy(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* CheckField(HArgs& args);
    const HValue* EnableAccess(HArgs& args);
    const HValue* CheckAlive(HArgs& args);
    const HValue* IsViewingGraph(HArgs& args);
    const HValue* GraphWidth(HArgs& args);
    const HValue* Totaling(HArgs& args);
    const HValue* TaskTotaling(HArgs& args);
    const HValue* RandomColor(HArgs& args);
};

// The series colour of a chart: (index + 1) × 1997.0808 × 1677192 made an
// unsigned 32-bit number, saturating at both ends, printed "#%06lx" from its
// low 24 bits.
std::string TotalingSeriesColor(int32_t index);
