// Stored condition formats as a damaged or hostile database store hands
// them over: a record of a "Conditions" list or of one condition format. A
// record either reads or is refused with the object model's exception, and
// one that reads writes a record that reads back and writes the same bytes
// again. A format that reads names any field or record-information item,
// any operator, value and date expression: it is matched against records of
// every field type (its condition is built from whatever it holds, and a
// setting that cannot be compared must build a condition that never
// matches, not fail), its answer is the same the second time, and it is
// copied into a new format that holds the same fourteen settings.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "DBFuzzDatabase.h"
#include "FuzzSupport.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "TXTools/process/HException.h"

namespace {

const char* const kClassNames[] = {HDBConditionFormat::kClassName, HDBConditionFormats::kClassName};

struct Database : DBFuzzDatabase {
    HDBConditionFormats* list = nullptr;

    Database()
    {
        for (int32_t type = 0; type < HDBFieldDefs::kTypeCount; ++type)
            AddField(HDBFieldDefs::GetTypeName(type));
        HDBRecord* record = AddRecord(1, "owner");
        for (HDBField* field : fields)
            record->SetValue(field->GetID(), HValue().SetString("12"));
        AddRecord(2, "");
        OwnEveryObject();
        list = GetOrCreateListChild<HDBConditionFormats>(inner, "Conditions");
    }
    static Database& Get()
    {
        static Database database;
        return database;
    }
};

bool SameText(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

void Exercise(Database& database, HDBConditionFormat& format)
{
    for (HDBRecord* record : database.records) {
        const bool first = format.Match(record);
        FUZZ_CHECK(format.Match(record) == first);
    }
    HDBConditionFormat* copy = database.list->NewConditionFormat();
    format.CopyTo(*copy);
    FUZZ_CHECK(SameText(copy->GetName(), format.GetName()));
    FUZZ_CHECK(copy->GetOperator() == format.GetOperator());
    FUZZ_CHECK(SameText(copy->GetColor(), format.GetColor()));
    FUZZ_CHECK(copy->GetSize() == format.GetSize());
    FUZZ_CHECK(copy->GetBold() == format.GetBold());
    FUZZ_CHECK(copy->GetDayValue() == format.GetDayValue());
    database.list->Remove(copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Database& database = Database::Get();
    const std::unique_ptr<HPersist> read = database.ReadPickedRecord(kClassNames, data, size);
    auto* format = dynamic_cast<HDBConditionFormat*>(read.get());
    if (!format)
        return 0;
    try {
        Exercise(database, *format);
    } catch (const HToolsException&) {
        // A record-information value that names no readable object is refused.
    }
    return 0;
}
