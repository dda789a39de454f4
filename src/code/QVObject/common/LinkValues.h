// Filling a stored link (a personal bookmark, a project link) from a form:
// a separator line keeps only its type, any other link its name, address
// and memo. Every value is checked before the first is written, so a
// refused form leaves the link as it was.
#pragma once

class HObject;
class HProperties;

// "LinkType" "Separator" (ASCII case ignored): only "Type" = "Separator".
// Otherwise "Name" and "URL" (trimmed of white space at both ends) must be
// well-formed UTF-8 (HServerException 10204) and the URL an allowed link
// (IsAllowedLinkURL, the fixed schemes only; HQVException 14005); then "Name",
// "URL" and "Memo" are set from the arguments of those names.
void SetLinkValues(HObject* link, const HProperties& args);
