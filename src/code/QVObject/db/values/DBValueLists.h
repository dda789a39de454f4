// The order of a settings value list (the ids of fields, views and the like
// in the order users set) and its object elements.
#pragma once

#include <cstdint>

class HObject;
class HValue;

// Each moves the first element equal to the value; nothing happens when it
// is absent or already at that end.
void MoveListItemToTop(HObject* list, const HValue& value);
void MoveListItemUp(HObject* list, const HValue& value);
void MoveListItemDown(HObject* list, const HValue& value);
void MoveListItemToBottom(HObject* list, const HValue& value);
// The object held at index; null for another kind of value or an index past
// the end.
HObject* GetObjectItemAt(HObject* list, int32_t index);
