// HTarget: properties, children and relations of the general stored object.
// Every change marks the object modified; children and relation objects are
// reached through their items and loaded on demand; relation items are kept
// in both directions, each side told apart by its type and key.
#include "objects/model/HTarget.h"

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HMap.h"
#include "objects/model/HRelation.h"

namespace {

// Types 2 to 4 keep a relation object on this side, which must be bound before use and deleted
// with the item; types 0, 1 and 5 only point at another object.
bool IsOwnedRelationType(int32_t type)
{
    return type == RELATION_LIST || type == RELATION_MUTUAL_LIST || type == RELATION_MAP;
}

bool SameText(const HBasicString<>& text, const char* other)
{
    return StrICmp(text.GetText(), other) == 0;
}

} // namespace

void* HTarget::GetInterface(int kind)
{
    return kind == IFACE_TARGET ? this : HPersist::GetInterface(kind);
}

// Properties

const HValue* HTarget::GetProperty(const char* name)
{
    const HValue* value = m_properties.Find(name);
    return value ? value : &HValue::GetNullValue();
}

// A name that is already a property passes at once; a new one must be free among children and
// relations. The modified mark is set before anything is written, so call this only when a store
// follows.
int HTarget::CheckPropertyName(const char* name)
{
    if (!name || !*name)
        return 0;
    if (!m_properties.Find(name) && (m_children.Find(name) || m_relations.Find(name)))
        return 0;
    SetModified();
    return 1;
}

HBasicString<> HTarget::EntryName(const char* name) const
{
    // Thousands of objects of a store repeat the same few names; an object
    // made without store (a page's scratch object) keeps its own.
    HDatabase* store = GetStore();
    return store ? store->GetNameCache().Shared(name) : HBasicString<>(name);
}

// Creates the slot when the name is new, so callers ask CheckPropertyName first; otherwise one
// name could end up both here and among the children or relations.
HValue& HTarget::PropertySlot(const char* name)
{
    return m_properties[EntryName(name)];
}

void HTarget::StoreProperty(const char* name, const HValue& value)
{
    if (CheckPropertyName(name))
        PropertySlot(name) = value;
}

void HTarget::SetProperty(const char* name, const char* text, int32_t length)
{
    StoreProperty(name, HValue().SetString(text, length));
}

void HTarget::SetProperty(const char* name, const HDateTime& value)
{
    StoreProperty(name, HValue().SetDateTime(value));
}

void HTarget::SetProperty(const char* name, const HTime& value)
{
    StoreProperty(name, HValue().SetTime(value));
}

void HTarget::SetProperty(const char* name, const HDate& value)
{
    StoreProperty(name, HValue().SetDate(value));
}

void HTarget::SetProperty(const char* name, const time_t& stamp)
{
    StoreProperty(name, HValue().SetTimeStamp(static_cast<int32_t>(stamp)));
}

void HTarget::SetProperty(const char* name, double value)
{
    StoreProperty(name, HValue().SetReal(value));
}

void HTarget::SetProperty(const char* name, uint32_t value)
{
    // The bits are kept and the sign changes: 4294967295 is stored as -1, and a reader has to cast
    // back to unsigned.
    StoreProperty(name, HValue().SetInt(static_cast<int32_t>(value)));
}

void HTarget::SetProperty(const char* name, int value)
{
    StoreProperty(name, HValue().SetInt(value));
}

void HTarget::SetProperty(const char* name, const HBasicString<>& text)
{
    StoreProperty(name, HValue().SetString(text));
}

void HTarget::SetProperty(const char* name, const char* text)
{
    StoreProperty(name, HValue().SetString(text, -1));
}

int HTarget::SetProperty(const char* name, const HValue& value)
{
    // Handled before the name check, so removing a property that does not exist returns 0 and
    // leaves the object unmodified.
    if (value.IsEmpty()) {
        if (!m_properties.Find(name))
            return 0;
        RemoveProperty(name);
        return 1;
    }
    // The object test stands first because CheckPropertyName marks this object modified when it
    // accepts; a refused object value must not do that.
    if (value.GetTag() == HValue::kObject || !CheckPropertyName(name))
        return 0;
    PropertySlot(name) = value;
    return 1;
}

