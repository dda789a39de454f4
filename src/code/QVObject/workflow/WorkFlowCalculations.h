// The values of a request's "Calculation" items. The formula is the form
// item's (the sum of listed items, or one operation on two operands, each
// an item or a constant); it reads only items placed before the
// calculation in the request, and its value goes to the request item, cut
// to the form item's "Decimal" places.
#pragma once

#include <cstdint>
#include <vector>

class HObject;

// Every "Calculation" item of the request items, in list order.
// HServerException 10201, before anything is computed, for a request item
// whose type names no type.
void ComputeCalculations(HObject* formItems, HObject* requestItems);
// The request items of these ids in order, each computed by the form item
// its "IID" names; an id or form item not found is skipped. Nothing when
// either list is not a collection.
void ComputeCalculationItems(HObject* formItems, HObject* requestItems, const std::vector<uint32_t>& ids);
// The request item's "Value" by the form item's formula; the empty value
// for a division by zero or a result of magnitude 10^15 or more.
void ComputeCalculation(HObject* requestItems, HObject* requestItem, HObject* formItem);
