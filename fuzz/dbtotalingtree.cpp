// Stored totaling and graph settings as a damaged or hostile store hands
// them over, and random record values, through the totaling tree and its
// JSON document. The settings are either one stored record read from the
// input (it must read back the same) or properties set straight from the
// input, past every setter's check: any type name, any group (a field of
// any type, one that does not exist, a record property, a text), any date
// format and flag. Every record reaches the root once, the children of a
// level without separate items share out the root's records, and the
// document of a graph is one JSON value that says it succeeded.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include <picojson.h>

#include "DBFuzzDatabase.h"
#include "FuzzSupport.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/totals/DBTotalingRuns.h"
#include "QVObject/db/totals/HDBTotalingTree.h"
#include "QVObject/db/totals/HDBTotalingTreeJsonViewer.h"
#include "QVObject/db/totals/HDBTotalings.h"
#include "TXTools/process/HException.h"
#include "objects/model/HValues.h"
#include "objects/model/HVector.h"

namespace {

// A byte from the input picks one of these when the settings come from a stored record, so the
// object read is a totaling or a graph, the two kinds Exercise can build a tree from.
const char* const kClassNames[] = {HDBTotaling::kClassName, HDBGraph::kClassName};
// The list holds both "Count" and "count" and an empty name, so lookups by name meet a case
// variant and a blank as well as the usual words.
const char* const kKinds[] = {"Total", "Ave", "Max", "Min", "Count", "count", "", "Sum"};
const char* const kGraphTypes[] = {"bar", "column", "pie", "line", "pivot", "table", "area", "TABLE", "x"};
const char* const kFormats[] = {"", "y", "ym", "ymd", "ymdt", "YM", "emdjp", "12"};
const char* const kProperties[] = {"Creator", "Modifier", "CTime", "MTime", "creator", "Name"};

// One instance serves every input, so fields and records stay from run to run. Nothing may depend
// on what an earlier input left: Exercise overwrites all record values and MakeSettings empties
// the object it fills.
struct Database : DBFuzzDatabase {
    // Filled again for every input that makes its own settings.
    HObject* graph = nullptr;
    HObject* totaling = nullptr;

