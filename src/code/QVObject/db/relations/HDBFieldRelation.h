// HDBFieldRelations and HDBFieldRelation: the list "FieldRelations" of a
// database's inner object and its elements, each tying a key field of this
// database ("FID") to a key field ("RFID") of another database ("RDID").
// Lookup fields read the related record's values through a relation, and
// the related-record lists show the other database's records whose key
// equals a record's key; both use a relation only while the availability
// test passes for the logged-in user, so that a relation never shows what
// the viewer may not read.
#pragma once

#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HDBField;

class HDBFieldRelations : public HContainerList {
public:
    static constexpr const char* kClassName = "DBFieldRelations";

    using HContainerList::HContainerList;

    const char* ClassName() const override { return kClassName; }
};

class HDBFieldRelation : public HTarget {
public:
    static constexpr const char* kClassName = "DBFieldRelation";

    explicit HDBFieldRelation(HDatabase* store) : HTarget(store) {}

    const char* ClassName() const override { return kClassName; }
    // "RelationLib" (ASCII case ignored): the catalogue entry of "RDID",
    // null when it cannot be found; other names as HTarget.
    HObject* GetObject(const char* name) override;
    using HTarget::GetObject;

    // The read-only inner object of "RDID", kept for the request; null
    // (nothing kept) when there is no such database. Other failures throw.
    HObject* GetRelatedInner();
    // "FID" in this relation's own database; "RFID" in the related one.
    HDBField* GetField();
    HDBField* GetRelatedField();

    // The relation may be used now: the related database exists, is not
    // deleted, is another one, its records and its folder are readable by
    // the logged-in user, and both key fields are readable.
    bool IsAvailable();
    // The same for a link to the related database's records.
    bool IsLinkAvailable();

private:
    bool AreKeyFieldsReadable();
    bool IsOwnStore(HObject* relatedInner);

    HObject* m_relatedInner = nullptr;
};
