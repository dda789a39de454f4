// HProjectTheme: a theme of a project (class "ProjectTheme"), a group of
// themes and tasks below the project or another theme.
#pragma once

#include "QVObject/project/HProjectObject.h"

class HProjectTheme : public HProjectObject {
public:
    static constexpr const char* kClassName = "ProjectTheme";

    explicit HProjectTheme(HDatabase* store) : HProjectObject(store) {}

    // "Path" and "LinkPath" (HTML; HServerException 501 without a usable
    // "IMG_PATH"); other names as the base.
    const HValue* GetProperty(const char* name) override;
    const char* ClassName() const override { return kClassName; }
};
