// What the value getters need from outside the field and record objects:
// the field relations behind a lookup field, and the address book and the
// file cabinet that AppAddress and AppFile values point into. The relations
// are bound by whoever keeps them; the two applications lie above this
// library and are bound by the program at start-up. Unbound, no relation is
// usable and no application value is found, so nothing is read for want of
// a binding.
#pragma once

#include <cstdint>

class HObject;
class HValue;

class HDBLookupRelations {
public:
    virtual ~HDBLookupRelations() = default;
    // The relation may be used now by the logged-in user: the related
    // database exists, is another one, is not deleted and is readable, and
    // both key fields are readable.
    virtual bool IsAvailable(HObject* relation) = 0;
    // The record of the related database whose key field equals the
    // record's key value; null when none.
    virtual HObject* FindRelatedRecord(HObject* inner, HObject* relation, HObject* record) = 0;
};

// Not owned; null unbinds.
void SetDBLookupRelations(HDBLookupRelations* relations);
HDBLookupRelations* GetDBLookupRelations();

struct HDBApplicationValueHooks {
    // The "Name" of the company card of that id; false when there is no such
    // card or its address book denies reading.
    bool (*companyCardName)(uint32_t cardID, HValue& name) = nullptr;
    // The "Subject" of the cabinet file of that id, else its "FileName";
    // false when there is no such file, it is removed or in the trash, or
    // its folder is missing or denies reading.
    bool (*cabinetFileTitle)(uint32_t fileID, HValue& title) = nullptr;
};

HDBApplicationValueHooks& GetDBApplicationValueHooks();
