// Methods that the template language carries out itself on value vectors,
// collections, maps and records ("$list.Add $x", "$coll.GetHead"); any other
// method goes to the object's own Call with the arguments as values.
#include "TXTools/collections/HDWordArray.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include <cstring>

#include "script/HScriptHost.h"
#include "script/HScriptItem.h"
#include "script/ScriptNames.h"

namespace {

// Method names are matched without regard to case, so "$list.add $x" and "$list.Add $x" take the
// same branch.
bool Is(const char* method, const char* name)
{
    return StrICmp(method, name) == 0;
}

// Turns a test into the integer 1 or 0, the form in which both Contains methods answer the
// template.
HValue IntegerValue(bool condition)
{
    HValue value;
    return value.SetInt(condition ? 1 : 0);
}

// The lines of text as string values of the vector (CR LF and LF end a
// line; empty lines are skipped).
void SplitLinesToList(HVector& vector, const char* text)
{
    // The old content goes first, so the text replaces the list instead of extending it, and an
    // empty text leaves an empty vector.
    vector.RemoveAll();
    const char* start = text;
    for (;;) {
        const char* end = std::strchr(start, '\n');
        // A last line without a line feed runs to the terminating zero. For "a", CR LF, CR LF, "b"
        // the three lengths are 2, 1 and 1, and after the CR is taken off 1, 0 and 1, so the
        // vector gets "a" and "b".
        int length = end ? static_cast<int>(end - start) : static_cast<int>(std::strlen(start));
        // A CR is dropped only in front of a line feed; one at the very end of the text stays part
        // of the last line.
        int contentLength = end && length > 0 && start[length - 1] == '\r' ? length - 1 : length;
        if (contentLength > 0) {
            HValue line;
            vector.Add(line.SetString(start, contentLength));
        }
        if (!end)
            break;
        start = end + 1;
    }
}

} // namespace

