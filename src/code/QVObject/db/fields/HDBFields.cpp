// The field list of a database (see HDBFields.h).
#include "QVObject/db/fields/HDBFields.h"

#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/index/DBIndexUpkeep.h"

std::vector<HDBField*> GetDatabaseFields(HObject* inner)
{
    std::vector<HDBField*> fields;
    for (HObject* member : MembersOf(inner ? inner->GetObject("Fields") : nullptr)) {
        if (auto* field = dynamic_cast<HDBField*>(member))
            fields.push_back(field);
    }
    return fields;
}
