// The to-do operations (see ToDoLogic.h). An open to-do is a member of
// "Current" (its back-link "ToDoCurrent"), a finished one an entry of
// "Histories" under its end date (its back-link "ToDoHistories"); both are
// always members of "Elements", which owns them.
#include "QVObject/todo/ToDoLogic.h"

#include <string>
#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/TextLines.h"
#include "QVObject/todo/HToDoHistoryRelation.h"
#include "QVObject/todo/HToDoItem.h"
#include "QVObject/todo/HToDoRelation.h"
#include "QVObject/todo/ToDoStore.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTreeSet.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {
// Carries out the changes to the user's to-do list and keeps a to-do's values in step with the
// list it is filed in. SetItemValues writes the plain values, while SetItemFinish compares the
// asked state with "Finish" and calls FinishItem or ReopenItem only on a change. Those two write
// the state first and then move the to-do between GetCurrent and GetHistories. A failed move
// throws after those writes, so the request must not be committed then.
constexpr int kNotMoved = 101;
constexpr int kNotMade = 502;

HDate RequestDate()
{
    HDateTime now = HDateTime::None();
    now.SetTimeT(GetGeneralSystem()->GetRequestTime());
    return now.date;
}

void StampNow(HObject* item)
{
    item->SetProperty("TimeStamp", static_cast<time_t>(GetGeneralSystem()->GetRequestTime()));
}

void FinishItem(HTarget* item, const HDate& date)
{
    const HDate end = date.IsValid() ? date : RequestDate();
    item->SetProperty("Finish", 1);
    item->SetProperty("EndDate", end);
    StampNow(item);
    // A to-do must be in the open list to be finished; one that is not there throws.
    if (!HToDoLogic::GetCurrent()->RemoveByID(item->GetID()))
        HTHROW(HServerException, kNotMoved);
    item->RemoveRelation("ToDoHistory");
    item->RemoveRelation("ToDoHistories");
    // The end date is also the key, so the entry lies under the same day that "EndDate" holds.
    if (!HToDoLogic::GetHistories()->Add(HValue().SetDate(end), item))
        HTHROW(HServerException, kNotMoved);
}

void ReopenItem(HTarget* item)
{
    // Empty values, not zeros: Passes tests "Finish" with IsEmpty, and an empty "EndDate" is no
    // valid date to ValidDateProperty.
    item->SetProperty("Finish", HValue());
    item->SetProperty("EndDate", HValue());
    StampNow(item);
    item->RemoveRelation("ToDoHistories");
    // A to-do in no list would be lost to every page; one that an older
    // store left in the open list stays where it is.
    HToDoRelation* current = HToDoLogic::GetCurrent();
    if (!current->Add(item) && !current->ContainsID(item->GetID()))
        HTHROW(HServerException, kNotMoved);
}

// The ids of every entry of the map, its objects loaded for the walk.
std::vector<uint32_t> EntryIDs(HDateRelation* map)
{
    std::vector<uint32_t> ids;
    map->SetCanIterate(1);
    for (HIterator* walk = map->Iterate(); walk->HasNext();)
        ids.push_back(walk->GetNext()->GetID());
    return ids;
}
} // namespace

