// Searches built from what users type: condition items whose field choice,
// operator name, OR and fuzzy flags and comparison texts come from the
// input, matched against a few records of a database that holds a field of
// every kind, and the same texts as quick searches. Nothing may fail but
// an unknown name reading as no condition; a quick search always finds the
// record whose String field holds the text itself.
#include <cstdint>
#include <string>
#include <vector>

#include "DBFuzzDatabase.h"
#include "FuzzSupport.h"
#include "QVObject/db/search/DBConditionFactory.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/records/HDBRecord.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

const char* const kFieldTypes[] = {"String", "Text", "Number", "URL", "Boolean", "Radio", "Select", "User",
                                   "Date", "Time", "DateTime", "File", "Image", "Calc", "Numbering", "TimeSpan",
                                   "TimeCalc", "Relation", "AppAddress", "AppFile", "CountButton",
                                   "CurTimeCalc", "CheckBoxList"};
const char* const kInfoNames[] = {"RNumber", "CTime", "Creater", "MTime", "Modifier", "LRCTime", "RComment", "x"};
constexpr size_t kItemsPerGroup[] = {3, 2, 1};

// The database with a field of every kind and three records, and the stored
// condition groups the input fills.
struct Database : DBFuzzDatabase {
    HTarget* source = nullptr;
    std::vector<HTarget*> items[3];

    Database()
    {
        for (const char* type : kFieldTypes)
            AddField(type)->SetProperty("UnitMinute", 1);
        for (int number = 1; number <= 3; ++number) {
            HDBRecord* record = AddRecord(number, number == 1 ? "owner" : "Ｓｅｃｏｎｄ");
            for (HDBField* field : fields)
                record->SetValue(field->GetID(), HValue().SetInt(number - 2));
        }
        source = dynamic_cast<HTarget*>(own.CreateObject("Object"));
        for (int group = 0; group < 3; ++group) {
            const std::string name = group == 0 ? "Conditions" : "Conditions" + std::to_string(group + 1);
            auto* conditions = InterfaceOf<HCollection>(
                GetChildObject(source, name.c_str(), IFACE_COLLECTION, HContainerList::kClassName));
            for (size_t i = 0; i < kItemsPerGroup[group]; ++i) {
                auto* item = dynamic_cast<HTarget*>(own.CreateObject("Object"));
                conditions->AddTail(item);
                items[group].push_back(item);
            }
        }
    }
    static Database& Get()
    {
        static Database database;
        return database;
    }
};

// One item from a piece of input: a target byte, two bytes of operator
// name, a flags byte, then the text.
void SetItem(Database& database, HTarget* item, const std::string& piece)
{
    const uint8_t target = piece.size() > 0 ? static_cast<uint8_t>(piece[0]) : 0;
    const std::string expr = piece.size() > 2 ? piece.substr(1, 2) : piece.substr(piece.empty() ? 0 : 1);
    const uint8_t flags = piece.size() > 3 ? static_cast<uint8_t>(piece[3]) : 0;
    const std::string text = piece.size() > 4 ? piece.substr(4) : "";
    item->RemoveProperty("FID");
    const size_t fields = database.fields.size();
    if (target % 64 < fields)
        item->SetProperty("FID", static_cast<int32_t>(database.fields[target % 64]->GetID()));
    else if (target % 64 < fields + std::size(kInfoNames))
        item->SetProperty("FID", kInfoNames[target % 64 - fields]);
    else if (target & 64)
        item->SetProperty("FID", static_cast<int32_t>(target));
    item->SetProperty("Expr", expr.c_str());
    item->SetProperty("Text", text.c_str());
    item->SetProperty("Login", flags & 1);
    item->SetProperty("DaySpanValue", static_cast<int32_t>(flags >> 1));
}

std::vector<std::string> Pieces(const std::string& input)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at; (at = input.find('\n', start)) != std::string::npos; start = at + 1)
        pieces.push_back(input.substr(start, at - start));
    pieces.push_back(input.substr(start));
    return pieces;
}

void MatchAll(Database& database, HDBSearchCondition* tree)
{
    if (!tree)
        return;
    for (HDBRecord* record : database.records)
        tree->Match(record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Database& database = Database::Get();
    const uint8_t flags = data[0];
    const std::vector<std::string> pieces = Pieces(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    size_t next = 0;
    for (int group = 0; group < 3; ++group) {
        const std::string suffix = group == 0 ? "" : std::to_string(group + 1);
        database.source->SetProperty(("OR" + suffix).c_str(), (flags >> group) & 1);
        database.source->SetProperty(("Fuzzy" + std::to_string(group + 1)).c_str(), (flags >> (group + 3)) & 1);
        for (HTarget* item : database.items[group])
            SetItem(database, item, next < pieces.size() ? pieces[next++] : std::string());
    }
    database.system.user = (flags & 64) ? nullptr : database.user;
    const bool checkRights = (flags & 128) != 0;

    HDBSearchConditionFactory factory;
    MatchAll(database, factory.CreateFromSearchDraft(database.did, database.source, checkRights, 0));

    HStringList texts;
    for (const std::string& piece : pieces)
        texts.AddTail(piece.c_str());
    MatchAll(database, factory.CreateFromTexts(database.did, texts, checkRights));

    const std::string text = pieces.front().c_str();
    HDBRecord* holder = database.records[2];
    holder->SetValue(database.fields[0]->GetID(), HValue().SetString(text.c_str()));
    HDBSearchCondition* quick = factory.CreateFromText(database.did, text.c_str(), checkRights);
    FUZZ_CHECK((quick != nullptr) == !text.empty() && (!quick || quick->Match(holder)));
    factory.Release(quick);
    return 0;
}
