// Draft files of any bytes read as search drafts and handed to the condition
// factory, which builds the search over a database with a field of several
// kinds: nothing may fail; the factory builds a search exactly when the
// first group holds items; and a draft written and read back writes the
// same file again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "StoreFuzzSystem.h"
#include "QVObject/db/DBConditionFactory.h"
#include "QVObject/db/DBSearchDraft.h"
#include "QVObject/db/DBShellHooks.h"
#include "QVObject/db/DatabaseClasses.h"
#include "QVObject/db/HDBDatabase.h"
#include "QVObject/db/HDBField.h"
#include "QVObject/db/HDBFields.h"
#include "QVObject/db/HDBRecord.h"
#include "TXTools/HValue.h"
#include "objects/BTreeApplicationClasses.h"
#include "objects/HCollection.h"
#include "objects/HContainerList.h"
#include "objects/HTarget.h"
#include "objects/ObjectLookup.h"

namespace {

const char* const kFieldTypes[] = {"String", "Number", "Date", "Time", "DateTime", "Select", "User", "Calc"};

// The catalogue (the system's "DB") in one store, the database in another.
struct Database {
    MemoryStore main;
    MemoryStore own;
    StoreFuzzSystem system{main, "DB"};
    HObject* inner = nullptr;
    uint32_t did = 0;
    std::vector<HDBRecord*> records;

    Database()
    {
        RegisterBTreeApplicationClasses();
        RegisterDatabaseClasses();
        main.Create("", 3, nullptr);
        own.Create("", 3, nullptr);
        auto* databases = InterfaceOf<HCollection>(
            GetChildObject(main.GetRoot(), "Databases", IFACE_COLLECTION, HContainerList::kClassName));
        HPersist* entry = main.CreateObject(HDBDatabase::kClassName);
        databases->Add(dynamic_cast<HObject*>(entry));
        did = entry->GetID();
        auto* user = dynamic_cast<HTarget*>(main.CreateObject("Object"));
        user->SetProperty("Name", "owner");
        system.user = user;
        inner = own.CreateObject("Object");
        static_cast<HTarget*>(own.GetRoot())->SetObject("Database", inner);
        GetDBShellHooks().openDatabaseStore = [](uint32_t, int) { return Get().inner; };
        auto* list = InterfaceOf<HCollection>(GetChildObject(inner, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
        std::vector<HDBField*> fields;
        for (const char* type : kFieldTypes) {
            auto* field = dynamic_cast<HDBField*>(own.CreateObject(HDBField::kClassName));
            list->AddTail(field);
            field->SetProperty("Type", type);
            fields.push_back(field);
        }
        for (int number = 1; number <= 3; ++number) {
            auto* record = dynamic_cast<HDBRecord*>(own.CreateObject(HDBRecord::kClassName));
            record->Attach();
            record->SetProperty("RNumber", number);
            record->SetProperty("Creater", number == 1 ? "owner" : "other");
            for (HDBField* field : fields)
                record->SetValue(field->GetID(), HValue().SetInt(number - 2));
            records.push_back(record);
        }
    }
    static Database& Get()
    {
        static Database database;
        return database;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Database& database = Database::Get();
    HDBSearchDraft draft;
    draft.Read(std::string_view(reinterpret_cast<const char*>(data), size));

    HDBSearchConditionFactory factory;
    for (const bool checkRights : {false, true}) {
        HDBSearchCondition* tree = factory.CreateFromSearchDraft(database.did, &draft, checkRights, 0);
        const bool firstGroupHoldsItems = InterfaceOf<HCollection>(draft.GetObject("Conditions"))->GetCount() > 0;
        FUZZ_CHECK((tree != nullptr) == firstGroupHoldsItems);
        if (tree) {
            for (HDBRecord* record : database.records)
                tree->Match(record);
        }
    }

    const std::string file = draft.Write();
    HDBSearchDraft again;
    again.Read(file);
    FUZZ_CHECK(again.Write() == file);
    return 0;
}
