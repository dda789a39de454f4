// HProjectValues: a value vector (class "ProjectValues") that keeps its
// elements in descending order as they are added; equal values stay in the
// order in which they came.
#pragma once

#include "objects/model/HValues.h"

class HProjectValues : public HValues {
public:
    static constexpr const char* kClassName = "ProjectValues";

    explicit HProjectValues(HDatabase* store) : HValues(store) {}

    const char* ClassName() const override { return kClassName; }
    // Inserts before the first element that compares lower, else appends.
    int Add(const HValue& value) override;
};
