// CSV files of any bytes imported into the records of a database that has
// one field of every type, as the pages and the command-line job import
// them: the first bytes pick the character set, whether the rows carry
// record numbers and the record-information columns, merge mode and a
// header row. Properties: the import throws nothing but its own refusals
// (a record number out of range, too many records); it writes at most one
// record per row of the file, and the database lists no more records than
// were written; every record has its own number above 0;
// and each value a cell stored has the kind its field type keeps (a real
// for Number, 1 for Boolean, a date, a time, an integer for the
// application links, text for the text types).
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "DBFuzzDatabase.h"
#include "FuzzSupport.h"
#include "QVObject/db/csv/HDBCSVReader.h"
#include "QVObject/db/csvimport/DBCSVImport.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/HDBCSVFieldDraft.h"
#include "TXTools/process/HException.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"

namespace {

const char* const kCharsets[] = {"", "UTF-8", "Shift_JIS", "Windows-31J", "EUC-JP", "UTF-8;NCR"};
const char* const kRecordColumns[] = {"CTime", "Creator", "MTime", "Modifier"};

struct Database : DBFuzzDatabase {
    Database()
    {
        for (int32_t type = 0; type < HDBFieldDefs::kTypeCount; ++type) {
            if (const char* name = HDBFieldDefs::GetTypeName(type))
                AddField(name);
        }
        // New records find their database by their store.
        OwnEveryObject();
        // The inner object afresh: a batch of 1000 rows reloads the store.
        s_own = &own;
        GetDBShellHooks().openDatabaseStore = [](uint32_t, int) { return s_own->GetObject("Database"); };
    }
    static inline MemoryStore* s_own = nullptr;
};

// The tag a stored value of the field type may have; -1 for the types
// whose values this check leaves alone.
int32_t KeptTag(int32_t type)
{
    switch (type) {
    case HDBFieldDefs::kString:
    case HDBFieldDefs::kText:
    case HDBFieldDefs::kURL:
    case HDBFieldDefs::kRadio:
    case HDBFieldDefs::kSelect:
    case HDBFieldDefs::kUser:
    case HDBFieldDefs::kImage:
    case HDBFieldDefs::kCheckBoxList:
        return HValue::kString;
    case HDBFieldDefs::kNumber:
        return HValue::kReal;
    case HDBFieldDefs::kBoolean:
    case HDBFieldDefs::kAppAddress:
    case HDBFieldDefs::kAppFile:
        return HValue::kInteger;
    case HDBFieldDefs::kDate:
        return HValue::kDate;
    case HDBFieldDefs::kTime:
        return HValue::kTime;
    case HDBFieldDefs::kDateTime:
        return HValue::kDateTime;
    default:
        return -1;
    }
}

int32_t CountRows(const std::string& path, const char* charset)
{
    HDBCSVReader reader(path.c_str(), charset);
    int32_t rows = 0;
    for (; reader.FetchRow(); reader.ReleaseRow())
        ++rows;
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const char* charset = kCharsets[input.TakeByte() % (sizeof kCharsets / sizeof kCharsets[0])];
    const uint8_t flags = input.TakeByte();
    const std::string bytes = input.TakeRest();
    const std::string path = ScratchFolder() + "/import.csv";
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    auto database = std::make_unique<Database>();
    HDBCSVFieldDraft draft("", true);
    if (flags & 1)
        draft.Add("RNumber");
    for (int i = 0; i < 4; ++i) {
        if (flags & (2 << i))
            draft.Add(kRecordColumns[i]);
    }
    const bool merge = (flags & 0x20) != 0;
    // In merge mode every other field is in the file.
    for (size_t i = 0; i < database->fields.size(); ++i) {
        if (!merge || i % 2 == 0)
            draft.Add(std::to_string(database->fields[i]->GetID()).c_str());
    }
    int32_t count = 0;
    try {
        count = ImportCSVFile(database->did, path.c_str(), charset, (flags & 0x40) != 0, merge, draft, nullptr);
    } catch (const HToolsException& e) {
        FUZZ_CHECK(e.GetCode() == 13727 || e.GetCode() == 14013);
        return 0;
    }
    FUZZ_CHECK(count >= 0 && count <= CountRows(path, charset));

    HObject* inner = database->own.GetObject("Database");
    auto* records = InterfaceOf<HMap>(inner->GetObject("Records"));
    if (!records)
        return 0;
    inner->GetObject("Records")->SetProperty("CanIterate", HValue().SetInt(1));
    std::set<int32_t> numbers;
    int32_t listed = 0;
    for (HIterator* walk = records->Iterate(); walk->HasNext();) {
        HObject* record = walk->GetNext();
        FUZZ_CHECK(record != nullptr);
        const int32_t number = record->GetProperty("RNumber")->GetInt();
        FUZZ_CHECK(number > 0 && numbers.insert(number).second);
        ++listed;
        for (HDBField* field : database->fields) {
            const HValue* value = InterfaceOf<HRecord>(record)->GetValue(field->GetID());
            const int32_t tag = KeptTag(field->GetType());
            if (tag >= 0 && value && !value->IsEmpty())
                FUZZ_CHECK(value->GetTag() == tag);
        }
    }
    // A number given twice writes its record twice.
    FUZZ_CHECK(listed <= count);
    return 0;
}
