// The layout of the signed-in user's to-do list below "Personal"/"ToDo":
// every to-do in "Elements", the open ones also in "Current", the finished
// ones in "Histories" under their end date, the older finished list
// "History", the category texts and the draft id list. Each lookup makes
// what is missing. Every lookup first requires a login (HServerException
// 10102), so a guest never reaches a store; another user's to-dos are in
// another personal object and simply not found.
#pragma once

#include <cstdint>

class HTreeSet;
class HDateRelation;
class HObject;
class HTarget;
class HToDoHistoryRelation;
class HToDoRelation;
class HVector;

namespace HToDoLogic {

// The "ToDo" object; HServerException 501 when a signed-in user has no
// "Personal" object.
HTarget* GetToDoRoot();
HTreeSet* GetElements();
HToDoRelation* GetCurrent();
HToDoHistoryRelation* GetHistories();
HDateRelation* GetOldHistory();
HVector* GetCategories();
HVector* GetDraftIDs();
// The to-do of that id in "Elements"; HServerException 501 for none.
HTarget* GetToDoItem(uint32_t id);

} // namespace HToDoLogic
