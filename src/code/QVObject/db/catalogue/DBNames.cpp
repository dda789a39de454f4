// Catalogue and settings names (see DBNames.h).
#include "QVObject/db/catalogue/DBNames.h"

#include <cstring>

#include "QVObject/db/catalogue/DBNavigation.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Checks that a name is free below a container and builds numbered names for copies. The checks
// report a taken name by throwing the caller's code as a plain int, so a caller that wants a real
// exception must catch int. The copy path cuts an old copy number off the text, then tries one
// candidate after another through FindItemByProperty.
bool HasName(HObject* element, const char* name)
{
    return std::strcmp(element->GetProperty("Name")->GetString(), name ? name : "") == 0;
}

// The length of the text without its " - digits" ending.
size_t LengthWithoutCopyNumber(const char* text)
{
    const char* blank = std::strrchr(text, ' ');
    // At least one character must stand before " - ", so " - 1" alone keeps its full length. "Plan
    // - 12" has its last blank at index 6 and passes.
    if (!blank || blank - text < 3 || blank[-1] != '-' || blank[-2] != ' ' || blank[1] == '\0')
        return std::strlen(text);
    for (const char* digit = blank + 1; *digit; ++digit) {
        if (*digit < '0' || *digit > '9')
            return std::strlen(text);
    }
    // Steps back over the "-" and the blank before it: for "Plan - 12" that is 6 - 2 = 4, the
    // length of "Plan".
    return static_cast<size_t>(blank - 2 - text);
}

} // namespace

void CheckUniqueChildName(HObject* container, const char* name, int errorCode, uint32_t excludeID)
{
    auto* collection = InterfaceOf<HCollection>(container);
    for (HIterator* walk = collection ? collection->GetIterator() : nullptr; walk && walk->HasNext();) {
        HObject* element = walk->GetNext();
        if (!element || (excludeID != 0 && element->GetID() == excludeID))
            continue;
        if (HasName(element, name))
            throw errorCode;
    }
}

int IsNameUsed(HObject* folder, const char* name, int errorCode, uint32_t excludeID)
{
    auto* target = InterfaceOf<HTarget>(folder);
    if (!target)
        return 0;
    bool used = FindItemByProperty(target->GetRelation("Folders"), name, "Name", excludeID) != nullptr;
    auto* databases = InterfaceOf<HCollection>(target->GetRelation("Databases"));
    for (HIterator* walk = databases ? databases->GetIterator() : nullptr; !used && walk && walk->HasNext();) {
        HObject* database = walk->GetNext();
        // Databases are walked by hand rather than searched by property, because an entry with
        // "DeleteInfo" must not block its name.
        if (database && (excludeID == 0 || database->GetID() != excludeID) && !IsDeleted(database) &&
            HasName(database, name))
            used = true;
    }
    if (!used)
        return 0;
    if (errorCode != 0)
        throw errorCode;
    return 1;
}

void MakeUniqueName(HObject* object, HObject* container, HBasicString<>& out)
{
    MakeUniqueNameByProperty(object, container, out, "Name");
}

void MakeUniqueNameByProperty(HObject* object, HObject* container, HBasicString<>& out, const char* property)
{
    const char* text = object->GetProperty(property)->GetString();
    const HBasicString<> base(text, static_cast<int>(LengthWithoutCopyNumber(text)));
    for (long number = 1;; ++number) {
        // Numbering restarts at 1 and the bare base is not tried: a copy of "Plan - 2" becomes
        // "Plan - 1" if that is free.
        out.Format("%s - %ld", base.GetText(), number);
        if (!FindItemByProperty(container, out.GetText(), property, 0))
            return;
    }
}
