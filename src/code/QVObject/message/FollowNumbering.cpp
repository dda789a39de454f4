// Follow numbers (see FollowNumbering.h).
#include "QVObject/message/FollowNumbering.h"

#include "QVObject/message/MessageFollowTree.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kListMissing = 101;

void MapNumber(HObject* numbers, int32_t number, HObject* follow)
{
    auto* map = InterfaceOf<HMap>(numbers);
    HValue key;
    key.SetInt(number);
    if (map && !map->Contains(key))
        map->Add(key, follow);
}

} // namespace

HObject* GetFollowNumbersRelation(HObject* owner, bool isMessage)
{
    return GetRelationObject(owner, "FollowNumbers", RELATION_MAP, isMessage ? "Messages" : "EventFollow",
                             "DWordRelation");
}

void RenumberFollows(HObject* owner, bool isMessage)
{
    auto* follows = InterfaceOf<HCollection>(owner->GetObject("Follows"));
    const int32_t count = follows ? follows->GetCount() : 0;
    HObject* numbers = GetFollowNumbersRelation(owner, isMessage);
    int32_t number = count;
    for (HIterator* walk = follows ? follows->GetIterator() : nullptr; walk && walk->HasNext() && number > 0;) {
        HObject* follow = walk->GetNext();
        if (!follow)
            continue;
        follow->SetProperty("No", HValue().SetInt(number));
        MapNumber(numbers, number, follow);
        --number;
    }
    owner->SetProperty("MaxFollowNum", HValue().SetInt(count));
}

void EnsureFollowNumbers(HObject* owner, bool isMessage)
{
    if (owner->GetProperty("MaxFollowNum")->IsEmpty())
        RenumberFollows(owner, isMessage);
}

int32_t NumberNewFollow(HObject* owner, HObject* follow, bool isMessage)
{
    const int32_t number = owner->GetProperty("MaxFollowNum")->GetInt() + 1;
    MapNumber(GetFollowNumbersRelation(owner, isMessage), number, follow);
    owner->SetProperty("MaxFollowNum", HValue().SetInt(number));
    follow->SetProperty("No", HValue().SetInt(number));
    return number;
}

uint32_t FindFollowIdByNumber(HObject* owner, int32_t number)
{
    auto* target = InterfaceOf<HTarget>(owner);
    HObject* numbers = target ? target->GetRelation("FollowNumbers", RELATION_MAP, nullptr) : nullptr;
    auto* map = InterfaceOf<HMap>(numbers);
    HObject* follow = map && number > 0 ? map->Lookup(HValue().SetInt(number)) : nullptr;
    return follow ? follow->GetID() : 0;
}

HObject* AddNumberedFollow(HObject* owner, bool isMessage)
{
    EnsureFollowNumbers(owner, isMessage);
    HObject* tree = GetFollowTree(owner);
    HPersist* follow = CreateObjectByClassName("Object", tree);
    if (!InterfaceOf<HCollection>(tree)->Add(follow))
        HTHROW(HServerException, kListMissing);
    NumberNewFollow(owner, follow, isMessage);
    return follow;
}
