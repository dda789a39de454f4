// Graph operations (see DBGraphOperations.h).
#include "QVObject/db/totals/DBGraphOperations.h"

#include <string>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/totals/HDBTotalings.h"
#include "TXTools/process/HException.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Adds, changes, copies and deletes a database's graphs, and answers whether a graph still works
// and whether the user may read what it shows. The changing operations begin with the design right
// and touch the database's modification time. The two questions share one walk over the fields a
// graph uses, EveryGraphField, and differ in the tests they pass to it. New graphs, whether added
// or copied, go through AddFilled, which takes them back when filling fails.
constexpr int kNotFound = 501;
constexpr int kDuplicateName = 13840;
constexpr int32_t kCountKind = 4;

// A missing list and a missing graph give the same 501, so callers may pass the result of
// FindGraphs unchecked.
HDBGraph* RequireGraph(HDBGraphs* list, uint32_t id)
{
    HDBGraph* graph = list ? list->GetGraph(id) : nullptr;
    if (!graph)
        HTHROW(HServerException, kNotFound);
    return graph;
}

// Names are compared exactly, case included, and a missing name counts as empty. A new graph
// passes 0 as ownID, an existing one its own id so that it does not clash with itself.
void CheckNameFree(HDBGraphs* list, const std::string& name, uint32_t ownID)
{
    EveryCollectionMember(list, [&](HObject* member) {
        const char* other = member->GetProperty("Name")->GetText();
        if (member->GetID() != ownID && name == (other ? other : ""))
            HTHROW(HQVException, kDuplicateName);
    });
}

// A new member that a refused setting takes away again.
template <class Fill>
uint32_t AddFilled(HDBGraphs* list, Fill fill)
{
    // The graph joins the list before it is filled. If fill throws, it is removed again and the
    // same exception goes on, so the caller sees the real error and no half-filled graph stays.
    HDBGraph* graph = list->NewGraph();
    const uint32_t id = graph->GetID();
    try {
        fill(*graph);
    } catch (...) {
        list->Remove(graph);
        throw;
    }
    return id;
}

// The field a group or item reads: a lookup field's related field.
HDBField* UsedField(HObject* inner, uint32_t fid)
{
    HDBField* field = FindField(inner, fid);
    if (!field || field->GetType() != HDBFieldDefs::kRelation)
        return field;
    // Only one step is followed: the field named by "RFID" in the related database is returned as
    // it is, even if it is a lookup itself. A break anywhere in the chain gives null.
    auto* relation = dynamic_cast<HDBFieldRelation*>(field->GetLookupRelation());
    HObject* related = relation ? relation->GetRelatedInner() : nullptr;
    return related ? FindField(related, field->GetProperty("RFID")->GetDWord()) : nullptr;
}

// Each field the graph uses in turn, until check answers false: the group
// fields and the cross field that are not record properties, then the
// fields of every item but a count.
template <class Group, class Item>
bool EveryGraphField(HDBGraph& graph, Group group, Item item)
{
    // An empty level is skipped and does not end the walk: with fields 12, none and 30 in the
    // levels, both 12 and 30 are tested.
    for (int32_t p = 0; p < HDBGraph::kMaxLevels; ++p) {
        const HValue fid = TotalingItemOf(graph.GetGroupFID(p));
        if (!fid.IsEmpty() && !IsTotalingPropertyItem(fid) && !group(fid))
            return false;
    }
    // The cross field counts only for a pivot; one set on another kind of graph is not tested.
    if (graph.IsPivot()) {
        const HValue fid = TotalingItemOf(graph.GetCFID());
        if (!fid.IsEmpty() && !IsTotalingPropertyItem(fid) && !group(fid))
            return false;
    }
    for (int32_t i = 0; i < graph.GetTotalingTypeCount(); ++i) {
        const char* type = graph.GetTotalingType(i);
        // A count reads no field, so its field id is not passed to item.
        if (HDBTotalingDefs::GetTotalingFromName(type ? type : "") != kCountKind && !item(graph.GetTotalingFID(i)))
            return false;
    }
    return true;
}

}  // namespace

uint32_t AddGraph(uint32_t did, const HDBGraphParameters& parameters)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HDBGraphs* list = GetOrCreateGraphs(inner);
    const std::string name = parameters.name.value_or("");
    // Checked before the graph is made, because afterwards the new member would be in the walked
    // list itself.
    CheckNameFree(list, name, 0);
    const uint32_t id =
        AddFilled(list, [&](HDBGraph& graph) { graph.SetFromParameters(inner, parameters, true); });
    TouchMTime(inner);
    return id;
}

