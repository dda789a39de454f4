// The computed answers of a to-do (see HToDoItem.h).
#include "QVObject/todo/HToDoItem.h"

#include <cstring>

#include "QVObject/todo/ToDoSearchFilter.h"
#include "TXTools/values/HDateTime.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Answers a to-do's computed properties before falling back to the stored ones. Late compares the
// limit with the request's date, and GetProperty turns that answer or the stored "Finish" into
// opening or closing markup through SharedMarkup, which gives the null value when the mark is off.
const HValue* SharedMarkup(bool on, const char* text)
{
    return on ? GetSharedStringValue(text, static_cast<int>(std::strlen(text))) : &HValue::GetNullValue();
}

} // namespace

const HValue* HToDoItem::Late()
{
    const HDate* limit = ValidDateProperty(this, "LimitDate");
    if (!limit)
        return &HValue::GetNullValue();
    HDateTime now = HDateTime::None();
    if (!now.SetTimeT(GetGeneralSystem()->GetRequestTime()))
        return &HValue::GetNullValue();
    // Only a later day counts: with a limit of 10 March, 10 March gives false and 11 March true.
    return now.date.Compare(*limit) > 0 ? &GetTrueValue() : &GetFalseValue();
}

const HValue* HToDoItem::GetProperty(const char* name)
{
    if (IsPropertyName(name, "Late"))
        return Late();
    const bool strike = IsPropertyName(name, "SSet") || IsPropertyName(name, "SEnd");
    if (strike) {
        const bool finished = HTarget::GetProperty("Finish")->GetInt() != 0;
        return SharedMarkup(finished, IsPropertyName(name, "SSet") ? "<s>" : "</s>");
    }
    if (IsPropertyName(name, "BSet") || IsPropertyName(name, "BEnd")) {
        // Comparing addresses works because Late returns the shared true value itself; the null
        // value of a to-do without a limit counts as not late.
        const bool late = Late() == &GetTrueValue();
        return SharedMarkup(late, IsPropertyName(name, "BSet") ? "<b>" : "</b>");
    }
    return HTarget::GetProperty(name);
}
