// HSentMail: one sent mail, stored as class "SentMail": a plain stored
// object with the size in kilobytes and the parts of its "From" computed
// for the pages.
#pragma once

#include "objects/model/HTarget.h"

class HSentMail : public HTarget {
public:
    static constexpr const char* kClassName = "SentMail";
    using HTarget::HTarget;

    // "SizeKB", "FromName" and "FromMail" as for a received mail; other
    // names the stored property (or the empty value).
    const HValue* GetProperty(const char* name) override;
    const char* ClassName() const override { return kClassName; }

private:
    HValue m_answer;
};