uint32_t ModifyGraph(uint32_t did, uint32_t graphID, const HDBGraphParameters& parameters)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HDBGraphs* list = FindGraphs(inner);
    // This comes before the name check because it also rules out a null list.
    HDBGraph* graph = RequireGraph(list, graphID);
    CheckNameFree(list, parameters.name.value_or(""), graphID);
    graph->SetFromParameters(inner, parameters, true);
    TouchMTime(inner);
    return graphID;
}

uint32_t CopyGraph(uint32_t did, uint32_t graphID)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HDBGraphs* list = FindGraphs(inner);
    HDBGraph* source = RequireGraph(list, graphID);
    HBasicString<> name;
    // The free name is worked out before the copy joins the list, so the copy cannot influence it.
    MakeUniqueName(source, list, name);
    const uint32_t id = AddFilled(list, [&](HDBGraph& copy) {
        source->CopyTo(inner, copy, false);
        // The name is set after CopyTo, so the unique name is the one that remains.
        copy.SetName(name.GetText(), false);
    });
    TouchMTime(inner);
    return id;
}

void DeleteGraph(uint32_t did, uint32_t graphID)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HDBGraphs* list = FindGraphs(inner);
    if (!list)
        HTHROW(HServerException, kNotFound);
    TouchMTime(inner);
    // An id that is not in the list is passed over silently, so deleting a graph a second time
    // raises no error; only a missing list gives 501.
    if (HDBGraph* graph = list->GetGraph(graphID))
        list->Remove(graph);
}

bool CheckGraphAlive(uint32_t did, uint32_t graphID)
{
    HObject* inner = GetDatabaseInner(did, 1);
    HDBGraphs* list = inner ? FindGraphs(inner) : nullptr;
    HDBGraph* graph = list ? list->GetGraph(graphID) : nullptr;
    if (!graph)
        return false;
    try {
        return EveryGraphField(
            *graph,
            [&](const HValue& fid) {
                // A deleted group field answers false directly. The checks of group and value
                // fields report a refusal by throwing, which the handler below turns into false as
                // well.
                if (!FindField(inner, fid.GetDWord()))
                    return false;
                CheckGraphGroupField(inner, fid);
                return true;
            },
            [&](uint32_t fid) {
                CheckGraphValueField(inner, fid);
                return true;
            });
    } catch (const HToolsException&) {
        return false;
    }
}

bool EnableGraphAccess(uint32_t did, uint32_t graphID)
{
    HObject* inner = GetDatabaseInner(did, 1);
    // A graph that does not exist is an error here, while CheckGraphAlive answers false for it.
    HDBGraph* graph = RequireGraph(inner ? FindGraphs(inner) : nullptr, graphID);
    if (!CheckGraphAlive(did, graphID))
        return false;
    auto readable = [&](uint32_t fid) {
        HDBField* field = UsedField(inner, fid);
        // For a lookup field both the related field and the lookup field itself must be readable;
        // for other fields the two are the same. A non-null result of UsedField means that the
        // second FindField also succeeds.
        return field != nullptr && IsObjectReadable(field) && IsObjectReadable(FindField(inner, fid));
    };
    return EveryGraphField(
        *graph, [&](const HValue& fid) { return readable(fid.GetDWord()); }, readable);
}

HDBGraph* GetGraphDraft()
{
    // Without a login there is no personal area to hold a draft, which ends in 501.
    HObject* personal = LoginUserID() != 0 ? GetGeneralSystem()->GetObject("Personal") : nullptr;
    if (!personal)
        HTHROW(HServerException, kNotFound);
    // The path "Personal"/"Draft"/"DB"/"DBGraph" is made step by step where it is missing. It
    // contains no database id, so a user has one graph draft shared by all databases, and later
    // calls return the same object.
    HObject* draft = GetChildObject(personal, "Draft", IFACE_TARGET, "Object");
    HObject* db = draft ? GetChildObject(draft, "DB", IFACE_TARGET, "Object") : nullptr;
    auto* graph = db ? dynamic_cast<HDBGraph*>(GetChildObject(db, "DBGraph", IFACE_TARGET, HDBGraph::kClassName))
                     : nullptr;
    if (!graph)
        HTHROW(HServerException, kNotFound);
    return graph;
}
