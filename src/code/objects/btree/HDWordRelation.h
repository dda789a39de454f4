// The 32-bit key relation maps: an owned relation object (kept in both
// directions through HRelation) that indexes its members under unique
// (HDWordRelation) or repeated (HMultiDWordRelation) unsigned keys.
#pragma once

#include "objects/btree/HDWordMap.h"
#include "objects/btree/HRelationMap.h"

class HDWordRelation : public HRelationMap<HDWordMap> {
public:
    static constexpr const char* kClassName = "DWordRelation";

    using HRelationMap::HRelationMap;
    const char* ClassName() const override;
};

class HMultiDWordRelation : public HRelationMap<HMultiDWordMap> {
public:
    static constexpr const char* kClassName = "MultiDWordRelation";
    // Only classes derived from it are stored.
    static constexpr bool kInClassRegistry = false;

    using HRelationMap::HRelationMap;
    const char* ClassName() const override;
};
