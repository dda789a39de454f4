// The To-do service's actions (see PApiToDoService.h). Elements are counted
// by their own names; ids that do not parse are passed over, and the to-do
// logic decides about every id that does.
#include "QV/papi/PApiToDoService.h"

#include <memory>
#include <string>
#include <vector>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiToDoParamsFinder.h"
#include "QV/papi/HPApiVersionMap.h"
#include "QV/papi/PApiConventions.h"
#include "QV/papi/PApiIdItems.h"
#include "QVObject/todo/HToDoHistoryRelation.h"
#include "QVObject/todo/HToDoRelation.h"
#include "QVObject/todo/ToDoLogic.h"
#include "QVObject/todo/ToDoStore.h"
#include "TXTools/process/HException.h"
#include "objects/btree/HTreeSet.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"
#include "script/HXmlRpcValue.h"

namespace {

const HValue* Answer(HXmlRpcValue* result)
{
    return &papi::ReturnValue().SetObject(result);
}

// The readers of a to-do element; the element names are this file's.

int32_t CountOf(HPApiParamsFinder& finder, const char* item)
{
    int32_t count = 0;
    finder.CountItems(count, item);
    return count;
}

bool IsToDoCategory(const char* name)
{
    HVector* categories = HToDoLogic::GetCategories();
    if (!categories)
        return false;
    for (int32_t i = 0; i < categories->GetCount(); ++i) {
        const HValue* value = categories->GetAt(i);
        if (value && value->GetTag() == HValue::kString && std::string(value->GetString()) == name)
            return true;
    }
    return false;
}

// The to-do record of the i-th element; the texts stay alive in the record.
struct ToDoRecord {
    HBasicString<> name, description, category;
    HToDoLogic::ToDoValues values;
};

void ReadToDoItem(HPApiToDoParamsFinder& finder, const char* item, int32_t i, ToDoRecord& record)
{
    if (!finder.GetToDoText(item, i, "name", record.name))
        PAPI_PARAMETER_ERROR("name", papi::kMissingParameter);
    HBasicString<> text;
    uint32_t priority = 0;
    if (!finder.GetToDoText(item, i, "priority", text) || !ParseParamULong(text.GetText(), priority))
        PAPI_PARAMETER_ERROR("priority", papi::kMissingParameter);
    finder.GetToDoText(item, i, "description", record.description);
    finder.GetToDoText(item, i, "category", record.category);
    HDate end = HDate::None();
    if (finder.GetToDoText(item, i, "end_date", text) && !ParseParamDate(text.GetText(), end))
        end = HDate::None();
    // The client counts priorities from 1, the store from 0, at most 2.
    if (priority != 0)
        priority -= 1;
    if (priority > 2)
        priority = 2;
    if (!IsToDoCategory(record.category.GetText()))
        record.category = "";
    record.values.name = record.name.GetText();
    record.values.category = record.category.GetText();
    record.values.limitDate = end;
    record.values.priority = static_cast<int32_t>(priority);
    record.values.memo = record.description.GetText();
}

uint32_t VersionOf(HObject* item)
{
    const HValue* stamp = item->GetProperty("TimeStamp");
    return stamp->IsEmpty() ? 0 : static_cast<uint32_t>(stamp->GetTimeStamp());
}

// The "category" elements' texts: with at least one element, only to-dos of
// a category named (exactly) are listed, so one empty text lists none.
class CategoryFilter {
public:
    explicit CategoryFilter(HPApiToDoParamsFinder& finder)
    {
        m_on = CountOf(finder, "category") > 0;
        const int32_t count = CountOf(finder, "category");
        for (int32_t i = 1; i <= count; ++i) {
            HBasicString<> name;
            if (finder.GetCategoryFilter(i, name) && !name.IsEmpty())
                m_names.emplace_back(name.GetText());
        }
    }
    bool Lists(HObject* item) const
    {
        if (!m_on)
            return true;
        const std::string category = item->GetProperty("Category")->GetString();
        for (const std::string& name : m_names)
            if (name == category)
                return true;
        return false;
    }

private:
    bool m_on = false;
    std::vector<std::string> m_names;
};

// The client's items of that element name against the stored map.
const HValue* AnswerVersionDiff(HPApiCommand& command, HPApiToDoParamsFinder& finder, const char* element,
                                const HPApiVersionMap& stored)
{
    HPApiVersionMap sent;
    ReadItemIdVersions(finder, element, sent);
    HXmlRpcValue* result = command.NewResult();
    WriteVersionDiff(*result, sent, stored);
    return Answer(result);
}

}  // namespace

const HValue* ToDoAddToDos(HPApiCommand& command)
{
    HPApiToDoParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    const int32_t count = CountOf(finder, "add_todo");
    for (int32_t i = 1; i <= count; ++i) {
        ToDoRecord record;
        ReadToDoItem(finder, "add_todo", i, record);
        AppendIdStruct(*result, HToDoLogic::AddToDo(record.values, false));
    }
    return Answer(result);
}