void HTarget::RemoveProperty(const char* name)
{
    if (m_properties.Remove(name))
        SetModified();
}

void HTarget::RemoveAllProperties()
{
    if (m_properties.GetCount() == 0)
        return;
    m_properties.RemoveAll();
    SetModified();
}

int HTarget::EnumProperties(HObject* target)
{
    if (!target)
        return 0;
    // Each copy goes through the target's own SetProperty, so the target's rules decide. A
    // property it refuses is skipped silently and the result is still 1.
    for (HPropertyMap::Position position = m_properties.GetStartPosition(); position; position = position->pNext)
        target->SetProperty(position->key.GetText(), position->value);
    return 1;
}

// Names

bool HTarget::IsValidChildName(const char* name)
{
    return name && *name && StrICmp(name, "Properties") != 0 && StrICmp(name, "Objects") != 0 &&
           StrICmp(name, "Relations") != 0;
}

bool HTarget::IsNameUsed(const char* name) const
{
    return m_properties.Find(name) || m_children.Find(name) || m_relations.Find(name);
}

// Children

HObject* HTarget::GetObject(const char* name)
{
    HObjectItem* item = m_children.Find(name);
    return item ? item->GetObject(GetStore()) : nullptr;
}

int HTarget::SetObject(const char* name, HObject* object)
{
    HPersist* child = InterfaceOf<HPersist>(object);
    // Only an object without an id is taken, so one that is already stored cannot become the child
    // of a second parent.
    if (!IsValidChildName(name) || !child || child->GetStore() != GetStore() || InterfaceOf<HRelation>(object) ||
        child->GetID() != 0)
        return 0;
    HObjectItem* item = m_children.Find(name);
    if (item) {
        // The same unsaved object may be set again under its name while this parent has no id
        // either; the comparison keeps it from being deleted just before it is reused.
        if (HPersist* old = item->GetObject(GetStore()); old && old != child)
            DeleteOwnedMember(this, old);
        item->Set(0, nullptr);
    } else {
        if (m_properties.Find(name) || m_relations.Find(name))
            return 0;
        item = m_children.NewItem(EntryName(name));
    }
    // Under a parent without an id the child stays in memory with id 0, and Attach gives it one
    // later. Otherwise it is attached here, before the next line reads its id.
    if (GetID() != 0)
        child->Attach();
    item->Set(child->GetID(), child);
    SetModified();
    return 1;
}

int HTarget::RemoveObject(const char* name)
{
    HObjectItemMap::Position position = m_children.FindPosition(name);
    if (!position)
        return 0;
    // The item is the way to the child, so the child is loaded and deleted before the item goes.
    if (HPersist* child = HObjectItemMap::ItemAt(position)->GetObject(GetStore()))
        DeleteOwnedMember(this, child);
    m_children.RemoveItem(position);
    SetModified();
    return 1;
}

void HTarget::RemoveAllObjects()
{
    // Children not yet in memory are loaded just to be deleted; dropping only their items would
    // leave them in the store with no parent.
    for (HObjectItemMap::Position position = m_children.GetStartPosition(); position; position = position->pNext)
        if (HPersist* child = HObjectItemMap::ItemAt(position)->GetObject(GetStore()))
            DeleteOwnedMember(this, child);
    m_children.RemoveAll();
    SetModified();
}

HObject* HTarget::DetachObject(const char* name)
{
    HObjectItemMap::Position position = m_children.FindPosition(name);
    if (!position)
        return nullptr;
    HPersist* child = HObjectItemMap::ItemAt(position)->GetObject(GetStore());
    // The item goes even when the child did not load, so a null result means either an unknown
    // name or a dropped item.
    m_children.RemoveItem(position);
    SetModified();
    return child;
}

