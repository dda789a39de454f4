// A lookup field made by hand for the command tests: a relation of an own
// key field to a key field of the related database, through which the
// Relation field looks up one field of that database.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HDatabase.h"

// A new field of the type at the end of the inner object's "Fields".
inline HDBField* AddFieldOfType(HDatabase& store, HObject* inner, const char* type)
{
    auto* fields = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
    auto* field = dynamic_cast<HDBField*>(store.CreateObject(HDBField::kClassName));
    EXPECT_NE(fields, nullptr);
    EXPECT_EQ(fields ? fields->AddTail(field) : 0, 1);
    field->SetProperty("Type", type);
    return field;
}

struct HDBLookupFieldLinks {
    uint32_t relatedDID;
    uint32_t ownKey;
    uint32_t relatedKey;
    uint32_t lookedUp;
};

// The relation is kept as the inner object's child of that name.
inline void MakeLookupField(HDatabase& store, HObject* inner, HDBField* lookup, const char* name,
                            const HDBLookupFieldLinks& links)
{
    auto* relation = dynamic_cast<HDBFieldRelation*>(store.CreateObject(HDBFieldRelation::kClassName));
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(dynamic_cast<HTarget*>(inner)->SetObject(name, relation), 1);
    relation->SetProperty("RDID", static_cast<int32_t>(links.relatedDID));
    relation->SetProperty("FID", static_cast<int32_t>(links.ownKey));
    relation->SetProperty("RFID", static_cast<int32_t>(links.relatedKey));
    GetRelationObject(relation, "LookupFields", RELATION_LIST, "LookupRelation", "Relation");
    EXPECT_EQ(lookup->AddRelation("LookupRelation", relation, "LookupFields", RELATION_LIST_LINK), 1);
    lookup->SetProperty("RFID", static_cast<int32_t>(links.lookedUp));
}
