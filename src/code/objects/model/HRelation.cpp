// Back-link upkeep of relation objects (see HRelation.h). The member side of
// each link is made and removed by the member's HTarget operations, so both
// directions follow one set of naming rules.
#include "objects/model/HRelation.h"

#include "objects/model/HCollectionItem.h"
#include "objects/model/HTarget.h"

// Keeps the members' side of a relation in step with this side. Bind ties the object to one owner
// and item, once, and the three hooks refuse until that is done. Each hook then picks the
// operation on the member by the item's type, passing the item's key, and the owner as the object
// to link back to.
int HRelation::Bind(HTarget* owner, HRelationItem* item)
{
    if (m_owner || m_item)
        return 0;
    m_owner = owner;
    m_item = item;
    return 1;
}

int HRelation::OnAdd(HObject* member, const HValue& value)
{
    // An object with id 0 is refused even while linking is suspended.
    if (!IsBound() || !member || member->GetID() == 0)
        return 0;
    // While suspended the member is still accepted, but its own side is left alone.
    if (!m_linking)
        return 1;
    HTarget* target = InterfaceOf<HTarget>(member);
    if (!target)
        return 0;
    const char* name = m_item->GetName().GetText();
    const char* key = m_item->GetKey().GetText();
    switch (m_item->GetType()) {
    case RELATION_LIST:
        return target->AddMirrorItem(key, name, RELATION_LIST_LINK, m_owner, nullptr);
    case RELATION_MUTUAL_LIST:
        // A mutual list has the same type at both ends; the other two types use a separate link
        // type on the member.
        return target->ChangeListMember(key, RELATION_MUTUAL_LIST, nullptr, m_owner, true);
    case RELATION_MAP:
        return target->AddMirrorItem(key, name, RELATION_MAP_LINK, m_owner, &value);
    default:
        return 0;
    }
}

int HRelation::OnRemove(HObject* member)
{
    HTarget* target = InterfaceOf<HTarget>(member);
    if (!IsBound() || !target)
        return 0;
    if (!m_linking)
        return 1;
    const char* name = m_item->GetName().GetText();
    const char* key = m_item->GetKey().GetText();
    switch (m_item->GetType()) {
    case RELATION_LIST:
        return target->RemoveMirrorItem(key, name, RELATION_LIST_LINK, m_owner);
    case RELATION_MAP:
        return target->RemoveMirrorItem(key, name, RELATION_MAP_LINK, m_owner);
    case RELATION_MUTUAL_LIST:
        return target->ChangeListMember(key, RELATION_MUTUAL_LIST, name, m_owner, false);
    default:
        return 0;
    }
}

int HRelation::OnValueChange(HCollectionItem* memberItem, const HValue& value)
{
    // This check must come first, since the next step reads the store from m_owner.
    if (!IsBound() || !memberItem)
        return 0;
    HTarget* target = InterfaceOf<HTarget>(memberItem->GetObject(m_owner->GetStore()));
    if (!target)
        return 0;
    if (!m_linking)
        return 1;
    // Map links are the ones made with a value, so other types have nothing to update.
    if (m_item->GetType() != RELATION_MAP)
        return 0;
    HRelationItem* mirror = target->FindMirrorItem(m_item->GetKey().GetText(), m_item->GetName().GetText(),
                                                   RELATION_MAP_LINK, m_owner);
    if (!mirror)
        return 0;
    mirror->GetValue() = value;
    // The value was changed through a reference, so the member is marked here.
    target->SetModified();
    return 1;
}
