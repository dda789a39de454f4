// The per-field statistics of a CSV import (see HDBCSVFieldProperties.h).
#include "QVObject/db/csvimport/HDBCSVFieldProperties.h"

// Gathers per-field import statistics by linear search; the cap is tested before the lookup, so a
// full list is not scanned again.
void HDBCSVFieldProperty::AddItem(const char* text)
{
    if (items.GetCount() < kMaxItems && !items.Find(text))
        items.AddTail(text);
}

HDBCSVFieldProperty* HDBCSVFieldProperties::Find(uint32_t fieldID) const
{
    for (Node* node = GetHeadPosition(); node; node = node->pNext) {
        auto* entry = static_cast<HDBCSVFieldProperty*>(node->item);
        if (entry->fieldID == fieldID)
            return entry;
    }
    return nullptr;
}

// Appends only after Find has missed, which keeps one entry per field id.
HDBCSVFieldProperty& HDBCSVFieldProperties::GetOrAdd(uint32_t fieldID)
{
    if (HDBCSVFieldProperty* entry = Find(fieldID))
        return *entry;
    HDBCSVFieldProperty* entry = AddNew();
    entry->fieldID = fieldID;
    return *entry;
}
