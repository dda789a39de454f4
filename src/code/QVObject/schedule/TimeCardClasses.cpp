// The time card's date map and the registration of its stored classes.
#include "QVObject/schedule/TimeCardClasses.h"

#include "TXTools/values/HValue.h"
#include "objects/model/HObjectRegistry.h"

int HTimeCardMap::Add(const HValue& key, HObject* object)
{
    if (key.GetTag() != HValue::kDate || !key.GetDate()->IsValid())
        return 0;
    return AddUnique(key, object);
}

void RegisterTimeCardClasses()
{
    static const HObjectRegister<HTimeCard> card;
    static const HObjectRegister<HTimeCardMap> map;
}
