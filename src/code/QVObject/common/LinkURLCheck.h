// LinkURLCheck: which URLs a stored link (a card's home page, a link entry)
// may hold. A page shows them as links, so a scheme that runs code in the
// browser ("javascript:", "data:") must never pass.
#pragma once

// A text without ':' (a relative link) passes. Otherwise the scheme, the
// text up to the first ':' after leading blanks and control characters,
// must be http, https or mailto (ASCII case ignored), or, with
// allowExtra, the "Name" of an entry of the system's "Config"
// "ExtraWhiteList" that is itself a well-formed scheme. A null text fails.
// An extra entry naming a scheme that runs script never counts.
bool IsAllowedLinkURL(const char* url, bool allowExtra);

// "javascript", "vbscript" and "data" (ASCII case ignored): schemes whose
// links run script or carry a page of their own, so no list may admit them.
bool IsScriptLinkScheme(const char* scheme);
