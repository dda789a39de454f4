// The session half of an OAuth sign-in of a mail account: the ids a session
// has asked for (its "OAuth" map), the provider's sign-in address the browser
// is sent to, and the check of the state the provider sends back. A state
// names its session id, and that id must be one this session asked for; it
// is forgotten on the way, so a state serves once.
#pragma once

#include <string>

// A new OAuth session id, kept in the session's "OAuth" map;
// HServerException 101 without a session.
std::string CreateOAuthSession();
// The configured base URL, the script file name and "/oauth";
// HServerException 101 in cloud mode or without a configured base URL (the
// request's own Host header never names where a provider sends the browser).
std::string GetOAuthRedirectURI();
// The provider's sign-in address for that OAuth session id, with a state
// signed by "oauth.json"'s redirector key; HServerException 10204 for a
// login hint that is not UTF-8, 101 for an unknown provider, a malformed
// "oauth.json", cloud mode or no base URL, 10302 without "oauth.json".
std::string CreateOAuthAuthorizationURL(const char* provider, const char* sessionId, const char* loginHint);
// The OAuth session id of a state this session asked for, signed here and
// not older than the state's age limit; the id leaves the session's map.
// HServerException 10201 for any other state.
std::string GetOAuthSessionId(const char* state);
