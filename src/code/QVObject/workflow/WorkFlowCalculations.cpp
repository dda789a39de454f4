// Calculation items (see WorkFlowCalculations.h).
#include "QVObject/workflow/WorkFlowCalculations.h"

#include <cmath>
#include <initializer_list>

#include "QVObject/common/IdVectors.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "QVObject/workflow/WorkFlowNumbers.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

namespace {

// Results from here on are not kept: they would lose their last digits.
constexpr double kLargestMagnitude = 1e15;
// "SearchType" of a route search without fare.
constexpr int32_t kRouteOnly = 1;

// Every "CalcType" other than "Operation" makes ComputeCalculation take the sum branch.
bool IsOperation(HObject* formItem)
{
    return StrICmp(formItem->GetProperty("CalcType")->GetString(), "Operation") == 0;
}

// The request item made from the form item `id`, among those placed before
// the calculation; null when there is none (id 0 names no item).
HObject* FindOperand(HCollection* items, HObject* calculation, uint32_t id)
{
    if (id == 0)
        return nullptr;
    // The walk follows list order and gives up at the calculation itself, so an item placed later
    // is not found even when the formula names it. This rules out a calculation reading itself or
    // a later one, and a single pass in list order is enough. A null entry ends the search too.
    for (HIterator* each = items->GetIterator(); each->HasNext();) {
        HObject* item = each->GetNext();
        if (!item || item == calculation)
            return nullptr;
        // "IID" is the id of the form item, which formulas refer to; the request item's own id is
        // a different number. The first match wins.
        if (item->GetProperty("IID")->GetDWord() == id)
            return item;
    }
    return nullptr;
}

// A route search gives its "FareValue" as the number, except that a search without fare counts as
// 0; every other item gives its "Value".
double OperandValue(HObject* item)
{
    if (GetItemType(item->GetProperty("Type")->GetString()) != kItemRouteSearch)
        return item->GetProperty("Value")->GetDouble();
    if (item->GetProperty("SearchType")->GetInt() == kRouteOnly)
        return 0;
    return item->GetProperty("FareValue")->GetDouble();
}

double Sum(HCollection* items, HObject* calculation, HObject* formItem)
{
    double total = 0.0;
    // A listed item that is not placed before the calculation adds nothing. With items 5 (10) and
    // 7 (2.5) listed the sum is 12.5, but only 10 when item 7 stands after the calculation.
    for (uint32_t id : GetVectorIds(formItem->GetObject("SumTerms")))
        if (HObject* operand = FindOperand(items, calculation, id))
            total += OperandValue(operand);
    return total;
}

// The constant is used only when the reference is empty. A reference to an item that is not found
// counts as 0 and does not fall back to the constant.
double Operand(HCollection* items, HObject* calculation, HObject* formItem, const char* operand, const char* number)
{
    const HValue* reference = formItem->GetProperty(operand);
    if (reference->IsEmpty())
        return formItem->GetProperty(number)->GetDouble();
    HObject* item = FindOperand(items, calculation, reference->GetDWord());
    return item ? OperandValue(item) : 0;
}

// The operation's result; false for a division by zero.
bool Operate(HCollection* items, HObject* calculation, HObject* formItem, double& result)
{
    const double a = Operand(items, calculation, formItem, "Operand1", "Number1");
    const double b = Operand(items, calculation, formItem, "Operand2", "Number2");
    const char* op = formItem->GetProperty("Operator")->GetString();
    // An operator that is none of the three names is taken as a division. The zero test comes
    // after them, so 5 "Multi" 0 gives 0 while 5 divided by 0 fails.
    if (StrICmp(op, "Plus") == 0)
        result = a + b;
    else if (StrICmp(op, "Minus") == 0)
        result = a - b;
    else if (StrICmp(op, "Multi") == 0)
        result = a * b;
    else if (b == 0)
        return false;
    else
        result = a / b;
    return true;
}

} // namespace

void ComputeCalculation(HObject* requestItems, HObject* requestItem, HObject* formItem)
{
    auto* items = InterfaceOf<HCollection>(requestItems);
    if (!items)
        return;
    double result = 0;
    if (!IsOperation(formItem))
        result = Sum(items, requestItem, formItem);
    else if (!Operate(items, requestItem, formItem, result))
        result = NAN;  // a division by zero keeps no value, as a NaN sum does not
    HValue value;
    // A NaN compares false here, so it is treated like a result that is too large. The value then
    // stays empty and is still stored below, which clears a result left from an earlier
    // computation.
    if (std::fabs(result) < kLargestMagnitude)
        StoreCalcResult(value, result, formItem->GetProperty("Decimal")->GetInt(), true);
    requestItem->SetProperty("Value", value);
}

void ComputeCalculationItems(HObject* formItems, HObject* requestItems, const std::vector<uint32_t>& ids)
{
    auto* forms = InterfaceOf<HCollection>(formItems);
    auto* items = InterfaceOf<HCollection>(requestItems);
    if (!forms || !items)
        return;
    // The order of the ids matters, since each result is stored before the next item is computed.
    // With A = 2, B = A + 3 and C = B * 2, the order B, C gives 5 and 10; C first would read B's
    // old value.
    for (uint32_t id : ids) {
        HObject* item = items->GetByID(id);
        HObject* formItem = item ? forms->GetByID(item->GetProperty("IID")->GetDWord()) : nullptr;
        if (formItem)
            ComputeCalculation(requestItems, item, formItem);
    }
}

void ComputeCalculations(HObject* formItems, HObject* requestItems)
{
    auto* items = InterfaceOf<HCollection>(requestItems);
    if (!items)
        return;
    std::vector<uint32_t> ids;
    // The ids are gathered in list order, which is the order ComputeCalculationItems needs.
    for (HIterator* each = items->GetIterator(); each->HasNext();) {
        HObject* item = each->GetNext();
        if (item && RequireItemType(item->GetProperty("Type")->GetString()) == kItemCalculation)
            ids.push_back(item->GetID());
    }
    if (!ids.empty())
        ComputeCalculationItems(formItems, requestItems, ids);
}
