// The URL of an icon image that may lie in the web server's document tree:
// an absolute URL as given, else the icon below the image path when the file
// exists there, else the fallback icon below the image path.
#pragma once

#include "TXTools/strings/HBasicString.h"

// root: the document root (null when unknown); imagePath: the URL path of
// the image folder, also its place below the root. Icons and image paths
// holding a ".." component are never looked up.
void ResolveIconURL(HBasicString<>& out, const char* root, const char* imagePath, const char* icon,
                    const char* fallback);
