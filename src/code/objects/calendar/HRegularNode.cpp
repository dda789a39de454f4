// Nodes of the repeating event index (see HRegularNode.h).
#include "objects/calendar/HRegularNode.h"

#include "objects/store/HDatabase.h"

void HRegularNode::FillSeparator(HRegularItem* separator)
{
    HoldBy(separator);
    separator->SetPeriodEnd(Items::ItemAt(GetItems().GetTailPosition())->GetPeriodEnd());
    HDate start = GetFirstItem()->GetPeriodStart();
    for (Position position = GetItems().GetHeadPosition(); position; position = position->pNext) {
        const HDate& itemStart = Items::ItemAt(position)->GetPeriodStart();
        if (itemStart.Compare(start) < 0)
            start = itemStart;
    }
    separator->SetPeriodStart(start);
}

void HRegularNode::LowerSeparator(HRegularItem* separator, HRegularItem* item)
{
    if (item->GetPeriodStart().Compare(separator->GetPeriodStart()) < 0) {
        separator->SetPeriodStart(item->GetPeriodStart());
        SetModified();
    }
    if (separator->HasOpenEnd())
        return;
    if (item->HasOpenEnd()) {
        separator->SetPeriodEnd(HDate::None());
        SetModified();
    } else if (item->GetPeriodEnd().Compare(separator->GetPeriodEnd()) > 0) {
        separator->SetPeriodEnd(item->GetPeriodEnd());
        SetModified();
    }
}

bool HRegularNode::IsSought(HRegularItem* item, const HDate& date, uint32_t id, bool wildcard)
{
    return item->GetID() == id && (wildcard || item->OccursOn(GetStore(), date));
}

void HRegularNode::OnCovered(HRegularItem* item)
{
    if (!m_direct)
        return;
    // The mark changes the days the entry occurs on.
    item->MarkFirstDay();
    GetStore()->NoteChange();
}

void HRegularNode::OnEnterChild(HCalendarNode* child)
{
    static_cast<HRegularNode*>(child)->m_direct = m_direct;
}
