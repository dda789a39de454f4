// HDBCalcSettings: what the settings of a Calc field and of a TimeCalc or
// CurTimeCalc field share: the inner object of the database whose store
// holds them, found once, and the script property "IsValid" answered from
// the settings' own rule.
#pragma once

#include "objects/model/HTarget.h"

class HDBCalcSettings : public HTarget {
public:
    using HTarget::HTarget;

    // "IsValid" (ASCII case ignored): the shared true value or the empty
    // value; other names the stored properties.
    const HValue* GetProperty(const char* name) override;
    virtual bool IsValid() = 0;
    // The inner object of the database whose store holds these settings.
    HObject* GetInner();

private:
    HObject* m_inner = nullptr;
};
