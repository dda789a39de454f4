// HRelation: the relation interface (kind 6) of an owned relation object, a
// list or map held by a relation item of type 2, 3 or 4. It keeps the
// back-links in its members in step as members come and go: the relation
// object calls OnAdd, OnRemove and OnValueChange, and they change the member.
// Back-link upkeep can be suspended while the other side is being changed by
// its own upkeep, so that the two sides do not call each other forever.
#pragma once

#include <cstdint>

#include "objects/model/HObject.h"

class HCollectionItem;
class HRelationItem;
class HTarget;
class HValue;

class HRelation {
public:
    static constexpr int kInterfaceKind = IFACE_RELATION;

    // 1 when bound now, 0 when owner or item was already set.
    virtual int Bind(HTarget* owner, HRelationItem* item);
    // 1 maintains back-links, 0 suspends it.
    virtual void SetLinking(int flag) { m_linking = flag; }
    // Makes the member's back-link; nonzero when the member may be added.
    virtual int OnAdd(HObject* member, const HValue& value);
    // Removes the member's back-link.
    virtual int OnRemove(HObject* member);
    // Carries a map member's new entry value into its back-link.
    virtual int OnValueChange(HCollectionItem* memberItem, const HValue& value);

    HTarget* GetOwner() const { return m_owner; }
    HRelationItem* GetRelationItem() const { return m_item; }
    int IsLinking() const { return m_linking; }

protected:
    ~HRelation() = default;

private:
    bool IsBound() const { return m_owner && m_item; }

    HTarget* m_owner = nullptr;
    HRelationItem* m_item = nullptr;
    int32_t m_linking = 1;
};

// Suspends a relation object's back-link upkeep for one scope.
class HLinkingPause {
public:
    explicit HLinkingPause(HRelation* relation) : m_relation(relation) { m_relation->SetLinking(0); }
    ~HLinkingPause() { m_relation->SetLinking(1); }
    HLinkingPause(const HLinkingPause&) = delete;
    HLinkingPause& operator=(const HLinkingPause&) = delete;

private:
    HRelation* m_relation;
};
