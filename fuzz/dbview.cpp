// Stored views as a damaged or hostile database store hands them over: a
// record of a view list, a view, a row-format list or a row format. A record
// either reads or is refused with the object model's exception, and one that
// reads writes a record that reads back and writes the same bytes again. A
// view that reads is then asked what the view pages ask (its calendar and
// category settings, formats, form view, whether it is denied, strictly and
// not) and copied into a view of the database; a row format is matched
// against a record. Its children are ids into the store, which may name
// anything, so each answer is either given or refused with an exception of
// the system, "EnableAccess" never throws, and a copy that succeeds keeps
// the placing field out of its columns.
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "DBFuzzDatabase.h"
#include "FuzzSupport.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/formats/HDBRowConditionFormats.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"
#include "objects/model/HVector.h"

namespace {

const char* const kClassNames[] = {HDBView::kClassName, HDBViews::kClassName, HDBRowConditionFormats::kClassName,
                                   HDBRowConditionFormat::kClassName};

struct Database : DBFuzzDatabase {
    HDBViews* views = nullptr;

    Database()
    {
        for (const char* type : {"String", "Number", "Date", "Text"})
            AddField(type);
        AddRecord(1, "owner");
        OwnEveryObject();
        views = GetOrCreateViews(inner);
        GetOrCreateFormViews(inner)->NewFormView();
        HDBView* view = views->NewView();
        GetFIDList(view)->Add(HValue().SetInt(static_cast<int32_t>(fields[0]->GetID())));
        view->GetFieldFormat(fields[0]);
    }
    static Database& Get()
    {
        static Database database;
        return database;
    }
};

void Ask(Database& database, HDBView& view)
{
    const HValue* enabled = view.GetProperty("EnableAccess");
    FUZZ_CHECK(enabled && (enabled->GetInt() == 0 || enabled->GetInt() == 1));
    FUZZ_CHECK(view.IsDenied(false) == 0 || view.IsDenied(false) == 1);
    view.GetDateFID();
    view.GetDateUnit();
    view.GetTitleFID();
    view.GetTitleFID2();
    view.GetDefaultCalendar();
    view.GetStartMonth();
    view.GetStartPos();
    view.GetCategoryFID();
    for (HDBField* field : database.fields) {
        view.FindFieldFormat(field);
        view.GetFieldFormatConditions(field);
    }
    for (uint32_t kind = 0; kind <= 6; ++kind) {
        HTarget* entry = view.GetInfoFormat(kind);
        FUZZ_CHECK(!entry || (kind >= 1 && kind <= 5));
        view.GetInfoFormatConditions(kind);
    }
    view.GetRowConditionFormats();
    try {
        view.IsDenied(true);
    } catch (const HToolsException&) {
    }
    try {
        view.GetFVID();
    } catch (const HToolsException&) {
    }
}

bool Holds(HVector* list, const HValue& value)
{
    return list && list->Contains(value);
}

// The copy leaves the list again, also when it was refused half-way.
void Copy(Database& database, HDBView& view)
{
    HDBView* target = database.views->NewView();
    try {
        view.CopyTo(*target, database.views);
        const HValue* dateFID = target->GetDateFID();
        if (target->GetProperty("Type")->GetInt() == HDBView::kCalendar && dateFID->GetTag() == HValue::kInteger)
            FUZZ_CHECK(!Holds(GetFIDList(target), *dateFID));
    } catch (const HToolsException&) {
    }
    database.views->Remove(target);
}

void MatchRow(Database& database, HDBRowConditionFormat& row)
{
    row.CheckAlive();
    row.GetProperty("CheckAlive");
    row.GetQuery();
    try {
        row.Match(database.records[0]);
    } catch (const HToolsException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Database& database = Database::Get();
    const std::unique_ptr<HPersist> read = database.ReadPickedRecord(kClassNames, data, size);
    try {
        if (auto* view = dynamic_cast<HDBView*>(read.get())) {
            Ask(database, *view);
            Copy(database, *view);
        } else if (auto* row = dynamic_cast<HDBRowConditionFormat*>(read.get())) {
            MatchRow(database, *row);
        }
    } catch (const HToolsException&) {
        // A child id that names an object of another kind is refused.
    }
    return 0;
}
