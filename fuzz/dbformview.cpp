// Stored form views as a damaged or hostile database store hands them over:
// a record of a form-view list, a form view, its dividers or a condition
// list. A record either reads or is refused with the object model's
// exception, and one that reads writes a record that reads back and writes
// the same bytes again. A form view that reads is then asked what the
// record editor and the pages ask (its fields, formats, record-information
// entries, whether it is denied) and copied into a form view of the
// database: its children and formats are ids into the store, which may name
// anything, so each answer is either given or refused with an exception of
// the system, and a copy that succeeds lists as many ids as its source.
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "DBFuzzDatabase.h"
#include "FuzzSupport.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "TXTools/process/HException.h"
#include "objects/model/HVector.h"

namespace {

const char* const kClassNames[] = {HDBFormView::kClassName, HDBFormViews::kClassName, HDBDividers::kClassName,
                                   "DBConditionFormats"};

struct Database : DBFuzzDatabase {
    HDBFormViews* views = nullptr;

    Database()
    {
        for (const char* type : {"String", "Number", "Date"})
            AddField(type);
        OwnEveryObject();
        views = GetOrCreateFormViews(inner);
        HDBFormView* view = views->NewFormView();
        GetFIDList(view)->Add(HValue().SetInt(static_cast<int32_t>(fields[0]->GetID())));
        view->GetOrCreateFieldFormat(fields[0]);
    }
    static Database& Get()
    {
        static Database database;
        return database;
    }
};

int32_t CountOf(HVector* list)
{
    return list ? list->GetCount() : 0;
}

void Ask(Database& database, HDBFormView& view)
{
    for (HDBField* field : database.fields) {
        view.HasField(field);
        if (HTarget* entry = view.FindFieldFormat(field)) {
            HDBFormView::GetFieldNameFormat(entry);
            HDBFormView::GetCommentFormat(entry);
        }
        view.GetFieldFormatConditions(field);
    }
    for (uint32_t kind = 0; kind <= 6; ++kind) {
        HTarget* entry = view.GetInfoFormat(kind);
        FUZZ_CHECK(!entry || (kind >= 1 && kind <= 5));
        view.GetInfoFormatConditions(kind);
    }
    view.IsDenied();
}

// The copy leaves the list again, also when it was refused half-way.
void Copy(Database& database, HDBFormView& view)
{
    HDBFormView* target = database.views->NewFormView();
    try {
        view.CopyTo(*target);
        FUZZ_CHECK(CountOf(GetFIDList(target)) == CountOf(GetFIDList(&view)));
        FUZZ_CHECK(CountOf(GetApposeFIDList(target)) == CountOf(GetApposeFIDList(&view)));
    } catch (const HToolsException&) {
    }
    database.views->Remove(target);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Database& database = Database::Get();
    const std::unique_ptr<HPersist> read = database.ReadPickedRecord(kClassNames, data, size);
    auto* view = dynamic_cast<HDBFormView*>(read.get());
    if (!view)
        return 0;
    try {
        Ask(database, *view);
        Copy(database, *view);
    } catch (const HToolsException&) {
        // A child id that names an object of another kind is refused.
    }
    return 0;
}
