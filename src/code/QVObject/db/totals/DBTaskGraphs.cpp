// The task database's first graphs (see DBTaskGraphs.h).
#include "QVObject/db/totals/DBTaskGraphs.h"

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/tasks/DBTaskWizard.h"
#include "QVObject/db/totals/HDBTotalings.h"
#include "TXTools/values/HValue.h"

namespace {

HValue FieldID(uint32_t fid)
{
    return HValue().SetInt(static_cast<int32_t>(fid));
}

HDBGraph* NewTaskGraph(uint32_t did, const char* key, const char* type)
{
    HDBGraph* graph = GetGraphsByDID(did)->NewGraph();
    graph->SetName(CustomAppText(key).c_str(), true);
    graph->SetType(type);
    graph->SetSIDAndOrder("SID", 0);
    return graph;
}

} // namespace

void AddTaskGraphs(uint32_t did, uint32_t statusFID, uint32_t workerFID)
{
    HObject* inner = GetDatabaseInner(did, 0);
    const struct {
        const char* key;
        uint32_t first;
        uint32_t second;
    } bars[] = {
        {"CountByStatus", statusFID, workerFID},
        {"CountByWorker", workerFID, statusFID},
    };
    for (const auto& bar : bars) {
        HDBGraph* graph = NewTaskGraph(did, bar.key, "bar");
        graph->SetStackType("bar", "normal");
        graph->AddGroupFID(inner, FieldID(bar.first), "", HValue());
        graph->AddGroupFID(inner, FieldID(bar.second), "", HValue());
        graph->AddTotaling(inner, 0, "Count");
    }
    HDBGraph* pivot = NewTaskGraph(did, "CountByWorkerAndStatus", "pivot");
    pivot->AddGroupFID(inner, FieldID(workerFID), "", HValue());
    pivot->SetCFID(inner, FieldID(statusFID));
    pivot->AddTotaling(inner, 0, "Count");
}
