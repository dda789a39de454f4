// Lookups over parameter lists.
#include "QV/server/ArgumentLookups.h"

#include <cstdlib>

#include "QV/server/HCGIArgs.h"
#include "TXTools/collections/HDWordArray.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// Calls take(value) for every item named name, in list order.
template <class Take>
void ForEachNamed(const char* name, const HCGIArgs& list, Take take)
{
    for (HCGIArgs::Position position = list.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HCGIArgs::ItemAt(position);
        if (StrICmp(item->GetName().GetText(), name) == 0)
            take(item->GetValue());
    }
}

// The empty text is refused first, as the loop alone would accept it. "17" passes; "-1", "+1" and
// " 1" do not, since a sign or a blank is no digit.
bool IsDigitsOnly(const char* text)
{
    if (!*text)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

} // namespace

bool IsPasswordArgName(const char* name)
{
    return StrICmp(name, "Password") == 0 || StrICmp(name, "Retype") == 0;
}

void GetArgumentIDs(const char* name, const HCGIArgs& list, HDWordArray& ids)
{
    ForEachNamed(name, list, [&ids](const HValue& value) {
        // The tag decides, not the look of the value: a text "17" is skipped, not converted. Ids
        // are added to what the array already holds, and repeated ones stay repeated.
        if (value.GetTag() == HValue::kInteger)
            ids.Add(value.GetDWord());
    });
}

void GetArgumentStrings(const char* name, const HCGIArgs& list, HStringList& strings, bool stringsOnly)
{
    ForEachNamed(name, list, [&](const HValue& value) {
        // Without stringsOnly an integer value is taken as well, through GetString.
        if (!stringsOnly || value.GetTag() == HValue::kString)
            strings.AddTail(value.GetString());
    });
}

// Here the id is the parameter's name and the value serves as a mark: an item named "17" with a
// value adds 17, while one with an empty value is passed over. An id sent twice is added twice.
void GetNumericArgIDs(const HCGIArgs& list, HDWordArray& ids)
{
    for (HCGIArgs::Position position = list.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HCGIArgs::ItemAt(position);
        if (IsDigitsOnly(item->GetName().GetText()) && !item->GetValue().IsEmpty())
            ids.Add(static_cast<uint32_t>(std::strtoul(item->GetName().GetText(), nullptr, 10)));
    }
}

// With equal elements the lowest index wins: in 5, 9, 9 a search for 9 gives 1. An empty array
// gives -1, so test the result against -1 and not as a truth value, since 0 is a hit.
int32_t FindDWord(const HDWordArray& array, uint32_t value)
{
    for (int32_t index = 0; index < array.GetSize(); ++index)
        if (array.GetAt(index) == value)
            return index;
    return -1;
}

// A count of 0 or less gives -1 without reading the array.
int32_t FindInt(const int32_t* array, int32_t count, int32_t value)
{
    for (int32_t index = 0; index < count; ++index)
        if (array[index] == value)
            return index;
    return -1;
}
