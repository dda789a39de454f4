// Helpers of the search condition tests: a value getter that answers the
// value the test gives it, and the outcome of a condition a creator builds.
#pragma once

#include <memory>
#include <string>

#include "QVObject/db/search/DBSearchCondition.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "TXTools/values/HValue.h"

// Answers the value the test gives it, for any record.
class FixedGetter : public HDBValueGetter {
public:
    const HValue& GetValue(HObject*) override { return value; }
    const HValue& GetPlainText(HObject*) override { return HValue::GetNullValue(); }
    HValue value;
};

// "-" when no condition is built, else "1" or "0"; takes the condition over.
inline std::string Matched(HDBSearchCondition* made, HObject* record = nullptr)
{
    std::unique_ptr<HDBSearchCondition> condition(made);
    return condition ? std::to_string(condition->Match(record)) : "-";
}
