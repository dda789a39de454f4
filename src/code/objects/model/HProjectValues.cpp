// Value vectors kept in descending order (see HProjectValues.h).
#include "objects/model/HProjectValues.h"

int HProjectValues::Add(const HValue& value)
{
    if (!IsAccepted(value))
        return 0;
    ElementList::Position position = GetElements().GetHeadPosition();
    while (position && ElementList::ItemAt(position)->Compare(value) >= 0)
        position = position->pNext;
    InsertBefore(position, value);
    return 1;
}
