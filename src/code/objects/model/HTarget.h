// HTarget: the general stored object (class "Object"), the root of every
// store and the base of most application objects. It holds named properties
// (values), children (owned stored objects, loaded on demand by id) and
// relations (typed links kept in both directions). A name is used by at most
// one of the three, compared without regard to ASCII case. Only ids are
// stored for children and relations; loaded objects are a cache.
#pragma once

#include <cstdint>

#include "objects/model/HItemMaps.h"
#include "objects/model/HPersist.h"
#include "objects/model/HPropertyMap.h"

class HRelation;

// The kinds of relation item. The key of an item names the relation on the
// other object that mirrors it.
enum HRelationType : int32_t {
    RELATION_PEER = 0,         // a link to a peer, which links back (type 0)
    RELATION_LIST_LINK = 1,    // a link to the owner of a type-2 list holding this object
    RELATION_LIST = 2,         // an owned list; members link back (type 1)
    RELATION_MUTUAL_LIST = 3,  // an owned list; members list this object in their own type-3 list
    RELATION_MAP = 4,          // an owned map; members link back with their entry value (type 5)
    RELATION_MAP_LINK = 5,     // a link to the owner of a type-4 map, with the entry value
};

class HTarget : public HPersist {
public:
    static constexpr const char* kClassName = "Object";
    static constexpr int kInterfaceKind = IFACE_TARGET;

    explicit HTarget(HDatabase* store) : HPersist(store) {}

    void* GetInterface(int kind) override;
    const HValue* GetProperty(const char* name) override;
    // Orders 4 to 13 store a value of the overload's kind (an empty text is
    // stored as an empty text value) when CheckPropertyName accepts the name.
    void SetProperty(const char* name, const char* text, int32_t length) override;
    void SetProperty(const char* name, const HDateTime& value) override;
    void SetProperty(const char* name, const HTime& value) override;
    void SetProperty(const char* name, const HDate& value) override;
    void SetProperty(const char* name, const time_t& stamp) override;
    void SetProperty(const char* name, double value) override;
    void SetProperty(const char* name, uint32_t value) override;
    void SetProperty(const char* name, int value) override;
    void SetProperty(const char* name, const HBasicString<>& text) override;
    void SetProperty(const char* name, const char* text) override;
    // An empty value removes the property (nonzero when one existed); an
    // object value is refused.
    int SetProperty(const char* name, const HValue& value) override;
    void RemoveProperty(const char* name) override;
    void RemoveAllProperties() override;
    int EnumProperties(HObject* target) override;
    // The child loaded through its item; null when there is none or it does
    // not load.
    HObject* GetObject(const char* name) override;
    // Makes a new object (no id yet, same store, not a relation object) the
    // named child; an existing child of that name is deleted first.
    int SetObject(const char* name, HObject* object) override;
    // Deletes the named child and its item.
    int RemoveObject(const char* name) override;

    const char* ClassName() const override { return kClassName; }
    // Attaches this object, then every child that has no id yet, so a new
    // subtree gets its ids parents first.
    void Attach() override;
    // Deletes the whole subtree and unlinks every relation, then this object.
    void Delete() override;
    // Also every loaded child must be stored.
    int IsStored() override;
    // Unloads the loaded children first; relation objects stay loaded.
    int Unload() override;
    // Properties, children, relations, each a counted section.
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    virtual void RemoveAllObjects();
    // Takes the named child out without deleting it; it keeps its id.
    virtual HObject* DetachObject(const char* name);
    // The related object of the named relation of that type (null for
    // another type); item receives the relation item when given.
    virtual HObject* GetRelation(const char* name, int32_t type, HRelationItem** item);
    virtual HObject* GetRelation(const char* name);
    // Types 0 and 1 link to an existing peer and make its mirror; types 2 to
    // 4 take a new relation object (list or map) that this object owns.
    virtual int AddRelation(const char* name, HObject* object, const char* key, int32_t type);
    // Unlinks and removes the named relation.
    virtual int RemoveRelation(const char* name);
    // Nonzero when the name may hold a property; accepting a name already
    // marks the object modified.
    virtual int CheckPropertyName(const char* name);

    // The back-link upkeep of relation objects (HRelation) on a member:
    // makes the relation item name -> peer of the given type with the given
    // key (and value), when the name is free for a relation.
    int AddMirrorItem(const char* name, const char* key, int32_t type, HTarget* peer, const HValue* value);
    // The relation item name of that type whose key is key and whose object,
    // when it still loads, is peer; null when there is none.
    HRelationItem* FindMirrorItem(const char* name, const char* key, int32_t type, HTarget* peer);
    // Removes the mirror item FindMirrorItem finds and marks this object
    // modified: 1, or 0 when there is none.
    int RemoveMirrorItem(const char* name, const char* key, int32_t type, HTarget* peer);
    // Adds member to (or removes it from) this object's list relation name of
    // that type, with the list's own back-link upkeep suspended. With a
    // required key, the relation item's key must equal it.
    int ChangeListMember(const char* name, int32_t type, const char* requiredKey, HObject* member, bool add);

    const HPropertyMap& GetProperties() const { return m_properties; }
    const HObjectItemMap& GetChildren() const { return m_children; }
    const HRelationItemMap& GetRelations() const { return m_relations; }

protected:
    // For a class whose computed entries must not mark it modified.
    HPropertyMap& MutableProperties() { return m_properties; }

private:
    void StoreProperty(const char* name, const HValue& value);
    // The name as a new property, child or relation entry keeps it: shared
    // through the store's name cache.
    HBasicString<> EntryName(const char* name) const;
    // The value slot of the name, entered under the store's shared name.
    HValue& PropertySlot(const char* name);
    // A name that a child or relation may have.
    static bool IsValidChildName(const char* name);
    bool IsNameUsed(const char* name) const;
    // The object of a relation item, loaded when needed; a relation object
    // (types 2 to 4) is bound to this owner and its item.
    HObject* RelationObject(HRelationItem* item);
    void Unlink(HRelationItem* item);
    int AddPeerRelation(const char* name, HObject* object, const char* key, int32_t type);
    int AddOwnedRelation(const char* name, HObject* object, const char* key, int32_t type);
    // Makes the other side of a type-0 or type-1 link to peer.
    int MakeMirror(HTarget* peer, const char* name, const char* key, int32_t type);

    HPropertyMap m_properties;
    HObjectItemMap m_children;
    HRelationItemMap m_relations;
};
