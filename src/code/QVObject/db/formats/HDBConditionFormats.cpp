// The condition-format list (see HDBConditionFormats.h).
#include "QVObject/db/formats/HDBConditionFormats.h"

#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/process/HException.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

void HDBConditionFormats::CopyTo(HDBConditionFormats& other)
{
    if (&other == this)
        return;
    other.RemoveAll();
    AppendCopiesTo(other);
}

void HDBConditionFormats::AppendCopiesTo(HDBConditionFormats& other)
{
    if (&other == this)
        return;
    EveryCollectionMember(this, [&](HObject* member) {
        auto* source = dynamic_cast<HTarget*>(member);
        if (!source)
            return;
        auto* copy = dynamic_cast<HTarget*>(CreateObjectByClassName(source->ClassName(), &other));
        if (!copy || !other.AddTail(copy))
            HTHROW(HServerException, 502);
        const HPropertyMap& properties = source->GetProperties();
        for (auto position = properties.GetStartPosition(); position; position = position->pNext)
            copy->SetProperty(position->key.GetText(), position->value);
    });
}
