// HWorkFlowWork: a stored workflow request (class "WorkFlowWork") with its
// route steps, members and item values. Besides its stored properties it
// answers who may read it ("Readable") and what the acting user has to do
// on it ("CurrentType"), so that pages and lists ask one place.
#pragma once

#include <cstdint>

#include "objects/model/HTarget.h"

class HWorkFlowWork : public HTarget {
public:
    static constexpr const char* kClassName = "WorkFlowWork";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }
    // "Readable" (the shared true or empty value for the logged-in user) and
    // "CurrentType" (an integer, -1 for none) are computed, any letter case;
    // other names read the stored property.
    const HValue* GetProperty(const char* name) override;
};

// The user's value in the request's "CurrentTypes" record; -1 when the
// record or the value is missing or empty.
int32_t GetCurrentType(HObject* work, uint32_t userID);

// The logged-in user may read the request: its applicant, a member of a
// step, a replaced handler, its manager (IsRequestManager: the
// administrator or a named manager of its form), or a user it waits for.
// False for a guest.
bool IsRequestReadable(HObject* work);
