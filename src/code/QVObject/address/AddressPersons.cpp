// Person cards and their indexes (see AddressPersons.h).
#include "QVObject/address/AddressPersons.h"

#include "QVObject/address/AddressStore.h"
#include "TXTools/HException.h"
#include "objects/CreatorInfo.h"
#include "objects/HGeneralSystem.h"
#include "objects/HTarget.h"
#include "objects/ObjectLookup.h"

namespace {

constexpr int kRefused = 101;
constexpr int kPrivateMove = 15137;

HValue RequestTime()
{
    HValue value;
    value.SetTimeStamp(GetGeneralSystem()->GetRequestTime());
    return value;
}

}  // namespace

void MoveAddressPersonToBook(uint32_t targetBookID, uint32_t sourceBookID, HObject* person)
{
    if (!person->GetProperty("Private")->IsEmpty())
        HTHROW(HQVException, kPrivateMove);
    auto* target = InterfaceOf<HTarget>(person);
    if (sourceBookID != 0)
        target->RemoveRelation("Book");
    if (targetBookID != 0 && !LinkPersonToBook(targetBookID, person))
        HTHROW(HServerException, kRefused);
    target->RemoveRelation("AUGPs");
    SetModifierInfo(person, nullptr);
    person->SetProperty("Version", RequestTime());
}
