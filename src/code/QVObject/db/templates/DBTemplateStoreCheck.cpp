// The check of a store file from outside (see DBTemplateStoreCheck.h).
#include "QVObject/db/templates/DBTemplateStoreCheck.h"

#include "QVObject/db/catalogue/DBStoreClasses.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "TXTools/process/HException.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

// Opens the given file as a store and puts it through three tests in a fixed order: the integrity
// check, the class names of its records, and the shape of its object tree. The order matters
// because the last test makes objects from the file. A failure leaves as an exception, so a normal
// return means that the file passed.
constexpr int kStoreNotOpened = 401;
constexpr int kNotADatabase = 501;

// A null root fails, but a missing "Fields" or "Records" passes; only one of the wrong type is
// refused.
bool HasDatabaseStructure(HObject* inner)
{
    if (!inner)
        return false;
    if (HObject* fields = inner->GetObject("Fields")) {
        auto* list = dynamic_cast<HDBFields*>(fields);
        if (!list)
            return false;
        for (HIterator* walk = list->GetIterator(); walk->HasNext();) {
            if (!dynamic_cast<HDBField*>(walk->GetNext()))
                return false;
        }
    }
    if (HObject* records = inner->GetObject("Records"); records && !InterfaceOf<HMap>(records))
        return false;
    return true;
}

} // namespace

void CheckTemplateStoreFile(const char* path)
{
    HSQLiteDatabase store;
    if (!store.Open(path, 1, nullptr, 1, nullptr))
        HTHROW(HServerException, kStoreNotOpened);
    bool whole = false;
    try {
        whole = store.CheckIntegrity();
    } catch (const HException&) {
        // An exception during the check counts as a failed check, so the caller gets 401 in both
        // cases.
        whole = false;
    }
    if (!whole) {
        store.Close(nullptr);
        HTHROW(HServerException, kStoreNotOpened);
    }
    // Judged by its records' class names before any object of it is made.
    RequireDatabaseStoreClasses(path);
    bool structured = false;
    try {
        structured = HasDatabaseStructure(store.GetObject("Database"));
    } catch (const HException&) {
        // A tree that cannot even be loaded is reported as 501, like one of the wrong shape.
        structured = false;
    }
    store.Close(nullptr);
    if (!structured)
        HTHROW(HServerException, kNotADatabase);
}
