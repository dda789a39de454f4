// HCalendarMember<T, NodeT>: what the two indexes of a calendar map share as
// members of their HCalendarMap: they are no stored objects of their own, so
// every change marks the owner modified, their nodes are made by class name
// in the owner's store, and their entries reach scripts through the owner's
// wrapper.
#pragma once

#include "objects/calendar/HBTreeCalendar.h"

class HCalendarMap;

template <class T, class NodeT>
class HCalendarMember : public HBTreeCalendar<T> {
public:
    using typename HBTreeCalendar<T>::Node;

    HCalendarMember(HDatabase* store, HCalendarMap& owner) : HBTreeCalendar<T>(store), m_owner(owner) {}

    // The owner: changes mark it modified.
    HPersist* GetTreeObject() override;
    Node* CreateNode() override;
    // The owner's wrapper showing the entry.
    HObject* GetItemObject(T* item) override;

protected:
    HCalendarMap& m_owner;
};
