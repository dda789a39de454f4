// Registration of the to-do list's stored classes (see ToDoClasses.h).
#include "QVObject/todo/ToDoClasses.h"

#include "QVObject/todo/HToDoHistoryRelation.h"
#include "QVObject/todo/HToDoItem.h"
#include "QVObject/todo/HToDoRelation.h"
#include "objects/model/HObjectRegistry.h"

void RegisterToDoClasses()
{
    static const HObjectRegister<HToDoItem> item;
    static const HObjectRegister<HToDoRelation> current;
    static const HObjectRegister<HToDoHistoryRelation> histories;
}
