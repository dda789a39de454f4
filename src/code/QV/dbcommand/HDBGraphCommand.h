// HDBGraphCommand: the command object "Graph", through which pages reach a
// database's stored graphs: adding, changing, copying and deleting them from
// the edit form (HDBGraphCGIParameter.h), whether one can still be shown and
// may be shown to the user, totaling a stored graph or the graph being
// edited, the JSON writer the chart pages read, and the search draft behind
// a clicked part of a chart. "DID" and "GRID" are request parameters.
// Changes need the database's design right (checked by the graph logic) and
// a POST with the session's form key; a run counts only records the acting
// user may read.
#pragma once

#include "QV/command/HCommandBase.h"
#include "QVObject/db/totals/HDBTotalingTreeJsonViewer.h"

class HDBGraphCommand : public HCommandBase {
public:
    ~HDBGraphCommand() override = default;
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* Add(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* Copy(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* EnableAccess(HArgs& args);
    const HValue* CheckAlive(HArgs& args);
    const HValue* Totaling(HArgs& args);
    const HValue* PreviewTotaling(HArgs& args);
    const HValue* GetTotalingJsonViewer(HArgs& args);
    const HValue* GetTotalingQueryID(HArgs& args);

private:
    HDBTotalingTreeJsonViewer m_jsonViewer;
};
