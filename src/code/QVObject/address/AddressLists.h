// The address book's own containers: three ordered lists (companies by
// company key, persons by index key, dated entries newest first) and the
// two text maps that are relations as well (the company name index and the
// sign index). Each adds only its order or its lookup to its base; the
// stored forms are those of the bases.
#pragma once

#include "QVObject/address/HAddressCompanyCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HRelationList.h"
#include "objects/btree/HStringMap.h"

// Add keeps the list ordered by "CompanyKey" (unsigned byte order); an
// object without one is refused (0). Equal keys keep their insertion order.
class HAddressCompanyList : public HRelationList {
public:
    static constexpr const char* kClassName = "AddressCompanyList";
    using HRelationList::HRelationList;
    const char* ClassName() const override { return kClassName; }
    int Add(HObject* object) override;
};

// Add keeps the list ordered by "Key" in the address key order; an object
// without one is refused (0). Equal keys keep their insertion order.
class HAddressPersonList : public HRelationList {
public:
    static constexpr const char* kClassName = "AddressPersonList";
    using HRelationList::HRelationList;
    const char* ClassName() const override { return kClassName; }
    int Add(HObject* object) override;
};

// Add keeps the list ordered by the date "SetDate", newest first, and among
// equal dates the one added last first; an object without a valid date is
// refused (0).
class HAddressDateList : public HContainerList {
public:
    static constexpr const char* kClassName = "AddressDateList";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
    int Add(HObject* object) override;
};

// The company name index: companies by "NameKey", linked back as members.
// Its page view, and so its lookup by key, lists the readable companies
// whose keys begin with the key.
class HAddressCompanyRelation : public HRelationMap<HStringMap> {
public:
    static constexpr const char* kClassName = "AddressCompanyRelation";
    using HRelationMap::HRelationMap;
    const char* ClassName() const override { return kClassName; }
    HBTreeCollection<HStringItem>* GetRowSet() override { return &m_collection; }

private:
    HAddressCompanyCollection m_collection{this};
};

// The sign index: companies by "Sign". Looking a sign up answers the first
// card stored under exactly that sign, or null.
class HAddressSignRelation : public HRelationMap<HStringMap> {
public:
    static constexpr const char* kClassName = "AddressSignRelation";
    using HRelationMap::HRelationMap;
    const char* ClassName() const override { return kClassName; }
    HObject* Lookup(const HValue& key) override;
};
