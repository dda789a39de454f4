// Report CSV rows imported one by one into a report store beside a main
// store that holds the users and the working draft. Two companies are
// known by sign, one of them unreadable; the report limit is small.
// Property: a row either makes one report or, when refused, leaves the
// report store without a pending change and makes no company link; only
// the report limit is thrown, and only at the limit.
//
// Input: a byte of flags (bit 0 Partner off, bit 1 Time off, bit 2 the
// text item required, bit 3 administrator, bits 4-5 the report limit 1-4),
// then the CSV text in UTF-8.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "StoreFuzzSystem.h"
#include "QVObject/common/AddressCompanyHooks.h"
#include "QVObject/report/ReportClasses.h"
#include "QVObject/report/ReportCsvImport.h"
#include "QVObject/report/ReportForm.h"
#include "QVObject/report/ReportStore.h"
#include "TXTools/process/HException.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kReportLimit = 16723;

// The report store's root as "Report"; users and the draft in the main
// store.
class ReportFuzzSystem : public StoreFuzzSystem, public HGeneralServer {
public:
    ReportFuzzSystem(HDatabase& report, HDatabase& main) : StoreFuzzSystem(report, "Report"), m_main(main)
    {
        SetServer(this);
    }
    ~ReportFuzzSystem() override { SetServer(nullptr); }
    HObject* GetObject(const char* name) override
    {
        if (std::strcmp(name, "Users") == 0)
            return m_main.GetRoot()->GetObject("SystemUsers");
        return StoreFuzzSystem::GetObject(name);
    }
    HObject* GetDraftObject(bool) override { return m_main.GetRoot()->GetObject("Draft"); }
    bool IsAdmin() override { return admin; }
    // The form is set up as the manager's posted form sets it up.
    bool IsFormPost() override { return true; }
    int32_t GetReportCountLimit() override { return limit; }

    bool admin = false;
    int32_t limit = 1;

private:
    HDatabase& m_main;
};

// Company 7 (sign "A1", readable) and 9 (sign "B2", in a book the user
// may not read); links counted.
struct Card : HObject {
    uint32_t id = 0;
    uint32_t GetID() const override { return id; }
};
Card g_cards[2];
int g_links = 0;

HObject* CardOf(uint32_t id)
{
    return id == 7 ? &g_cards[0] : id == 9 ? &g_cards[1] : nullptr;
}

void InstallCompanies()
{
    g_cards[0].id = 7;
    g_cards[1].id = 9;
    HAddressCompanyHooks hooks;
    hooks.findCompanyBySign = [](const char* sign, bool) -> HObject* {
        return std::strcmp(sign, "A1") == 0 ? CardOf(7) : std::strcmp(sign, "B2") == 0 ? CardOf(9) : nullptr;
    };
    hooks.getCompanyAndBook = [](uint32_t id, uint32_t& bookID, int& readable) -> HObject* {
        bookID = 1;
        if (id == 9)
            readable = 0;
        return CardOf(id);
    };
    hooks.companyDisplayName = [](HObject* card, std::string& text) { text = card == CardOf(7) ? "Acme" : "Hidden"; };
    hooks.addCompanyReport = [](uint32_t id, const HDate&, int32_t) {
        ++g_links;
        return CardOf(id) ? 1 : 0;
    };
    SetAddressCompanyHooks(hooks);
}

HPersist* NewChild(HDatabase& store, const char* name, const char* className)
{
    HPersist* object = store.CreateObject(className);
    static_cast<HTarget*>(store.GetRoot())->SetObject(name, object);
    return object;
}

void SetUpStores(MemoryStore& report, MemoryStore& main, ReportFuzzSystem& system, uint8_t flags)
{
    auto* users = dynamic_cast<HContainerList*>(NewChild(main, "SystemUsers", "List"));
    NewChild(main, "Draft", "Object");
    for (const char* name : {"Owner", "Second", "Sato", "sato"}) {
        auto* user = dynamic_cast<HTarget*>(main.CreateObject("Object"));
        users->AddTail(user);
        user->SetProperty("Name", name);
        if (!system.user)
            system.user = user;
    }
    HProperties item;
    item.Add("Type")->GetValue().SetString("Text");
    item.Add("Name")->GetValue().SetString("Notes");
    item.Add("Cols")->GetValue().SetString("20");
    item.Add("Rows")->GetValue().SetString("3");
    if (flags & 4)
        item.Add("Necessary")->GetValue().SetString("1");
    AddFormItem(item);
    HProperties file;
    file.Add("Type")->GetValue().SetString("File");
    file.Add("Name")->GetValue().SetString("Photo");
    AddFormItem(file);
    SetFixedItem("Partner", flags & 1, false);
    SetFixedItem("Time", flags & 2, false);
    GetReports();
    system.admin = flags & 8;
    system.limit = 1 + ((flags >> 4) & 3);
    FUZZ_CHECK(report.Commit(0));
    FUZZ_CHECK(main.Commit(0));
}

int32_t ReportCount()
{
    return InterfaceOf<HCollection>(GetReports())->GetCount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (RegisterReportClasses(), RegisterBTreeApplicationClasses(), InstallCompanies(), true);
    (void)installed;
    FuzzInput input(data, size);
    const uint8_t flags = input.TakeByte();
    const std::string bytes = input.TakeRest();

    MemoryStore report;
    MemoryStore main;
    FUZZ_CHECK(report.Create("", 3, nullptr));
    FUZZ_CHECK(main.Create("", 3, nullptr));
    ReportFuzzSystem system(report, main);
    SetUpStores(report, main, system, flags);

    const std::string path = ScratchFolder() + "/reportrows.csv";
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    try {
        ImportCsvRows(path.c_str(), "", false, [&](const HCsvRow& row) {
            const int32_t before = ReportCount();
            const int links = g_links;
            int code = 0;
            try {
                code = ImportReportRow(row);
            } catch (const HQVException& e) {
                FUZZ_CHECK(e.GetCode() == kReportLimit && before >= system.limit);
                code = kReportLimit;
            }
            if (code != 0) {
                FUZZ_CHECK(!report.HasChanges());
                FUZZ_CHECK(ReportCount() == before);
                FUZZ_CHECK(g_links == links);
                return code;
            }
            FUZZ_CHECK(ReportCount() == before + 1);
            FUZZ_CHECK(report.Commit(0));
            return 0;
        });
    } catch (const HQVException& e) {
        FUZZ_CHECK(e.GetCode() == 14013);
    }
    return 0;
}
