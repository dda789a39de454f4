// Address CSV rows imported into a small store that already holds a company
// with a sign and a person with a mail address. Property: a row either
// makes a whole card (a person with its index entry and its mail entries,
// a company with its reading and name entries) or, when refused,
// leaves every count of cards and entries as it was.
//
// Input: a byte of flags (bit 0 company rows, bit 1 report mode, bit 2
// private persons, bit 3 "Section" off, bit 4 route columns, bit 5 signs
// by hand), then the CSV text in UTF-8.
#include <cstdint>
#include <string>
#include <vector>

#include "AddressFuzzSystem.h"
#include "ArgumentsHost.h"
#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressClasses.h"
#include "QVObject/address/AddressCompanies.h"
#include "QVObject/address/AddressCsvImport.h"
#include "QVObject/address/AddressPersons.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/address/HAddressStringRelation.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HProperties.h"
#include "objects/btree/HStringMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

template <class Item>
int32_t Entries(HObject* map)
{
    auto* tree = dynamic_cast<HBTreeBase<Item>*>(map);
    return tree ? tree->GetEntryCount() : -1;
}

int32_t Cards(HObject* cards)
{
    return InterfaceOf<HCollection>(cards)->GetCount();
}

struct Counts {
    int32_t companies, persons, companyIndex, personIndex, names, signs, mails;
    bool operator==(const Counts&) const = default;
};

Counts Count()
{
    return {Cards(GetAddressCompanyCards()),         Cards(GetAddressPersonCards()),
            Entries<HAddressItem>(GetAddressCompanyIndex()), Entries<HAddressItem>(GetAddressPersonIndex()),
            Entries<HStringItem>(GetAddressNameIndex()),     Entries<HStringItem>(GetAddressSignIndex()),
            Entries<HStringItem>(GetAddressMailMap())};
}

void SetArgument(HProperties& arguments, const char* name, const char* value)
{
    arguments.Add(name)->GetValue().SetString(value);
}

void SetUpStore(MemoryStore& store, AddressFuzzSystem& system, uint8_t flags)
{
    auto* root = static_cast<HTarget*>(store.GetRoot());
    auto* users = dynamic_cast<HContainerList*>(store.CreateObject("List"));
    root->SetObject("SystemUsers", users);
    for (const char* name : {"Owner", "Second"}) {
        auto* user = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        users->AddTail(user);
        user->SetProperty("Name", name);
        if (!system.user)
            system.user = user;
    }
    HObject* company = GetAddressCompanyObject();
    if (flags & 8)
        GetChildObject(company, "Section", IFACE_TARGET, "Object")->SetProperty("Disable", 1);
    if (flags & 32)
        GetChildObject(company, "Sign", IFACE_TARGET, "Object")->SetProperty("Manual", 1);
    HProperties known;
    SetArgument(known, "CompanyName", "Known");
    SetArgument(known, "CompanyYomi", "かいしゃ");
    SetArgument(known, "CompanySign", "00001");
    const uint32_t companyID = AddAddressCompany(0, known);
    SetArgument(known, "LastName", "Known");
    SetArgument(known, "LastYomi", "ひと");
    SetArgument(known, "Mail", "known@example.jp");
    AddAddressPerson(0, known, companyID, false);
}

// A row refused changes no count; a row taken adds one whole card.
void CheckRow(const Counts& before, const Counts& after, int code, bool companyRows)
{
    if (code != 0) {
        FUZZ_CHECK(after == before);
        return;
    }
    FUZZ_CHECK(after.persons == before.persons + (companyRows ? 0 : 1));
    FUZZ_CHECK(after.personIndex == before.personIndex + (companyRows ? 0 : 1));
    FUZZ_CHECK(after.mails >= before.mails);
    const int32_t made = after.companies - before.companies;
    FUZZ_CHECK(made == 0 || made == 1);
    // A company row that makes no company changes the one it names: only
    // that company's sign may go (see below).
    Counts signsAside = after;
    signsAside.signs = before.signs;
    FUZZ_CHECK(!companyRows || made == 1 || signsAside == before);
    FUZZ_CHECK(after.companyIndex == before.companyIndex + made);
    FUZZ_CHECK(after.names == before.names + made);
    // A sign may be left blank by hand, or taken away by a row that names
    // the company without one.
    FUZZ_CHECK(after.signs >= before.signs - 1 && after.signs <= before.signs + made);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t flags = input.TakeByte();
    const std::string bytes = input.TakeRest();

    AddressFuzzRun run;
    SetUpStore(run.store, run.system, flags);

    HProperties request;
    SetArgument(request, "BID", "0");
    if (flags & 2)
        SetArgument(request, "Available", "Report");
    if (flags & 4)
        SetArgument(request, "Private", "1");
    if (flags & 16)
        SetArgument(request, "UseBizTool", "1");
    SetArgument(request, "PrefixSuffix", "corp");
    const bool companyRows = flags & 1;

    const std::string path = ScratchFolder() + "/addressrows.csv";
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    try {
        ImportCsvRows(path.c_str(), "", false, [&](const HCsvRow& row) {
            const Counts before = Count();
            const int code = companyRows ? ImportCompanyRow(row, &request) : ImportPersonRow(row, &request);
            CheckRow(before, Count(), code, companyRows);
            return code;
        });
    } catch (const HQVException& e) {
        FUZZ_CHECK(e.GetCode() == 14013);
    }
    return 0;
}
