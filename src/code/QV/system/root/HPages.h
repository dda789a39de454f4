// HPages: "System.Pages", which tells a template whether the installation
// has a page of a given name, so that optional pages can be linked only
// where they exist.
#pragma once

#include "objects/model/HObject.h"

class HPages : public HObject {
public:
    // 1 when a page template of that name exists (the default page does not
    // stand in for a missing one), else 0; also 0 for a name that is no safe
    // relative path.
    const HValue* GetProperty(const char* name) override;

private:
    HValue m_result;
};
