// Argument strings (see StringListArguments.h).
#include "objects/model/StringListArguments.h"

#include "TXTools/strings/DecimalDWord.h"

// Hands out argument strings in order while the caller holds the list position; a null position
// marks the end and stays null.
const HBasicString<>& GetNextArgument(HStringList::Node*& position)
{
    static const HBasicString<> s_empty;
    if (!position)
        return s_empty;
    const HBasicString<>& argument = position->item;
    position = position->pNext;
    return argument;
}

uint32_t GetNextArgumentDWord(HStringList::Node*& position, uint32_t defaultValue)
{
    uint32_t number = defaultValue;
    // At the end of the list the empty string fails to parse, which gives the default.
    return ParseDecimalDWord(GetNextArgument(position).GetText(), number) ? number : defaultValue;
}
