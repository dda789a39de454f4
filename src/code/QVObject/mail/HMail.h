// HMail: one received mail of a user, stored as class "Mail". Its properties
// are the header texts written when the mail was received; the raw message
// stays in its own file below the file folder, and the MIME reading is that
// of HMailCore. The stored data is exactly that of HTarget.
#pragma once

#include "QVObject/mailformat/HMailCore.h"
#include "objects/HTarget.h"

class HMail : public HTarget, public HMailCore {
public:
    static constexpr const char* kClassName = "Mail";

    explicit HMail(HDatabase* store) : HTarget(store) {}

    const char* ClassName() const override { return kClassName; }

    // Records the charset of core's last decoding as "CharSet" (when one is
    // known) and, when that decoding failed, "ConvertFailure" 1.
    void SetCharSetFromCore(const HMailCore& core);
};
