// Saved-search conditions taken from request text, run as an address search
// over a small store. Companies and persons come in twins that agree in
// every field a search may judge and differ only in what it must never
// see: the search texts that hold other users' private data, the owner and
// modifier ids, an underscore field. Property: a twin is a hit exactly when
// the other one is, in both indexes, with and without the cross-card mode.
//
// Input: a byte of flags (bit 0 the company index, bit 1 the cross-card
// mode, bit 2 any condition instead of all, bits 3-5 the condition count),
// then request text: name=value pairs joined by '&'.
#include <cstdint>
#include <string>

#include "AddressFuzzSystem.h"
#include "ArgumentsHost.h"
#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressClasses.h"
#include "QVObject/address/AddressQueries.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/address/HAddressStringRelation.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"

namespace {

HTarget* NewObject(HDatabase& store, const char* className = "Object")
{
    return dynamic_cast<HTarget*>(store.CreateObject(className));
}

// The fields a search may judge, the same on both twins.
void SetShared(HRecord* card, uint32_t item)
{
    for (const char* name : {"Name", "Yomi", "Sign", "Section", "Zip", "Address", "Tel", "Fax", "URL", "RoutePath",
                             "RouteTime", "RouteFare", "Creator", "Modifier", "LastName", "FirstName", "LastYomi",
                             "FirstYomi", "Post", "Mail", "Memo"})
        card->SetProperty(name, "a1");
    card->SetProperty("CTime", HValue().SetTimeStamp(1700000000));
    card->SetProperty("Key", "k");
    card->SetValue(item, HValue().SetString("a1"));
}

// The fields a search must never judge, only on the twin that has them.
void SetHidden(HRecord* card, uint32_t user)
{
    for (const char* name : {"SearchPerson", "SearchCompany", "_x"})
        card->SetProperty(name, "a1 secret 7");
    card->SetProperty(("Search" + std::to_string(user)).c_str(), "a1 secret 7");
    card->SetProperty("UID", user);
    card->SetProperty("MID", user);
}

struct Twins {
    uint32_t plain;
    uint32_t hidden;
};

bool Hit(HAddressCollection* view, uint32_t id)
{
    return view->ContainsID(id) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t flags = input.TakeByte();
    const std::string text = input.TakeRest();

    AddressFuzzRun run;
    MemoryStore& store = run.store;
    AddressFuzzSystem& system = run.system;
    ArgumentsHost& host = run.host;
    HTarget* user = NewObject(store);
    static_cast<HTarget*>(store.GetRoot())->SetObject("User", user);
    system.user = user;
    const uint32_t userID = user->GetID();

    uint32_t items[2] = {};
    for (int type : {0, 1}) {
        HTarget* item = NewObject(store);
        InterfaceOf<HCollection>(GetAddressItemList(type))->Add(item);
        items[type] = item->GetID();
    }
    const uint32_t companyItem = items[0];
    const uint32_t personItem = items[1];

    Twins companies{};
    Twins persons{};
    for (bool hidden : {false, true}) {
        auto* company = dynamic_cast<HAddressCompany*>(store.CreateObject(HAddressCompany::kClassName));
        InterfaceOf<HCollection>(GetAddressCompanyCards())->Add(company);
        SetShared(company, companyItem);
        auto* person = dynamic_cast<HAddressPerson*>(store.CreateObject(HAddressPerson::kClassName));
        InterfaceOf<HCollection>(GetAddressPersonCards())->Add(person);
        SetShared(person, personItem);
        if (hidden) {
            SetHidden(company, userID);
            SetHidden(person, userID);
        }
        FUZZ_CHECK(LinkPersonToCompany(person, company));
        InterfaceOf<HMap>(GetAddressCompanyIndex())->Add(*company->GetProperty("Key"), company);
        InterfaceOf<HMap>(GetAddressPersonIndex())->Add(*person->GetProperty("Key"), person);
        (hidden ? companies.hidden : companies.plain) = company->GetID();
        (hidden ? persons.hidden : persons.plain) = person->GetID();
    }

    ReadRequestText(text, host.parameters);
    HTarget* query = NewObject(store);
    static_cast<HTarget*>(store.GetRoot())->SetObject("Query", query);
    try {
        SetQueryConditions(query, (flags >> 2) & 1, (flags >> 3) & 7, host.parameters);
    } catch (const HException&) {
        return 0;
    }
    const bool company = flags & 1;
    auto* index = dynamic_cast<HAddressStringRelation*>(company ? GetAddressCompanyIndex() : GetAddressPersonIndex());
    HAddressCollection* view = index->GetCollection();
    view->SetProperty("Company", HValue().SetInt(company));
    view->SetProperty("SearchAll", HValue().SetInt((flags >> 1) & 1));
    view->SetProperty("Rows", HValue().SetInt(0));
    FUZZ_CHECK(view->SetObject("SearchExpr", query) == 1);
    const Twins& twins = company ? companies : persons;
    FUZZ_CHECK(Hit(view, twins.plain) == Hit(view, twins.hidden));
    return 0;
}
