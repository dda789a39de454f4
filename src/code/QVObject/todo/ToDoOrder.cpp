// The sort kinds of the open to-do list (see ToDoOrder.h).
#include "QVObject/todo/ToDoOrder.h"

#include <algorithm>
#include <iterator>

#include "QVObject/todo/ToDoSearchFilter.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"

namespace {

using FieldOrder = int (*)(const ToDoSortEntry&, const ToDoSortEntry&);

int Sign(int64_t difference)
{
    return (difference > 0) - (difference < 0);
}

// An entry without the date comes after one with it.
int CompareDates(bool aHas, int64_t a, bool bHas, int64_t b)
{
    if (!aHas || !bHas)
        return aHas == bHas ? 0 : (aHas ? -1 : 1);
    return Sign(a - b);
}

int ByLimit(const ToDoSortEntry& a, const ToDoSortEntry& b)
{
    return CompareDates(a.hasLimit, a.limit, b.hasLimit, b.limit);
}

// The later end date first.
int ByEnd(const ToDoSortEntry& a, const ToDoSortEntry& b)
{
    // Negating both keys turns the order round: ends 10 and 20 compare as -10 and -20, so 20 comes
    // first. The flags stay as they are, so entries without an end date still come last.
    return CompareDates(a.hasEnd, -a.end, b.hasEnd, -b.end);
}

int ByPriority(const ToDoSortEntry& a, const ToDoSortEntry& b)
{
    return Sign(int64_t{b.priority} - a.priority);
}

int ByNewest(const ToDoSortEntry& a, const ToDoSortEntry& b)
{
    // The larger id comes first. Widening to 64 bits keeps the sign: 5 - 7 gives -2 instead of
    // wrapping round as unsigned numbers would.
    return Sign(int64_t{b.id} - a.id);
}

struct SortKind {
    const char* name;
    FieldOrder keys[3];
};

// A row's place is its sort kind, so the rows must keep their order; a null key ends a chain
// early.
constexpr SortKind kSortKinds[] = {
    {"name", {CompareToDoCategories, ByNewest, nullptr}},
    {"limit", {ByLimit, ByPriority, ByNewest}},
    {"priority", {ByPriority, ByLimit, ByNewest}},
    {"enddate", {ByEnd, ByPriority, nullptr}},
    {"endname", {CompareToDoCategories, ByEnd, nullptr}},
    {"endpriority", {ByPriority, ByEnd, nullptr}},
};

int32_t RankOf(HVector* categories, std::string_view category)
{
    if (!categories)
        return -1;
    HValue text;
    text.SetString(category.data(), static_cast<int>(category.size()));
    return categories->IndexOf(text);
}

void ReadDate(HPersist* object, const char* name, bool& has, int64_t& key)
{
    const HDate* date = ValidDateProperty(object, name);
    has = date != nullptr;
    key = date ? date->OrderKey() : 0;
}

} // namespace

ToDoSortEntry MakeToDoSortEntry(HPersist* object, HVector* categories)
{
    ToDoSortEntry entry;
    entry.object = object;
    entry.id = object->GetID();
    const char* category = object->GetProperty("Category")->GetText();
    // The view points into the object's own text, so the object must stay loaded and its category
    // unchanged until the sort is done.
    entry.category = category ? category : "";
    entry.rank = entry.category.empty() ? -1 : RankOf(categories, entry.category);
    ReadDate(object, "LimitDate", entry.hasLimit, entry.limit);
    ReadDate(object, "EndDate", entry.hasEnd, entry.end);
    entry.priority = object->GetProperty("Priority")->GetInt();
    return entry;
}

int ToDoSortKind(const char* text)
{
    for (size_t kind = 0; kind < std::size(kSortKinds); ++kind)
        if (text && StrICmp(text, kSortKinds[kind].name) == 0)
            return static_cast<int>(kind);
    return -1;
}

int CompareToDoCategories(const ToDoSortEntry& a, const ToDoSortEntry& b)
{
    // With a empty and b "Work", 4 - 0 gives 1 and puts a last; two empty ones tie. This must
    // precede the rank tests, because an empty category also has rank -1 and would otherwise come
    // before the listed ones.
    if (a.category.empty() || b.category.empty())
        return Sign(static_cast<int64_t>(b.category.size()) - static_cast<int64_t>(a.category.size()));
    if (a.rank == -1 && b.rank == -1)
        return Sign(a.category.compare(b.category));
    if (a.rank == -1 || b.rank == -1)
        return a.rank == -1 ? -1 : 1;
    return Sign(int64_t{a.rank} - b.rank);
}

void SortToDos(std::vector<ToDoSortEntry>& entries, int kind)
{
    const SortKind& sort = kSortKinds[kind];
    std::sort(entries.begin(), entries.end(), [&sort](const ToDoSortEntry& a, const ToDoSortEntry& b) {
        for (FieldOrder key : sort.keys) {
            if (!key)
                break;
            if (const int order = key(a, b))
                return order < 0;
        }
        // Entries equal under the whole chain must give false both ways, as std::sort requires.
        return false;
    });
}
