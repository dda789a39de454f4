// The addresses of companion programs that the administrator configures
// (the mobile client's, the mail-sharing product's): only the program's own
// address is kept, so a query typed along with it is cut off, and what is
// left must be an http(s) address of that program.
#pragma once

#include <initializer_list>
#include <string>

// The text up to the first "?" or "&" (null: empty).
std::string CutAtQuery(const char* url);
// An empty address, or one that begins with "http" and ends in one of the
// program names (both case-sensitive).
bool IsProgramURL(const std::string& url, std::initializer_list<const char*> programs);
