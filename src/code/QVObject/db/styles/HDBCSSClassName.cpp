// The class and id names of the database pages, each formatted into a
// buffer that belongs to its operation.
#include "QVObject/db/styles/HDBCSSClassName.h"

#include <cstdio>

#include "QVObject/db/fields/HDBField.h"

namespace {

using Buffer = char[96];

// Kinds count from 1 and the array from 0: kind 1 reads names[0] and kind 5 names[4]. Kind 0 or 6
// gives "", for which BeginRule writes no rule.
const char* InfoName(const char* const (&names)[5], uint32_t kind)
{
    return kind >= 1 && kind <= 5 ? names[kind - 1] : "";
}

// The pattern must hold exactly one %lu. The longest one here, "record-value-" with a 20-digit id,
// takes 33 characters, well within the buffer.
const char* Format(Buffer& buffer, const char* pattern, unsigned long id)
{
    std::snprintf(buffer, sizeof buffer, pattern, id);
    return buffer;
}

// An empty base name stays empty, so no rule is written for it.
const char* FormatCond(Buffer& buffer, const char* base, HObject* condition)
{
    if (!*base || !condition)
        return "";
    // The base must not lie in the buffer being written, since snprintf may not read from its own
    // target. The callers meet this by taking the base from another operation. Base
    // "record-value-12" and condition id 3 give "record-value-12-3".
    std::snprintf(buffer, sizeof buffer, "%s-%lu", base, static_cast<unsigned long>(condition->GetID()));
    return buffer;
}

// A null object gets id 0, so its name is "record-value-0" or the like and not empty; a rule is
// still written for it.
unsigned long IDOf(HObject* object)
{
    return object ? object->GetID() : 0;
}

} // namespace

const char* HDBCSSClassName::GetValueClass(HDBField* field)
{
    static Buffer buffer;
    return Format(buffer, "record-value-%lu", IDOf(field));
}

const char* HDBCSSClassName::GetInfoValueClass(uint32_t kind)
{
    // These names are string literals, so unlike the formatted ones they stay valid across later
    // calls.
    static const char* const kNames[] = {"record-value-number", "record-value-create-time", "record-value-creator",
                                         "record-value-modify-time", "record-value-modifier"};
    return InfoName(kNames, kind);
}

// Calls GetValueClass and so overwrites that operation's buffer as well: a value class obtained
// earlier for another field must be used or copied before this call.
const char* HDBCSSClassName::GetValueCondClass(HDBField* field, HObject* condition)
{
    static Buffer buffer;
    return FormatCond(buffer, GetValueClass(field), condition);
}

// An unknown kind has an empty base name, which FormatCond passes on as an empty name.
const char* HDBCSSClassName::GetInfoValueCondClass(uint32_t kind, HObject* condition)
{
    static Buffer buffer;
    return FormatCond(buffer, GetInfoValueClass(kind), condition);
}

const char* HDBCSSClassName::GetFieldNameID(HDBField* field)
{
    static Buffer buffer;
    return Format(buffer, "fieldname-%lu", IDOf(field));
}

const char* HDBCSSClassName::GetInfoFieldNameID(uint32_t kind)
{
    static const char* const kNames[] = {"fieldname-number", "fieldname-create-time", "fieldname-creator",
                                         "fieldname-modify-time", "fieldname-modifier"};
    return InfoName(kNames, kind);
}

const char* HDBCSSClassName::GetCommentClass(HDBField* field)
{
    static Buffer buffer;
    return Format(buffer, "comment-%lu", IDOf(field));
}

const char* HDBCSSClassName::GetFooterClass(HDBField* field)
{
    static Buffer buffer;
    return Format(buffer, "footer-%lu", IDOf(field));
}

const char* HDBCSSClassName::GetInfoFooterClass(uint32_t kind)
{
    static const char* const kNames[] = {"footer-number", "footer-create-time", "footer-creator",
                                         "footer-modify-time", "footer-modifier"};
    return InfoName(kNames, kind);
}

const char* HDBCSSClassName::GetCondClass(HObject* rowCondition)
{
    static Buffer buffer;
    return Format(buffer, "record-cond-%lu", IDOf(rowCondition));
}

// Created on the first call and kept until the program ends, so references to it may be held.
HDBCSSClassName& GetCSSClassName()
{
    static HDBCSSClassName names;
    return names;
}