    Database()
    {
        graph = dynamic_cast<HObject*>(own.CreateObject(HDBGraph::kClassName));
        totaling = dynamic_cast<HObject*>(own.CreateObject(HDBTotaling::kClassName));
        // One field for every type index, so a group taken from the fields can be of any type.
        for (int32_t type = 0; type < HDBFieldDefs::kTypeCount; ++type)
            AddField(HDBFieldDefs::GetTypeName(type));
        OwnEveryObject();
        // The twelve odd numbers pass "owner" and the twelve even ones an empty text.
        for (int32_t n = 1; n <= 24; ++n)
            AddRecord(n, n % 2 ? "owner" : "");
    }
    static Database& Get()
    {
        static Database database;
        return database;
    }
};

// The first byte picks the form of the value and the field's type is not consulted, so a number
// field may receive a text or a broken date. Cases use up different numbers of bytes, so changing
// one shifts the meaning of the rest of an input.
HValue PickValue(FuzzInput& input, const Database& database)
{
    switch (input.TakeByte() % 8) {
    case 0:
        return HValue();
    case 1:
        // The byte is read as signed, which gives -4736 to 4699 in steps of 37.
        return HValue().SetInt(static_cast<int8_t>(input.TakeByte()) * 37);
    case 2:
        return HValue().SetReal(static_cast<int8_t>(input.TakeByte()) / 7.0);
    case 3: {
        // Month runs from 0 to 13 and day from 0 to 32, so both ends fall outside the calendar.
        // The braces matter too: they fix left-to-right evaluation, so year, month and day take
        // their bytes in that order.
        HDate date{static_cast<int16_t>(1990 + input.TakeByte() % 60), static_cast<uint8_t>(input.TakeByte() % 14),
                   static_cast<uint8_t>(input.TakeByte() % 33)};
        return HValue().SetDate(date);
    }
    case 4: {
        // The date is always a real first of the month, but the hour can reach 24, one past the
        // last valid hour.
        HDateTime moment{HDate{2024, static_cast<uint8_t>(1 + input.TakeByte() % 12), 1},
                         HTime{static_cast<uint8_t>(input.TakeByte() % 25), 0, 0, 0}};
        return HValue().SetDateTime(moment);
    }
    case 5:
        // At most 255 days are added, so the sum stays below 1722032001 and fits a 32-bit integer.
        return HValue().SetTimeStamp(1700000000 + input.TakeByte() * 86400);
    case 6:
        return HValue().SetString(input.TakePart().c_str());
    default:
        (void)database;
        return HValue().SetString(input.TakeByte() % 2 ? "a,b,,c" : "0");
    }
}

// A single byte decides twice: the remainder by 4 picks the kind of group, the quotient the entry.
// For example 5 gives remainder 1 and quotient 1, hence "Modifier"; 20 gives remainder 0 and
// quotient 5, hence the field at index 5, wrapped by the field count.
HValue PickGroup(FuzzInput& input, const Database& database)
{
    const uint8_t pick = input.TakeByte();
    switch (pick % 4) {
    case 0:
        return HValue().SetInt(static_cast<int32_t>(database.fields[pick / 4 % database.fields.size()]->GetID()));
    case 1:
        return HValue().SetString(kProperties[pick / 4 % std::size(kProperties)]);
    case 2:
        return HValue().SetInt(pick);  // maybe no such field
    default:
        return HValue();
    }
}

// MakeSettings removes these lists and then adds through this call at once, so it has to yield a
// vector even for a name the owner does not hold yet.
HVector* List(HObject* owner, const char* name)
{
    return InterfaceOf<HVector>(GetChildObject(owner, name, IFACE_VECTOR, HValues::kClassName));
}

// The name is a suffix: "1" sets DateFormat1 and one of IsSeparateItems1 or IsSeparamteItems1.
// Only one spelling is written per level, so each is met without the other.
void SetLevel(HObject* settings, const std::string& name, FuzzInput& input)
{
    settings->SetProperty(("DateFormat" + name).c_str(), kFormats[input.TakeByte() % std::size(kFormats)]);
    const char* separate = input.TakeByte() % 2 ? "IsSeparateItems" : "IsSeparamteItems";
    // The flag may be 2, which is neither plain yes nor plain no.
    settings->SetProperty((separate + name).c_str(), HValue().SetInt(input.TakeByte() % 3));
}

HObject* MakeSettings(Database& database, FuzzInput& input)
{
    const bool graph = input.TakeByte() % 2;
    HObject* settings = graph ? database.graph : database.totaling;
    // The object is shared between inputs, so its properties and its child lists are both cleared
    // first; otherwise groups of an earlier input would pile up and a failure could not be
    // repeated from its own bytes.
    settings->RemoveAllProperties();
    for (const char* list : {"TotalingTypes", "TotalingFIDs", "GroupFIDs", "SubFIDs", "HSubFIDs"})
        settings->RemoveObject(list);
    if (graph) {
        settings->SetProperty("Type", kGraphTypes[input.TakeByte() % std::size(kGraphTypes)]);
        // Zero to eleven items. Both lists grow together, so index i in one belongs to index i in
        // the other.
        const int items = input.TakeByte() % 12;
        for (int i = 0; i < items; ++i) {
            List(settings, "TotalingTypes")->Add(HValue().SetString(kKinds[input.TakeByte() % std::size(kKinds)]));
            List(settings, "TotalingFIDs")->Add(PickGroup(input, database));
        }
        const int groups = input.TakeByte() % 5;
        for (int g = 0; g < groups; ++g) {
            List(settings, "GroupFIDs")->Add(PickGroup(input, database));
            // Level names count from 1: the first group, g = 0, is described by DateFormat1.
            SetLevel(settings, std::to_string(g + 1), input);
        }
        settings->SetProperty("CFID", PickGroup(input, database));
        SetLevel(settings, "CFID", input);
        settings->SetProperty("SID", input.TakeByte() % 2 ? "s" : "r");
    } else {
        settings->SetProperty("Type", kKinds[input.TakeByte() % std::size(kKinds)]);
        settings->SetProperty("FID", PickGroup(input, database));
        settings->SetProperty("CrossTable", HValue().SetInt(input.TakeByte() % 2));
        const int groups = input.TakeByte() % 5;
        for (int g = 0; g < groups; ++g) {
            List(settings, "SubFIDs")->Add(PickGroup(input, database));
            SetLevel(settings, std::to_string(g + 1), input);
        }
        List(settings, "HSubFIDs")->Add(PickGroup(input, database));
        SetLevel(settings, "H1", input);
    }
    return settings;
}

// Settings must be a graph or a totaling, as anything that is not a graph is dereferenced as a
// totaling.
void Exercise(Database& database, HObject* settings, FuzzInput& input)
{
    bool order = input.TakeByte() % 2;
    auto* graph = dynamic_cast<HDBGraph*>(settings);
    auto* totaling = dynamic_cast<HDBTotaling*>(settings);
    const std::unique_ptr<HDBTotalingTree> tree = graph ? MakeGraphTree(database.inner, *graph, order)
                                                        : MakeTotalingTree(database.inner, *totaling, "s", order);
    // Every value is replaced before the first record is added, so the tree never sees values of
    // the previous input.
    for (HDBRecord* record : database.records)
        for (HDBField* field : database.fields)
            record->SetValue(field->GetID(), PickValue(input, database));
    int32_t added = 0;
    for (HDBRecord* record : database.records) {
        AddTotalingRecord(*tree, database.inner, record);
        ++added;
        // Checking after each record, not once at the end, stops at the very record that was
        // dropped or counted twice.
        FUZZ_CHECK(tree->GetRecordCount() == added);
    }
    // Both conditions are needed: with separate items a record may belong to several children, and
    // without a sub field there is no level to share the records out. Otherwise the counts of the
    // children must add up to 24.
    if (!tree->IsSubSeparateItems() && !tree->GetSubFieldID().IsEmpty()) {
        int32_t shared = 0;
        for (int32_t i = 0; i < tree->GetChildCount(); ++i)
            shared += tree->GetChild(i)->GetRecordCount();
        FUZZ_CHECK(shared == added);
    }
    // One sort runs per input. The resulting order is not compared with anything; the sort only
    // has to finish on whatever keys and values the tree holds.
    switch (input.TakeByte() % 3) {
    case 0:
        tree->SortByValue(order);
        break;
    case 1:
        tree->SortByKey(order);
        break;
    default:
        tree->SortByOptions(database.inner, order);
    }
    if (HDBTotalingCrossTable* cross = tree->GetCrossTable())
        cross->SortByKey(true);
    if (!graph)
        return;
    // Both texts come from the input, so the writer has to escape whatever they hold for the parse
    // below to succeed.
    HDBTotalingJsonView view;
    view.sid = input.TakePart();
    view.text = input.TakePart();
    const std::string json =
        HDBTotalingTreeJsonViewer::MakeJson(database.did, *graph, *tree, input.TakeByte() % 2 ? &view : nullptr);
    picojson::value document;
    const std::string error = picojson::parse(document, json);
    // picojson returns an empty error text on success. The object test comes first in the next
    // check because looking up a key requires an object.
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(document.is<picojson::object>() && document.get("success").is<bool>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Database& database = Database::Get();
    FuzzInput input(data, size);
    // Declared outside the branch because settings may point into it and must stay valid until
    // Exercise is done.
    std::unique_ptr<HPersist> read;
    HObject* settings = nullptr;
    if (input.TakeByte() % 2) {
        const char* name = kClassNames[input.TakeByte() % std::size(kClassNames)];
        read = ReadRegisteredRecord(name, &database.own, input.TakeSized());
        // A record the reader refuses ends the input without a failure.
        if (!read)
            return 0;
        CheckRecordReadsBack(name, &database.own, WriteRecord(*read));
        settings = dynamic_cast<HObject*>(read.get());
    } else {
        settings = MakeSettings(database, input);
    }
    try {
        Exercise(database, settings, input);
    } catch (const HToolsException&) {
        // A graph without a type, an item label without its field.
    } catch (int) {
        // More distinct group values than a level may hold.
    }
    return 0;
}
