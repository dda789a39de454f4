// Stored record copiers as a damaged or hostile database store hands them
// over: a record of a copier list or of a copier. A record either reads or
// is refused with the object model's exception, and one that reads writes a
// record that reads back and writes the same bytes again. A copier that
// reads is then asked what the copy pages and runs ask (its destination,
// whether it is alive and usable, the field paired with each field) and its
// settings are copied into a new copier: its pair list is an id into the
// store and its pairs name any field ids, so each answer is either given or
// refused with an exception of the system, a copier found alive has every
// paired field on both sides, and a copy that succeeds holds as many pairs
// as its source.
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "DBFuzzDatabase.h"
#include "FuzzSupport.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/copy/HDBRecordCopier.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"

namespace {

const char* const kClassNames[] = {HDBRecordCopier::kClassName, HDBRecordCopiers::kClassName};

struct Database : DBFuzzDatabase {
    HDBRecordCopiers* copiers = nullptr;

    Database()
    {
        for (const char* type : {"String", "Number", "Date", "File", "Relation"})
            AddField(type);
        // The copiers and their destination fields live in the one store.
        OwnEveryObject();
        copiers = GetRecordCopiers(inner);
    }
    static Database& Get()
    {
        static Database database;
        return database;
    }
};

int32_t PairCount(HDBRecordCopier& copier)
{
    auto* pairs = InterfaceOf<HCollection>(copier.GetFieldPairs());
    return pairs ? pairs->GetCount() : 0;
}

void Ask(Database& database, HDBRecordCopier& copier)
{
    copier.GetDID();
    copier.GetProperty("EnableCopy");
    const bool alive = copier.IsAlive();
    copier.IsCopyEnabled();
    for (HDBField* field : database.fields) {
        copier.GetSourceField(field->GetID());
        copier.GetDestinationField(field->GetID());
    }
    if (!alive)
        return;
    for (HObject* pair : MembersOf(copier.GetFieldPairs())) {
        FUZZ_CHECK(FindField(database.inner, pair->GetProperty("SrcFID")->GetDWord()) != nullptr);
        FUZZ_CHECK(FindField(database.inner, pair->GetProperty("DestFID")->GetDWord()) != nullptr);
    }
}

// The copy leaves the list again, also when it was refused half-way.
void Copy(Database& database, HDBRecordCopier& copier)
{
    HDBRecordCopier* target = database.copiers->NewRecordCopier();
    try {
        copier.CopySettingsTo(*target);
        FUZZ_CHECK(PairCount(*target) == PairCount(copier));
    } catch (const HToolsException&) {
    }
    database.copiers->Remove(target);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Database& database = Database::Get();
    const std::unique_ptr<HPersist> read = database.ReadPickedRecord(kClassNames, data, size);
    auto* copier = dynamic_cast<HDBRecordCopier*>(read.get());
    if (!copier)
        return 0;
    try {
        Ask(database, *copier);
        Copy(database, *copier);
    } catch (const HToolsException&) {
        // A pair list id that names an object of another kind is refused.
    }
    return 0;
}
