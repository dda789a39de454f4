// Notes on this folder (QVObject/todo):
//
// What this folder holds: the signed-in user's to-do list: the to-do
// (`HToDoItem`, with "Late" and its markup), the open list with its filters,
// row limit and six sorts (`HToDoRelation`, ordered by the list owner's own
// categories), the finished list by end date and its page view
// (`HToDoHistoryRelation`, `HToDoHistoryCollection`), the layout below
// "Personal"/"ToDo" (`ToDoStore`) and the operations (`ToDoLogic`).
//
// The operations on the signed-in user's to-do list (the to-do command's
// and the to-do service's methods): registering, changing, finishing and
// reopening, deleting, the category list, the draft id list and the move
// of the older finished list. Every operation works in the user's own
// personal store (ToDoStore.h) and refuses what it can before its first
// write, so that a refusal leaves the store unchanged; the request's
// missing commit covers the rest.
#pragma once

#include <cstdint>

#include "TXTools/collections/HDWordArray.h"
#include "TXTools/values/HDate.h"

class HObject;

namespace HToDoLogic {

// A to-do's values as a caller passes them. A "LimitDate" that is no valid
// date removes the limit; "FromApp" null leaves the four application
// values alone.
struct ToDoValues {
    const char* name = "";
    const char* category = "";
    HDate limitDate = HDate::None();
    int32_t priority = 0;
    const char* memo = "";
    const char* fromApp = nullptr;
    int32_t eid = 0;
    int32_t mid = 0;
    int32_t dbid = 0;
};

// The new to-do's id; with finish it is finished today at once.
// HServerException 10204 for a "Name" that is not UTF-8.
uint32_t AddToDo(const ToDoValues& values, bool finish);
// Refills the values except the application ones, then applies finish (so
// false reopens a finished to-do): 1. HServerException 501 for no such
// to-do, 10204.
int ModifyToDo(uint32_t id, const ToDoValues& values, bool finish);
// 1; HServerException 501 for no such to-do.
int SetFinish(uint32_t id, bool finish);
// 1; ids of no to-do are passed over.
int SetFinishToDos(const HDWordArray& ids, bool finish);
// Deletes the to-do: non-zero when there was one.
int RemoveToDo(uint32_t id);
// 1.
int RemoveToDos(const HDWordArray& ids);
// Deletes every finished to-do: 1.
int DeleteHistoryAll();
// Files every to-do of the older finished list into "Histories" under its
// "EndDate" and empties the older list; HServerException 101 when one
// cannot be filed.
void ConvertToDoHistory();
// Replaces the draft ids with these: their number; 0 for none, and the
// draft is left as it was.
int32_t SetDraftIDs(const HDWordArray& ids);
// Replaces the category list with the text's non-empty lines (LF or CR LF
// ends): 0. HServerException 10102 for a guest.
int SetCategories(const char* text);

// Sets "Name" (after checking it is UTF-8), "Category", "Priority",
// "Memo", the limit, the application values when "FromApp" is given, and
// "TimeStamp" to the request's time.
void SetItemValues(HObject* item, const ToDoValues& values);
// Finishes an open to-do on the date (the request's date when the date is
// invalid), moving it from "Current" to "Histories", or reopens a finished
// one; an item already in the asked state is left alone.
// HServerException 101 when the move fails.
void SetItemFinish(HObject* item, bool finish, const HDate& date);
void SetItemFinishToday(HObject* item, bool finish);

} // namespace HToDoLogic
