// The index key order (see DBIndexKeys.h).
#include "QVObject/db/index/DBIndexKeys.h"

#include <climits>

#include "objects/btree/TextKeyOrder.h"

namespace {

bool IsText(const HValue& value)
{
    return value.GetTag() == HValue::kString;
}

const char* TextOf(const HValue& value)
{
    return IsText(value) ? value.GetText() : "";
}

} // namespace

int32_t ReverseIndexOrder(int32_t order)
{
    return order == INT32_MIN ? INT32_MIN : -order;
}

int32_t CompareIndexTexts(const char* a, const char* b, int kind)
{
    return CompareText(kind, a ? a : "", b ? b : "");
}

int32_t CompareIndexKeys(const HValue& a, const HValue& b, int kind)
{
    if ((IsText(a) || a.IsEmpty()) && (IsText(b) || b.IsEmpty()) && (IsText(a) || IsText(b)))
        return ReverseIndexOrder(CompareIndexTexts(TextOf(a), TextOf(b), kind));
    // Texts order before the empty value, which orders before every other
    // kind; so texts come before those kinds too, or one index holding
    // texts, numbers and empty values would have no consistent order.
    if (IsText(a) != IsText(b))
        return IsText(a) ? -1 : 1;
    const HValue& left = a.IsEmpty() ? HValue::GetNullValue() : a;
    const HValue& right = b.IsEmpty() ? HValue::GetNullValue() : b;
    const int order = left.Compare(right);
    return (order > 0) - (order < 0);
}
