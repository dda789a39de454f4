// Draft files of any bytes read as search drafts and handed to the condition
// factory, which builds the search over a database with a field of several
// kinds: nothing may fail; the factory builds a search exactly when the
// first group holds items; and a draft written and read back writes the
// same file again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DBFuzzDatabase.h"
#include "FuzzSupport.h"
#include "QVObject/db/search/DBConditionFactory.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"

namespace {

const char* const kFieldTypes[] = {"String", "Number", "Date", "Time", "DateTime", "Select", "User", "Calc"};

// The database with a field of several kinds and three records.
struct Database : DBFuzzDatabase {
    Database()
    {
        for (const char* type : kFieldTypes)
            AddField(type);
        for (int number = 1; number <= 3; ++number) {
            HDBRecord* record = AddRecord(number, number == 1 ? "owner" : "other");
            for (HDBField* field : fields)
                record->SetValue(field->GetID(), HValue().SetInt(number - 2));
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
