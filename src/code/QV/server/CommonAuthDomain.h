// The domain text of the shared login cookie's settings: what the
// administrator types (a bare host name, "domain=" and a host name, or a
// list of cookie attributes) and the attributes a cookie gets from it.
// Attribute names count letter case here, as the settings always did.
#pragma once

#include <string>

// The text as the form gives it becomes the stored one: trimmed of ASCII
// white space, and "domain=" put in front of a bare host name (a text with
// no "domain" attribute whose first attribute, after leading ';', holds no
// name=value pair).
std::string NormalizeCommonAuthDomain(const std::string& text);
// The stored text as a cookie's attributes, trimmed: a leading "domain="
// (any case) taken off; else the value of "domain" first, then the other
// attributes in their order, "; " between them; a text without "domain"
// as it is.
std::string ResolveCommonAuthDomain(const std::string& stored);
