// The URL of an icon image that may lie in the web server's document tree:
// an absolute URL as given, else the icon below the image path when the file
// exists there, else the fallback icon below the image path.
#pragma once

#include "TXTools/strings/HBasicString.h"

// root: the document root (null when unknown); imagePath: the URL path of
// the image folder, also its place below the root, as a request may give
// it. Only a file of that folder is looked up, by its name: the icon is a
// file name, or "/" with the image path and a file name; an image path
// that is no plain URL path of the site (a ".." component, "//host", a
// quote, a scheme, a query) gives the empty URL.
void ResolveIconURL(HBasicString<>& out, const char* root, const char* imagePath, const char* icon,
                    const char* fallback);
