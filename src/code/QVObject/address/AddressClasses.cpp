// Registration of the address book's stored classes (see AddressClasses.h).
#include "QVObject/address/AddressClasses.h"

#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressIndexClasses.h"
#include "QVObject/address/AddressLists.h"
#include "objects/model/HObjectRegistry.h"

// Registers the cards, lists and relations through function-local statics, so that each
// registration is made on the first call and lasts for the rest of the program. The index classes
// are left to their own function, which runs on every call.
void RegisterAddressClasses()
{
    static const HObjectRegister<HAddressCompany> company;
    static const HObjectRegister<HAddressPerson> person;
    static const HObjectRegister<HAddressCompanyList> companyList;
    static const HObjectRegister<HAddressPersonList> personList;
    static const HObjectRegister<HAddressDateList> dateList;
    static const HObjectRegister<HAddressCompanyRelation> companyRelation;
    static const HObjectRegister<HAddressSignRelation> signRelation;
    RegisterAddressIndexClasses();
}
