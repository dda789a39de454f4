// Totaling runs (see DBTotalingRuns.h).
#include "QVObject/db/totals/DBTotalingRuns.h"

#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/DBRecordSelection.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "QVObject/db/totals/DBTotalingOperations.h"
#include "QVObject/db/totals/HDBTotalingTree.h"
#include "QVObject/db/totals/HDBTotalings.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/shell/HGeneralSystem.h"
#include "TXTools/values/HDateTime.h"

namespace {

constexpr int kBadArgument = 101;
constexpr int kNotFound = 501;
constexpr int kNotReadable = 13848;
constexpr int32_t kCountKind = 4;
constexpr int32_t kBatchRows = 1000;

using Type = HDBFieldDefs::Type;

HDBField* LookedUpField(HDBField* field)
{
    if (!field || field->GetType() != Type::kRelation)
        return field;
    auto* relation = dynamic_cast<HDBFieldRelation*>(field->GetLookupRelation());
    HObject* related = relation ? relation->GetRelatedInner() : nullptr;
    return related ? FindField(related, field->GetProperty("RFID")->GetDWord()) : nullptr;
}

// A field that exists must be readable; a missing one is allowed.
HDBField* RequireReadable(HObject* inner, uint32_t fid)
{
    HDBField* field = FindField(inner, fid);
    if (field && !IsObjectReadable(field))
        HTHROW(HQVException, kNotReadable);
    return field;
}

HDBField* RequireReadableGroup(HObject* inner, const HValue& group)
{
    return group.GetTag() == HValue::kInteger ? RequireReadable(inner, group.GetDWord()) : nullptr;
}

// Decimals and span kind of an item that is not a count.
void SetItemFormat(HDBTotalingTree& tree, HObject* inner, int32_t item, HDBField* field)
{
    HDBField* source = LookedUpField(field);
    if (!source)
        return;
    tree.SetItemDecimal(item, source->GetProperty("Decimal")->GetInt());
    if (source->GetType() == Type::kCurTimeCalc && GetTimeCalcResultType(inner, source) == kDateSpanKind)
        tree.SetItemValueKind(item, source->GetProperty("UnitMonth")->GetInt() != 0 ? 2 : 1);
}

std::string TextOf(const HValue& value)
{
    const char* text = value.GetTag() == HValue::kEmpty ? "" : value.GetString();
    return text ? text : "";
}

bool IsSortByGroup(const char* sortMode) { return sortMode && strcasecmp(sortMode, "s") == 0; }

void RunBatches(HDBTotalingTree& tree, uint32_t did, const HDBTotalingSource& source, int32_t rowLimit,
                const char* sortMode, bool order)
{
    int32_t nextNumber = 0;
    uint32_t nextID = 0;
    while (AddRecordBatch(tree, did, nextNumber, nextID, source, rowLimit)) {
    }
    if (IsSortByGroup(sortMode))
        tree.SortByKey(order);
    else
        tree.SortByValue(order);
    if (HDBTotalingCrossTable* cross = tree.GetCrossTable())
        cross->SortByKey(true);
}

bool OrdersAsNumber(HObject* inner, const HValue& group)
{
    if (group.GetTag() == HValue::kString) {
        const char* name = group.GetText();
        return strcasecmp(name, "CTime") == 0 || strcasecmp(name, "MTime") == 0;
    }
    HDBField* field = LookedUpField(FindField(inner, group.GetDWord()));
    if (!field)
        return false;
    switch (field->GetType()) {
    case Type::kNumber:
    case Type::kBoolean:
    case Type::kDate:
    case Type::kTime:
    case Type::kDateTime:
    case Type::kCalc:
    case Type::kTimeSpan:
    case Type::kTimeCalc:
    case Type::kCountButton:
    case Type::kCurTimeCalc:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::unique_ptr<HDBTotalingTree> MakeTotalingTree(HObject* inner, HDBTotaling& totaling, const char* sortMode,
                                                  bool& order)
{
    HDBField* valueField = RequireReadable(inner, totaling.GetFID());
    const int32_t type = HDBTotalingDefs::GetTotalingFromName(totaling.GetType().c_str());
    auto tree = std::make_unique<HDBTotalingTree>(totaling.GetFID(), type, totaling.GetCrossTable() != 0);
    int32_t level = 0;
    for (int32_t i = 1; i <= HDBTotaling::kMaxLevels; ++i) {
        const HValue group = TotalingItemOf(totaling.GetSubFID(i));
        if (group.IsEmpty())
            continue;
        HDBField* field = RequireReadableGroup(inner, group);
        ++level;
        tree->SetSubFieldID(level, group);
        tree->SetSubDateFormat(level, GetDateFormatCode(TextOf(totaling.GetDateFormat(i)).c_str()));
        tree->SetSubSeparateItems(level, totaling.GetIsSeparateItems(i).GetInt());
        if (level == 1 && IsSortByGroup(sortMode) && field &&
            (field->GetType() == Type::kNumber || field->GetType() == Type::kCalc))
            order = !order;
    }
    if (HDBTotalingCrossTable* cross = tree->GetCrossTable()) {
        const HValue group = TotalingItemOf(totaling.GetHSubFID(1));
        if (!group.IsEmpty()) {
            RequireReadableGroup(inner, group);
            cross->SetSubFieldID(1, group);
            cross->SetSubDateFormat(1, GetDateFormatCode(TextOf(totaling.GetDateFormatH(1)).c_str()));
            cross->SetSubSeparateItems(1, totaling.GetIsSeparateItemsH(1).GetInt());
        }
    }
    if (type != kCountKind && valueField)
        SetItemFormat(*tree, inner, 0, valueField);
    return tree;
}

HDBTotalingTree* RunTotaling(uint32_t did, uint32_t totalingID, const HDBTotalingSource& source, const char* sortMode,
                             bool order)
{
    HObject* inner = GetDatabaseInner(did, 1);
    HDBTotalings* list = inner ? FindTotalings(inner) : nullptr;
    HDBTotaling* totaling = list ? list->GetTotaling(totalingID) : nullptr;
    if (!totaling)
        HTHROW(HServerException, kNotFound);
    HDBTotalingTree* tree = RecordRequestObject(MakeTotalingTree(inner, *totaling, sortMode, order));
    RunBatches(*tree, did, source, 0, sortMode, order);
    return tree;
}

HDBTotalingTree* GraphTotaling(uint32_t did, uint32_t graphID, const HDBTotalingSource& source, bool order,
                               int32_t rowLimit)
{
    HObject* inner = GetDatabaseInner(did, 1);
    HDBGraphs* list = inner ? FindGraphs(inner) : nullptr;
    HDBGraph* graph = list ? list->GetGraph(graphID) : nullptr;
    if (!graph)
        HTHROW(HServerException, kNotFound);
    return PreviewGraphTotaling(did, *graph, source, order, rowLimit);
}

std::unique_ptr<HDBTotalingTree> MakeGraphTree(HObject* inner, HDBGraph& graph, bool& order)
{
    const int32_t items = graph.GetTotalingTypeCount();
    const int32_t firstType =
        items > 0 ? HDBTotalingDefs::GetTotalingFromName(graph.GetTotalingType(0)) : kCountKind;
    auto tree = std::make_unique<HDBTotalingTree>(items > 0 ? graph.GetTotalingFID(0) : 0, firstType, graph.IsPivot());
    for (int32_t i = 0; i < items; ++i) {
        const uint32_t fid = graph.GetTotalingFID(i);
        HDBField* field = RequireReadable(inner, fid);
        const int32_t type = HDBTotalingDefs::GetTotalingFromName(graph.GetTotalingType(i));
        tree->SetItem(i, fid, type);
        if (type != kCountKind && field)
            SetItemFormat(*tree, inner, i, field);
    }
    tree->SetItemCount(items);
    const std::string sortMode = graph.GetSID();
    int32_t level = 0;
    for (int32_t p = 0; p < HDBGraph::kMaxLevels; ++p) {
        const HValue group = TotalingItemOf(graph.GetGroupFID(p));
        if (group.IsEmpty())
            continue;
        RequireReadableGroup(inner, group);
        ++level;
        tree->SetSubFieldID(level, group);
        tree->SetSubDateFormat(level, GetDateFormatCode(TextOf(graph.GetDateFormat(p)).c_str()));
        tree->SetSubSeparateItems(level, graph.GetIsSeparateItems(p).GetInt());
        if (level == 1 && IsSortByGroup(sortMode.c_str()) && OrdersAsNumber(inner, group))
            order = !order;
    }
    if (HDBTotalingCrossTable* cross = tree->GetCrossTable()) {
        const HValue group = TotalingItemOf(graph.GetCFID());
        if (!group.IsEmpty()) {
            RequireReadableGroup(inner, group);
            cross->SetSubFieldID(1, group);
            cross->SetSubDateFormat(1, GetDateFormatCode(TextOf(graph.GetDateFormatCFID()).c_str()));
            cross->SetSubSeparateItems(1, graph.GetIsSeparateItemsCFID().GetInt());
        }
    }
    return tree;
}

HDBTotalingTree* PreviewGraphTotaling(uint32_t did, HDBGraph& graph, const HDBTotalingSource& source, bool order,
                                      int32_t rowLimit)
{
    HObject* inner = GetDatabaseInner(did, 1);
    if (!inner)
        HTHROW(HServerException, kNotFound);
    HDBTotalingTree* tree = RecordRequestObject(MakeGraphTree(inner, graph, order));
    RunBatches(*tree, did, source, rowLimit, graph.GetSID().c_str(), order);
    return tree;
}

void AddTotalingRecord(HDBTotalingTree& tree, HObject* inner, HObject* record)
{
    const int32_t itemCount = tree.GetItemCount();
    std::vector<HValue> items(static_cast<size_t>(itemCount > 0 ? itemCount : 0));
    for (int32_t i = 0; i < itemCount; ++i)
        items[i] = JoinGroupValues(GetRecordFieldValues(inner, record, tree.GetItemFieldID(i)));
    HDBTotalingHTreeNode* column = nullptr;
    if (HDBTotalingCrossTable* cross = tree.GetCrossTable())
        cross->AddRecord(inner, record, items, column);
    tree.AddRecord(inner, record, items, column);
}

bool AddRecordBatch(HDBTotalingTree& tree, uint32_t did, int32_t& nextNumber, uint32_t& nextID,
                    const HDBTotalingSource& source, int32_t rowLimit)
{
    HDBSearchDraft draft;
    HObject* search = nullptr;
    const char* keyword = nullptr;
    if (source.draftKey) {
        HBasicString<> path;
        if (!HDBDraftKey(source.draftKey).GetFilePath(path))
            HTHROW(HServerException, kBadArgument);
        draft.Load(source.draftKey);
        search = &draft;
    } else if (source.queryID != 0) {
        draft.LoadFromQuery(RequireUsableQuery(did, source.queryID));
        search = &draft;
    } else {
        keyword = source.keyword;
    }
    HObject* rowSet =
        MakeRecordRowSet(did, nullptr, true, nextNumber, nextID, search, keyword, source.access, false, false);
    HCollection* records = InterfaceOf<HCollection>(rowSet);
    if (!records)
        return false;
    rowSet->SetProperty("Rows", HValue().SetInt(rowLimit > 0 ? rowLimit : kBatchRows));
    HObject* inner = GetDatabaseInner(did, 1);
    // The row set already keeps to the right; a read is checked once more
    // per record, so that no condition of the right is left to the map.
    const HDBRecordRights rights(did, kListRead);
    const bool checkEach = source.access == kListRead && !rights.AllowsEveryRecord();
    for (HIterator* walk = records->GetIterator(); walk->HasNext();) {
        HObject* record = walk->GetNext();
        if (record && (!checkEach || rights.Allows(record)))
            AddTotalingRecord(tree, inner, record);
    }
    const HValue next(*rowSet->GetProperty("Next"));
    if (next.IsEmpty() || rowLimit > 0)
        return false;
    nextNumber = next.GetInt();
    nextID = rowSet->GetProperty("NID")->GetDWord();
    CommitAndCloseDatabase(did);
    return true;
}

namespace {

HDBField* RequireTaskField(HObject* taskRoot, const char* relation, bool mustExist)
{
    HDBField* field = FindTaskField(taskRoot, relation);
    if ((mustExist && !field) || (field && !IsObjectReadable(field)))
        HTHROW(HQVException, kNotReadable);
    return field;
}

// A status counts unless the status map defines it with "Active" 0.
bool CountsAsActive(HObject* statuses, const HValue& status)
{
    if (!statuses || status.IsEmpty())
        return true;
    const char* name = status.GetString();
    HObject* entry = FindStatusEntry(statuses, name ? name : "");
    return !entry || entry->GetProperty("Active")->GetInt() != 0;
}

bool StartsLater(const HValue& start, const HDate& today)
{
    if (start.IsEmpty())
        return false;
    const HDate* date = start.GetDate();
    if (!date && start.GetDateTime())
        date = &start.GetDateTime()->date;
    return date && date->Compare(today) > 0;
}

} // namespace

bool FillTaskTotaling(HDBTotalingTree& tree, uint32_t did, HDBField* worker, HDBField* status, HDBField* starting)
{
    if (!worker || !status)
        return false;
    // Only ids are kept: a batch closes the store and frees its objects.
    const uint32_t workerID = worker->GetID();
    const uint32_t statusID = status->GetID();
    const uint32_t startingID = starting ? starting->GetID() : 0;
    HDateTime now;
    now.SetTimeT(GetGeneralSystem()->GetRequestTime());
    int32_t nextNumber = 0;
    uint32_t nextID = 0;
    for (bool more = true; more;) {
        HObject* rowSet = MakeRecordRowSet(did, nullptr, true, nextNumber, nextID, nullptr, nullptr, kListRead, false,
                                           false);
        HCollection* records = InterfaceOf<HCollection>(rowSet);
        if (!records)
            return true;
        rowSet->SetProperty("Rows", HValue().SetInt(kBatchRows));
        HObject* inner = GetDatabaseInner(did, 1);
        HObject* taskRoot = FindTaskRoot(inner);
        HObject* statuses = taskRoot ? taskRoot->GetObject("Statuses") : nullptr;
        const HDBRecordRights rights(did, kListRead);
        const bool checkEach = !rights.AllowsEveryRecord();
        for (HIterator* walk = records->GetIterator(); walk->HasNext();) {
            HObject* record = walk->GetNext();
            auto* values = InterfaceOf<HRecord>(record);
            if (!values || (checkEach && !rights.Allows(record)))
                continue;
            const HValue statusValue(*values->GetValue(statusID));
            if (!CountsAsActive(statuses, statusValue))
                continue;
            if (startingID && StartsLater(*values->GetValue(startingID), now.date))
                continue;
            for (const HValue& each : GetRecordFieldValues(inner, record, workerID)) {
                // The tree sees only the worker and the status, one entry per
                // worker of the record.
                HRecord lite(nullptr);
                lite.SetValue(workerID, each);
                lite.SetValue(statusID, statusValue);
                const std::vector<HValue> items{statusValue};
                HDBTotalingHTreeNode* column = nullptr;
                if (HDBTotalingCrossTable* cross = tree.GetCrossTable())
                    cross->AddRecord(inner, &lite, items, column);
                tree.AddRecord(inner, &lite, items, column);
            }
        }
        const HValue next(*rowSet->GetProperty("Next"));
        more = !next.IsEmpty();
        if (more) {
            nextNumber = next.GetInt();
            nextID = rowSet->GetProperty("NID")->GetDWord();
            CommitAndCloseDatabase(did);
        }
    }
    return true;
}

HDBTotalingTree* TaskTotaling(uint32_t did, const char* sortMode, bool order, bool withStarting)
{
    HObject* inner = GetDatabaseInner(did, 1);
    HObject* taskRoot = GetTaskRoot(inner);
    HDBField* worker = RequireTaskField(taskRoot, "WorkerField", true);
    HDBField* status = RequireTaskField(taskRoot, "StatusField", true);
    HDBField* starting = withStarting ? RequireTaskField(taskRoot, "StartingField", false) : nullptr;
    auto made = std::make_unique<HDBTotalingTree>(worker->GetID(), kCountKind, true);
    made->SetSubFieldID(1, HValue().SetInt(static_cast<int32_t>(worker->GetID())));
    made->GetCrossTable()->SetSubFieldID(1, HValue().SetInt(static_cast<int32_t>(status->GetID())));
    HDBTotalingTree* tree = RecordRequestObject(std::move(made));
    FillTaskTotaling(*tree, did, worker, status, starting);
    // The batches may have closed the store: the field objects are read anew.
    inner = GetDatabaseInner(did, 1);
    if (sortMode && strcasecmp(sortMode, "m") == 0)
        tree->SortByOptions(inner, order);
    else
        tree->SortByValue(order);
    tree->GetCrossTable()->SortByOptions(inner, order);
    return tree;
}