// Store operations

void HTarget::Attach()
{
    HPersist::Attach();
    for (HObjectItemMap::Position position = m_children.GetStartPosition(); position; position = position->pNext) {
        HObjectItem* item = HObjectItemMap::ItemAt(position);
        // Children that have an id are passed over. For a new one, its own Attach takes care of
        // the levels below, and the id is then copied into the item, since the id is what gets
        // stored.
        if (item->GetID() == 0 && item->GetLoadedObject()) {
            item->GetLoadedObject()->Attach();
            item->SetID(item->GetLoadedObject()->GetID());
        }
    }
}

void HTarget::Delete()
{
    for (HObjectItemMap::Position position = m_children.GetStartPosition(); position; position = position->pNext)
        if (HPersist* child = HObjectItemMap::ItemAt(position)->GetObject(GetStore()))
            DeleteOwnedMember(this, child);
    // Relations are undone while this object is still whole: the other sides are handed this
    // object or its id to find their entry. The base Delete therefore comes last.
    for (HRelationItemMap::Position position = m_relations.GetStartPosition(); position; position = position->pNext)
        Unlink(HRelationItemMap::ItemAt(position));
    HPersist::Delete();
}

int HTarget::IsStored()
{
    if (!HPersist::IsStored())
        return 0;
    for (HObjectItemMap::Position position = m_children.GetStartPosition(); position; position = position->pNext) {
        // Looks at loaded children only; one that is not in memory has no unsaved state here.
        HPersist* child = HObjectItemMap::ItemAt(position)->GetLoadedObject();
        if (child && !child->IsStored())
            return 0;
    }
    return 1;
}

int HTarget::Unload()
{
    // Checks the loaded subtree first, so that no unsaved change is dropped with the memory copy.
    if (!IsStored())
        return 0;
    for (HObjectItemMap::Position position = m_children.GetStartPosition(); position; position = position->pNext) {
        HObjectItem* item = HObjectItemMap::ItemAt(position);
        if (HPersist* child = item->GetLoadedObject()) {
            // A child that refuses ends the work halfway. Siblings already unloaded stay so and
            // load again by id on demand.
            if (!child->Unload())
                return 0;
            item->SetObject(nullptr);
        }
    }
    return GetStore()->Unload(this) ? 1 : 0;
}

void HTarget::Read(HDatabaseBuffer& stream)
{
    // The sections follow one another in the stream, so this order must stay the same as in Write.
    m_properties.Read(stream);
    m_children.Read(stream);
    m_relations.Read(stream);
}

void HTarget::Write(HDatabaseBuffer& stream)
{
    m_properties.Write(stream);
    m_children.Write(stream);
    m_relations.Write(stream);
}

// Relations

HObject* HTarget::RelationObject(HRelationItem* item)
{
    HPersist* object = item->GetObject(GetStore());
    if (!object || !IsOwnedRelationType(item->GetType()))
        return object;
    HRelation* relation = InterfaceOf<HRelation>(object);
    if (!relation)
        return nullptr;
    // Bound on every access, because an object just loaded from the store has not yet been given
    // its owner and item.
    relation->Bind(this, item);
    return object;
}

HObject* HTarget::GetRelation(const char* name, int32_t type, HRelationItem** itemOut)
{
    HRelationItem* item = m_relations.Find(name);
    if (!item || item->GetType() != type)
        return nullptr;
    // Filled in before the object is loaded, so it can be set although the result is null. For an
    // unknown name or another type it stays untouched.
    if (itemOut)
        *itemOut = item;
    return RelationObject(item);
}

HObject* HTarget::GetRelation(const char* name)
{
    HRelationItem* item = m_relations.Find(name);
    return item ? RelationObject(item) : nullptr;
}

