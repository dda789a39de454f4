// The indexes of a calendar map as members of it (see HCalendarMember.h).
#include "objects/calendar/HCalendarMember.h"

#include "objects/calendar/HCalendarMap.h"
#include "objects/calendar/HRegularNode.h"
#include "objects/calendar/HSpotNode.h"

template <class T, class NodeT>
HPersist* HCalendarMember<T, NodeT>::GetTreeObject()
{
    return &m_owner;
}

template <class T, class NodeT>
typename HCalendarMember<T, NodeT>::Node* HCalendarMember<T, NodeT>::CreateNode()
{
    // Gives null when the object made under that class name is no node of this tree.
    return dynamic_cast<Node*>(this->GetStore()->CreateObject(NodeT::kClassName));
}

template <class T, class NodeT>
HObject* HCalendarMember<T, NodeT>::GetItemObject(T* item)
{
    HCalendarWrapper& wrapper = m_owner.GetWrapper();
    // Both indexes share this one wrapper, so an object returned for an earlier entry shows the
    // new one from here on.
    wrapper.ShowItem(item);
    return &wrapper;
}

// The bodies above are visible only here, so another item type needs its own line to link.
template class HCalendarMember<HSpotItem, HSpotNode>;
template class HCalendarMember<HRegularItem, HRegularNode>;