namespace HToDoLogic {

void SetItemValues(HObject* item, const ToDoValues& values)
{
    // The check stands before the first write, so a refused name changes nothing in the to-do.
    CheckUTF8Input(values.name ? values.name : "");
    item->SetProperty("Name", values.name);
    item->SetProperty("Category", values.category);
    item->SetProperty("Priority", static_cast<int>(values.priority));
    item->SetProperty("Memo", values.memo);
    if (values.limitDate.IsValid())
        item->SetProperty("LimitDate", values.limitDate);
    else
        item->RemoveProperty("LimitDate");
    if (values.fromApp) {
        item->SetProperty("FromApp", values.fromApp);
        item->SetProperty("EID", static_cast<int>(values.eid));
        item->SetProperty("MID", static_cast<int>(values.mid));
        item->SetProperty("DBID", static_cast<int>(values.dbid));
    }
    StampNow(item);
}

void SetItemFinish(HObject* object, bool finish, const HDate& date)
{
    HTarget* item = InterfaceOf<HTarget>(object);
    const bool finished = item->GetProperty("Finish")->GetInt() != 0;
    // A to-do already finished keeps its end date: finished on 3 May and asked again on 9 May, it
    // stays under 3 May.
    if (finish && !finished)
        FinishItem(item, date);
    else if (!finish && finished)
        ReopenItem(item);
}

void SetItemFinishToday(HObject* item, bool finish)
{
    SetItemFinish(item, finish, RequestDate());
}

uint32_t AddToDo(const ToDoValues& values, bool finish)
{
    HTreeSet* elements = GetElements();
    HToDoRelation* current = GetCurrent();
    // SetItemValues checks this too, but only after the object is made; here a refusal comes
    // before that.
    CheckUTF8Input(values.name ? values.name : "");
    HPersist* item = CreateObjectByClassName(HToDoItem::kClassName, elements);
    SetItemValues(item, values);
    // The to-do has to join the open list even when finish is set, since FinishItem takes it out
    // of there and throws if it is missing.
    if (!elements->Add(item) || !current->Add(item))
        HTHROW(HServerException, kNotMade);
    SetItemFinishToday(item, finish);
    return item->GetID();
}

int ModifyToDo(uint32_t id, const ToDoValues& values, bool finish)
{
    HTarget* item = GetToDoItem(id);
    ToDoValues own = values;
    // The caller's application values are dropped here, even when given.
    own.fromApp = nullptr;
    SetItemValues(item, own);
    SetItemFinishToday(item, finish);
    return 1;
}

int SetFinish(uint32_t id, bool finish)
{
    SetItemFinishToday(GetToDoItem(id), finish);
    return 1;
}

int SetFinishToDos(const HDWordArray& ids, bool finish)
{
    HTreeSet* elements = GetElements();
    for (int32_t i = 0; i < ids.GetSize(); ++i)
        if (HObject* item = elements->GetByID(ids.GetAt(i)))
            SetItemFinishToday(item, finish);
    return 1;
}

int RemoveToDo(uint32_t id)
{
    return GetElements()->RemoveByID(id);
}

int RemoveToDos(const HDWordArray& ids)
{
    HTreeSet* elements = GetElements();
    for (int32_t i = 0; i < ids.GetSize(); ++i)
        elements->RemoveByID(ids.GetAt(i));
    return 1;
}

int DeleteHistoryAll()
{
    HTreeSet* elements = GetElements();
    // The ids are gathered before the first removal, so the walk over the map has ended by the
    // time its to-dos are deleted.
    for (uint32_t id : EntryIDs(GetHistories()))
        elements->RemoveByID(id);
    return 1;
}

void ConvertToDoHistory()
{
    HDateRelation* old = GetOldHistory();
    HToDoHistoryRelation* histories = GetHistories();
    old->SetCanIterate(1);
    for (HIterator* walk = old->Iterate(); walk->HasNext();) {
        HObject* item = walk->GetNext();
        if (!histories->Add(*item->GetProperty("EndDate"), item))
            HTHROW(HServerException, kNotMoved);
    }
    // The old list is emptied only once its to-dos are filed; a failure in the loop leaves by
    // exception before this.
    old->RemoveAll();
}

int32_t SetDraftIDs(const HDWordArray& ids)
{
    if (ids.GetSize() < 1)
        return 0;
    HVector* draft = GetDraftIDs();
    draft->RemoveAll();
    // Ids are stored as signed numbers, so one of 2147483648 or more is held as a negative value:
    // 4294967295 becomes -1.
    for (int32_t i = 0; i < ids.GetSize(); ++i)
        draft->Add(HValue().SetInt(static_cast<int32_t>(ids.GetAt(i))));
    return ids.GetSize();
}

int SetCategories(const char* text)
{
    // A guest is refused before the old categories are cleared.
    RequireLoginUser();
    HVector* categories = GetCategories();
    // Null or empty text leaves the list empty. Line order matters, as RankOf takes a category's
    // index in the list as its rank.
    categories->RemoveAll();
    for (const std::string& line : SplitNonEmptyLines(text ? text : ""))
        categories->Add(HValue().SetString(line.c_str(), static_cast<int>(line.size())));
    return 0;
}

} // namespace HToDoLogic