const HValue* ToDoModifyToDos(HPApiCommand& command)
{
    HPApiToDoParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    const int32_t count = CountOf(finder, "modify_todo");
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t id = 0;
        if (!finder.GetItemId("modify_todo", i, id))
            PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
        ToDoRecord record;
        ReadToDoItem(finder, "modify_todo", i, record);
        HToDoLogic::ModifyToDo(id, record.values, false);
        AppendIdStruct(*result, id);
    }
    return Answer(result);
}

const HValue* ToDoHandleToDos(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    ForEachIdItem(finder, "todo_id", [](uint32_t id) { HToDoLogic::SetFinish(id, true); });
    return &HValue::GetNullValue();
}

const HValue* ToDoRemoveToDos(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    ForEachIdItem(finder, "todo_id", [](uint32_t id) { HToDoLogic::RemoveToDo(id); });
    return &HValue::GetNullValue();
}

const HValue* ToDoGetToDosById(HPApiCommand& command)
{
    HToDoRelation* current = HToDoLogic::GetCurrent();
    if (!current || current->GetCount() == 0)
        return &HValue::GetNullValue();
    HPApiParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    ForEachIdItem(finder, "todo_id", [&](uint32_t id) {
        if (current->ContainsID(id))
            AppendIdStruct(*result, id);
    });
    return Answer(result);
}

const HValue* ToDoGetToDoHistoriesById(HPApiCommand& command)
{
    HTreeSet* elements = HToDoLogic::GetElements();
    if (!elements)
        return &HValue::GetNullValue();
    HPApiParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    ForEachIdItem(finder, "todo_history_id", [&](uint32_t id) {
        HObject* item = elements->GetByID(id);
        if (item && !item->GetProperty("Finish")->IsEmpty())
            AppendIdStruct(*result, id);
    });
    return Answer(result);
}

const HValue* ToDoGetToDoVersions(HPApiCommand& command)
{
    HPApiToDoParamsFinder finder(command.GetDocument());
    const CategoryFilter filter(finder);
    HPApiVersionMap stored;
    HToDoRelation* current = HToDoLogic::GetCurrent();
    for (HIterator* it = current ? current->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* item = it->GetNext();
        if (item && filter.Lists(item))
            stored.Insert(HValue().SetInt(static_cast<int32_t>(item->GetID())), VersionOf(item));
    }
    return AnswerVersionDiff(command, finder, "todo_item", stored);
}

const HValue* ToDoGetToDoHistoryVersions(HPApiCommand& command)
{
    HPApiToDoParamsFinder finder(command.GetDocument());
    const CategoryFilter filter(finder);
    HDate start = HDate::None(), end = HDate::None();
    if (!finder.GetAttrDate("start", start))
        PAPI_PARAMETER_ERROR("start", papi::kMissingParameter);
    const bool bounded = finder.GetAttrDate("end", end);
    if (bounded && end.Compare(start) < 0)
        return &HValue::GetNullValue();
    HDateTime first;
    first.Set(start.year, start.month, start.day, 0, 0, 0, 0);
    HPApiVersionMap stored;
    HToDoHistoryRelation* histories = HToDoLogic::GetHistories();
    HIterator* walk = nullptr;
    if (histories && bounded) {
        // The row set from the end day on, at most 1000 rows.
        HBTreeCollection<HDateItem>* rows = histories->GetRowSet();
        rows->SetProperty("Rows", HValue().SetInt(1000));
        rows->SetProperty("Head", HValue().SetDate(end));
        walk = rows->GetIterator();
    } else if (histories) {
        histories->SetCanIterate(1);
        walk = histories->Iterate();
    }
    while (walk && walk->HasNext()) {
        HObject* item = walk->GetNext();
        if (!item || !filter.Lists(item))
            continue;
        const uint32_t version = VersionOf(item);
        HDateTime finished;
        finished.SetTimeT(static_cast<int32_t>(version));
        if (finished.Compare(first) < 0)
            break;
        stored.Insert(HValue().SetInt(static_cast<int32_t>(item->GetID())), version);
    }
    return AnswerVersionDiff(command, finder, "todo_history_item", stored);
}

const HValue* ToDoGetCategories(HPApiCommand&)
{
    return &HValue::GetNullValue();
}

const HValue* ToDoSetCategories(HPApiCommand& command)
{
    HPApiToDoParamsFinder finder(command.GetDocument());
    const int32_t count = CountOf(finder, "category");
    std::string text;
    for (int32_t i = 1; i <= count; ++i) {
        HBasicString<> name;
        if (!finder.GetCategoryName(i, name))
            PAPI_PARAMETER_ERROR("name", papi::kMissingParameter);
        if (name.IsEmpty())
            continue;
        if (!text.empty())
            text += "\n";
        text += name.GetText();
    }
    HToDoLogic::SetCategories(text.c_str());
    return &HValue::GetNullValue();
}
