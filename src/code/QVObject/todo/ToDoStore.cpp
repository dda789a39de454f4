// The to-do layout lookups (see ToDoStore.h).
#include "QVObject/todo/ToDoStore.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/todo/HToDoHistoryRelation.h"
#include "QVObject/todo/HToDoRelation.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTreeSet.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {
constexpr int kNotFound = 501;

template <class T>
T* RelationOfClass(const char* name, int32_t type, const char* key, const char* className)
{
    auto* relation = dynamic_cast<T*>(GetRelationObject(HToDoLogic::GetToDoRoot(), name, type, key, className));
    if (!relation)
        HTHROW(HServerException, kNotFound);
    return relation;
}

HVector* ValueList(HObject* parent, const char* name)
{
    return InterfaceOf<HVector>(GetChildObject(parent, name, IFACE_VECTOR, HValues::kClassName));
}
} // namespace

namespace HToDoLogic {

HTarget* GetToDoRoot()
{
    RequireLoginUser();
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    if (!personal)
        HTHROW(HServerException, kNotFound);
    return InterfaceOf<HTarget>(GetChildObject(personal, "ToDo", IFACE_TARGET, HTarget::kClassName));
}

HTreeSet* GetElements()
{
    auto* elements =
        dynamic_cast<HTreeSet*>(GetChildObject(GetToDoRoot(), "Elements", IFACE_COLLECTION, HTreeSet::kClassName));
    if (!elements)
        HTHROW(HServerException, kNotFound);
    return elements;
}

HToDoRelation* GetCurrent()
{
    return RelationOfClass<HToDoRelation>("Current", RELATION_LIST, "ToDoCurrent", HToDoRelation::kClassName);
}

HToDoHistoryRelation* GetHistories()
{
    return RelationOfClass<HToDoHistoryRelation>("Histories", RELATION_MAP, "ToDoHistories",
                                                 HToDoHistoryRelation::kClassName);
}

HDateRelation* GetOldHistory()
{
    return RelationOfClass<HDateRelation>("History", RELATION_MAP, "ToDoHistory", HDateRelation::kClassName);
}

HVector* GetCategories() { return ValueList(GetToDoRoot(), "Categories"); }

HVector* GetDraftIDs()
{
    return ValueList(GetChildObject(GetToDoRoot(), "Draft", IFACE_TARGET, HTarget::kClassName), "TIDs");
}

HTarget* GetToDoItem(uint32_t id)
{
    return InterfaceOf<HTarget>(GetItemByID(GetElements(), id, IFACE_TARGET));
}

} // namespace HToDoLogic
