// The request context that begins every log line: request time, process id,
// level text, tenant domain, HTTP method and page. Process-wide; the server
// replaces it once per request.
#pragma once

#include "TXTools/strings/HBasicString.h"

#include <ctime>

// Replaces the context; a request time of 0 means none. The page-found flag
// is cleared: the page is named only once the server has resolved it.
void SetLogContext(time_t requestTime, const char* domain, const char* method, const char* page);

// The method and page texts of the current context; empty when unknown.
const HBasicString<>& GetLogContextMethod();
const HBasicString<>& GetLogContextPage();

// Set by the server once the requested page name has been resolved to a page
// template.
void SetLogPageFound(bool found);

// out becomes the line prefix: "[yyyy/mm/dd hh:mm:ss] pid level" (only when a
// request time is set), then "domain=... ", "method=... " and "page=... " for
// the parts that are known.
void FormatLogPrefix(HBasicString<>& out, const char* levelText);
