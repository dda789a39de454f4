// Registration of the address index classes (see AddressIndexClasses.h).
#include "QVObject/address/AddressIndexClasses.h"

#include "QVObject/address/HAddressStringRelation.h"
#include "objects/model/HObjectRegistry.h"

void RegisterAddressIndexClasses()
{
    static const HObjectRegister<HAddressStringRelation> index;
    static const HObjectRegister<HAddressNode> node;
}