// Chooses a built-in by the number of arguments, then by the interfaces the object offers, then by
// name, and falls through to the object's own Call when no branch has returned. The same word can
// therefore mean different things: "Remove" with one argument takes an index on a vector, an ID on
// a collection or record, and a key on a map. The object must not be null, because the fallback
// calls through it.
HValue HScriptLine::CallListMethod(HObject* object, const char* method, int32_t first) const
{
    // All tokens from first to the end are arguments, so seven tokens with first at 5 give a count
    // of 2.
    int32_t count = m_tokens.GetCount() - first;
    // These helpers evaluate a token each time they are called and do not check the index; the
    // tests on count below keep the index within the line.
    auto integer = [&](int32_t index) { return GetTokenValue(m_tokens[first + index].GetText()).GetInt(); };
    auto argument = [&](int32_t index) { return MakeArgument(m_tokens[first + index]); };
    // A stored object named by a path argument; null for anything else.
    auto stored = [&](int32_t index) {
        // FindObject gets the name without its leading character. An object that lacks the persist
        // interface counts as not found, so a temporary object cannot be put into a collection or
        // map by the branches below.
        HObject* found = FindObject(m_tokens[first + index].GetText() + 1);
        return found && found->GetInterface(IFACE_PERSIST) ? found : nullptr;
    };
    // An object may offer several of these interfaces, or none. The order of the tests below then
    // decides which one handles a method they share.
    HVector* vector = InterfaceOf<HVector>(object);
    HCollection* collection = InterfaceOf<HCollection>(object);
    HMap* map = InterfaceOf<HMap>(object);
    HRecord* record = InterfaceOf<HRecord>(object);
    // Returned unset by methods without a result, but also filled in as the result by GetHead,
    // GetTail and Query.
    HValue none;
    if (count == 0) {
        // Only the first interface found is emptied, in the order vector, record, collection, map.
        if (Is(method, "RemoveAll") && (vector || record || collection || map)) {
            if (vector)
                vector->RemoveAll();
            else if (record)
                record->RemoveAllValues();
            else if (collection)
                collection->RemoveAll();
            else
                map->RemoveAll();
            return none;
        }
        if (collection && Is(method, "RemoveHead")) {
            collection->RemoveHead();
            return none;
        }
        if (collection && Is(method, "RemoveTail")) {
            collection->RemoveTail();
            return none;
        }
        if (collection && (Is(method, "GetHead") || Is(method, "GetTail"))) {
            HObject* element = Is(method, "GetHead") ? collection->GetHead() : collection->GetTail();
            // Without an element the value stays unset, so the template can tell an empty
            // collection from one with a head or tail.
            if (element)
                none.SetObject(element);
            return none;
        }
    } else if (count == 1) {
        if (vector) {
            if (Is(method, "Add")) {
                vector->Add(argument(0));
                return none;
            }
            if (Is(method, "Set")) {
                // The temporary argument lives until the end of this statement, so a text pointer
                // into it stays valid while the lines are split.
                SplitLinesToList(*vector, GetValueText(argument(0)));
                return none;
            }
            if (Is(method, "Remove")) {
                // Remove takes a position, while RemoveValue below compares contents.
                vector->RemoveAt(integer(0));
                return none;
            }
            if (Is(method, "RemoveValue")) {
                vector->RemoveEqual(argument(0));
                return none;
            }
            if (Is(method, "Contains"))
                return IntegerValue(vector->Contains(argument(0)));
        }
        if (collection) {
            bool add = Is(method, "Add") || Is(method, "AddTail");
            if (add || Is(method, "AddHead")) {
                // When the argument names no stored object nothing is added, and the method still
                // counts as handled: it returns without trying Call.
                if (HObject* element = stored(0)) {
                    if (add)
                        collection->AddTail(element);
                    else
                        collection->AddHead(element);
                }
                return none;
            }
            if (Is(method, "Remove")) {
                collection->RemoveByID(static_cast<uint32_t>(integer(0)));
                return none;
            }
            if (Is(method, "Contains"))
                return IntegerValue(collection->ContainsID(static_cast<uint32_t>(integer(0))));
            // The argument names a request parameter, and every occurrence of that parameter adds
            // one ID in request order. With "order" as the argument, a request holding order=7,
            // order=3 and order=9 passes 7, 3, 9 to SetOrder. If the parameter is missing,
            // SetOrder gets an empty array.
            if (Is(method, "OrderChange")) {
                // Evaluated once and kept, because its text is compared with each parameter in the
                // loop.
                HValue name = argument(0);
                HDWordArray order;
                HProperties& parameters = GetScriptHost().GetRequestParameters();
                for (auto position = parameters.GetHeadPosition(); position; position = position->pNext) {
                    HProperty* parameter = HProperties::ItemAt(position);
                    if (StrICmp(parameter->GetName().GetText(), GetValueText(name)) == 0)
                        order.Add(parameter->GetValue().GetDWord());
                }
                collection->SetOrder(order);
                return none;
            }
            // The four moves differ only in the member function called, and each takes the ID of
            // the element to move. To add another move of that signature, add a row; the integer
            // results are not used.
            static const struct {
                const char* name;
                int (HCollection::*move)(uint32_t);
            } kMoves[] = {
                {"OrderUp", &HCollection::MoveUp},
                {"OrderDown", &HCollection::MoveDown},
                {"OrderTop", &HCollection::MoveToHead},
                {"OrderBottom", &HCollection::MoveToTail},
            };
            for (const auto& move : kMoves) {
                if (Is(method, move.name)) {
                    (collection->*move.move)(static_cast<uint32_t>(integer(0)));
                    return none;
                }
            }
        }
        if (map && Is(method, "Remove")) {
            // With a key alone this goes to RemoveKey; the two-argument form further down also
            // passes an ID and goes to Remove.
            map->RemoveKey(argument(0));
            return none;
        }
        if (record && Is(method, "Remove")) {
            record->RemoveValue(static_cast<uint32_t>(integer(0)));
            return none;
        }
        if (record && Is(method, "Query")) {
            // A missing value gives an unset result here, not the integer 0 that Contains returns.
            if (record->HasValue(static_cast<uint32_t>(integer(0))))
                none.SetInt(1);
            return none;
        }
    } else if (count == 2) {
        if (map && Is(method, "Put")) {
            HValue key = argument(0);
            HObject* element = stored(1);
            // An existing key wins: a second Put under the same key changes nothing, and neither
            // does an argument that names no stored object.
            if (element && !map->Contains(key))
                map->Add(key, element);
            return none;
        }
        if (map && Is(method, "Remove")) {
            map->Remove(argument(0), static_cast<uint32_t>(integer(1)));
            return none;
        }
        if (record && Is(method, "Put")) {
            // The first argument is the number of the record's value, the second the new content,
            // passed on with the type it evaluates to.
            record->SetValue(static_cast<uint32_t>(integer(0)), argument(1));
            return none;
        }
    } else if (count == 3 && map && Is(method, "Rehash")) {
        // The integer sits in the middle, as the second argument, with a key value on either side
        // of it.
        map->ChangeKey(argument(0), static_cast<uint32_t>(integer(1)), argument(2));
        return none;
    }
    // A built-in name with an argument count that no branch expects also ends up here, for example
    // "Add" with two arguments on a vector.
    HArgs arguments;
    for (int32_t i = 0; i < count; ++i)
        arguments.Add(argument(i));
    return *object->Call(method, arguments);
}
