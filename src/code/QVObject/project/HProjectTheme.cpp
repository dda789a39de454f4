// The theme object (see HProjectTheme.h).
#include "QVObject/project/HProjectTheme.h"

#include <string>

#include "QVObject/project/ProjectLinkTexts.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/model/SharedValues.h"

// Answers a theme's two path names with HTML built on each call and leaves other names to the
// base.
const HValue* HProjectTheme::GetProperty(const char* name)
{
    const bool path = name && IsPropertyName(name, "Path");
    if (path || (name && IsPropertyName(name, "LinkPath"))) {
        // One of the two names matched, so the flag is false for "Path" and true for "LinkPath".
        const std::string html = ThemePathHtml(this, !path);
        return GetSharedStringValue(html.c_str(), static_cast<int>(html.size()));
    }
    return HProjectObject::GetProperty(name);
}
