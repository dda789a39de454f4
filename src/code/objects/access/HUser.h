// HUser: the stored class "User", one user of the installation. What it
// stores is the administration's business; templates read its properties,
// and the mail account name, computed from the stored "Mail" address.
#pragma once

#include "objects/model/HTarget.h"

class HUser : public HTarget {
public:
    static constexpr const char* kClassName = "User";

    using HTarget::HTarget;

    // "MailAccount" (ASCII case ignored): the local part of "Mail" (the
    // text before its first '@'), "Mail" itself without '@', the empty
    // value without "Mail". Any other name is the stored property.
    const HValue* GetProperty(const char* name) override;
    const char* ClassName() const override { return kClassName; }
};