int HTarget::AddRelation(const char* name, HObject* object, const char* key, int32_t type)
{
    HPersist* other = InterfaceOf<HPersist>(object);
    // This object needs an id because the other side records it. An existing relation of the same
    // name is not refused here: a peer link may replace it, an owned relation may not.
    if (GetID() == 0 || InterfaceOf<HRelation>(this) || !IsValidChildName(name) || !other ||
        other->GetStore() != GetStore() || !key || !*key || m_properties.Find(name) || m_children.Find(name))
        return 0;
    if (type == RELATION_PEER || type == RELATION_LIST_LINK)
        return AddPeerRelation(name, object, key, type);
    if (IsOwnedRelationType(type))
        return AddOwnedRelation(name, object, key, type);
    // Type 5 ends here too: a map link cannot be added from the member's side.
    return 0;
}

int HTarget::AddPeerRelation(const char* name, HObject* object, const char* key, int32_t type)
{
    HTarget* peer = InterfaceOf<HTarget>(object);
    if (!peer || peer->GetID() == 0 || InterfaceOf<HRelation>(object))
        return 0;
    HRelationItemMap::Position position = m_relations.FindPosition(name);
    HRelationItem* item = position ? HRelationItemMap::ItemAt(position) : nullptr;
    if (item) {
        if (item->GetType() != type)
            return 0;
        // The old mirror must go first. When the same peer is linked again under the same key, its
        // mirror still holds that name and AddMirrorItem would refuse the new one.
        Unlink(item);
        if (!MakeMirror(peer, name, key, type)) {
            // The old link is already undone, so the item is removed as well; a failed replacement
            // leaves no relation of this name.
            m_relations.RemoveItem(position);
            SetModified();
            return 0;
        }
    } else {
        // For a new name the mirror is made first, so a refusal leaves nothing to undo on this
        // side.
        if (!MakeMirror(peer, name, key, type))
            return 0;
        item = m_relations.NewItem(EntryName(name));
        item->SetType(type);
    }
    item->SetKey(key);
    item->Set(peer->GetID(), peer);
    SetModified();
    return 1;
}

int HTarget::AddOwnedRelation(const char* name, HObject* object, const char* key, int32_t type)
{
    HPersist* owned = InterfaceOf<HPersist>(object);
    HRelation* relation = InterfaceOf<HRelation>(object);
    bool shaped = type == RELATION_MAP ? InterfaceOf<HMap>(object) != nullptr
                                       : InterfaceOf<HCollection>(object) != nullptr;
    if (owned->GetID() != 0 || !relation || !shaped || m_relations.Find(name))
        return 0;
    // Bind needs the item, so the item is made first and taken out again if Bind refuses.
    HRelationItem* item = m_relations.NewItem(EntryName(name));
    if (!relation->Bind(this, item)) {
        m_relations.RemoveItem(name);
        return 0;
    }
    item->SetKey(key);
    item->SetType(type);
    // The id exists only after Attach, so the item is filled afterwards.
    owned->Attach();
    item->Set(owned->GetID(), owned);
    SetModified();
    return 1;
}

// Name and key change places on the other side: a peer link "Boss" with key "Staff" gives the peer
// an item "Staff" with key "Boss". For a list link the peer must already own a type-2 list named
// by the key.
int HTarget::MakeMirror(HTarget* peer, const char* name, const char* key, int32_t type)
{
    if (type == RELATION_PEER)
        return peer->AddMirrorItem(key, name, RELATION_PEER, this, nullptr);
    return peer->ChangeListMember(key, RELATION_LIST, nullptr, this, true);
}

