// The orders of the open to-do list: the six sort kinds, each a chain of
// field orders in which every key breaks the ties of the one before. The
// fields are read once per to-do into a ToDoSortEntry, so that sorting a
// long list compares plain numbers and texts.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class HPersist;
class HVector;

struct ToDoSortEntry {
    HPersist* object = nullptr;
    uint32_t id = 0;
    std::string_view category;
    // The position in the user's category list, -1 when not in it.
    int32_t rank = -1;
    bool hasLimit = false;
    int64_t limit = 0;
    bool hasEnd = false;
    int64_t end = 0;
    int32_t priority = 0;
};

// The entry of a loaded to-do; its category text stays the object's.
// categories: the user's category list, or null for none.
ToDoSortEntry MakeToDoSortEntry(HPersist* object, HVector* categories);

// The sort kind a "Sort" text names (ASCII case ignored): "name" 0,
// "limit" 1, "priority" 2, "enddate" 3, "endname" 4, "endpriority" 5;
// -1 for any other text.
int ToDoSortKind(const char* text);

// Sorts by the kind (0 to 5); entries equal under all of its keys come in
// any order.
void SortToDos(std::vector<ToDoSortEntry>& entries, int kind);

// The category order: empty categories last; categories not in the list
// first, in unsigned byte order; listed ones in list order. -1, 0 or 1.
int CompareToDoCategories(const ToDoSortEntry& a, const ToDoSortEntry& b);