// Undoes the other side only and leaves the item in the map for the caller to remove or refill.
// When the other object does not load there is nothing to undo.
void HTarget::Unlink(HRelationItem* item)
{
    HObject* other = RelationObject(item);
    if (!other)
        return;
    const char* name = item->GetName().GetText();
    const char* key = item->GetKey().GetText();
    switch (item->GetType()) {
    case RELATION_PEER:
        if (HTarget* peer = InterfaceOf<HTarget>(other))
            peer->RemoveMirrorItem(key, name, RELATION_PEER, this);
        break;
    case RELATION_LIST_LINK:
        if (HTarget* owner = InterfaceOf<HTarget>(other))
            owner->ChangeListMember(key, RELATION_LIST, name, this, false);
        break;
    case RELATION_LIST:
    case RELATION_MUTUAL_LIST:
    case RELATION_MAP:
        // The item lets go of its pointer before the delete, so it never refers to a deleted
        // object.
        item->SetObject(nullptr);
        DeleteOwnedMember(this, InterfaceOf<HPersist>(other));
        break;
    case RELATION_MAP_LINK:
        if (HTarget* owner = InterfaceOf<HTarget>(other)) {
            HRelationItem* mapItem = nullptr;
            HObject* mapObject = owner->GetRelation(key, RELATION_MAP, &mapItem);
            HMap* map = InterfaceOf<HMap>(mapObject);
            HRelation* relation = InterfaceOf<HRelation>(mapObject);
            // The map's key must name this very link; a map of that name that mirrors another
            // relation is left alone.
            if (map && relation && SameText(mapItem->GetKey(), name)) {
                // With upkeep running, the map's removal would come back for the item that is
                // being unlinked here.
                HLinkingPause pause(relation);
                map->Remove(item->GetValue(), GetID());
            }
        }
        break;
    default:
        break;
    }
}

int HTarget::RemoveRelation(const char* name)
{
    HRelationItemMap::Position position = m_relations.FindPosition(name);
    if (!position)
        return 0;
    // Unlink reads name, key, type and value from the item, so the item is removed only
    // afterwards.
    Unlink(HRelationItemMap::ItemAt(position));
    m_relations.RemoveItem(position);
    SetModified();
    return 1;
}

// Back-links kept by relation objects

int HTarget::AddMirrorItem(const char* name, const char* key, int32_t type, HTarget* peer, const HValue* value)
{
    // Any use of the name refuses, an existing relation included, so a mirror never overwrites an
    // entry.
    if (!IsValidChildName(name) || IsNameUsed(name))
        return 0;
    HRelationItem* item = m_relations.NewItem(EntryName(name));
    item->SetKey(key);
    item->SetType(type);
    item->Set(peer->GetID(), peer);
    if (value && value->GetTag() != HValue::kEmpty)
        item->GetValue() = *value;
    SetModified();
    return 1;
}

HRelationItem* HTarget::FindMirrorItem(const char* name, const char* key, int32_t type, HTarget* peer)
{
    HRelationItem* item = m_relations.Find(name);
    if (!item || !SameText(item->GetKey(), key) || item->GetType() != type)
        return nullptr;
    HPersist* object = item->GetObject(GetStore());
    // An item whose object no longer loads counts as a match, so a dangling back-link can still be
    // found and removed.
    return !object || object == peer ? item : nullptr;
}

int HTarget::RemoveMirrorItem(const char* name, const char* key, int32_t type, HTarget* peer)
{
    if (!FindMirrorItem(name, key, type, peer))
        return 0;
    // Drops the item without Unlink, because the other side is already undoing its own half and
    // Unlink would call back into it.
    m_relations.RemoveItem(name);
    SetModified();
    return 1;
}

int HTarget::ChangeListMember(const char* name, int32_t type, const char* requiredKey, HObject* member, bool add)
{
    HRelationItem* item = nullptr;
    HObject* listObject = GetRelation(name, type, &item);
    HCollection* list = InterfaceOf<HCollection>(listObject);
    HRelation* relation = InterfaceOf<HRelation>(listObject);
    // The item is read only once the list is known to exist, since GetRelation leaves it null for
    // an unknown name or another type.
    if (!list || !relation || (requiredKey && !SameText(item->GetKey(), requiredKey)))
        return 0;
    // The member's own item is the caller's business; the list must not make or remove it a second
    // time.
    HLinkingPause pause(relation);
    return add ? list->Add(member) : list->Remove(member);
}
