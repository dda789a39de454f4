// The two folders the web server's CGI environment implies: the document
// root and the script's URL folder. Both are read once per process and kept,
// since the environment of a CGI run does not change; the uncached reader of
// the script folder serves callers that must see the variable as it is now.
#pragma once

#include "TXTools/strings/HBasicString.h"

// PATH_TRANSLATED less as many trailing bytes as PATH_INFO is long (it names
// the same path below the root), else DOCUMENT_ROOT; one trailing '/' or '\'
// removed. True when not empty.
bool GetDocumentRoot(HBasicString<>& out);
// SCRIPT_NAME up to and including its last '/'; empty when there is none.
// True when not empty.
bool GetScriptDirectory(HBasicString<>& out);
// As GetScriptDirectory, read from the environment at every call.
bool ReadScriptDirectory(HBasicString<>& out);
// The document root for the name DOCUMENT_ROOT (ASCII case ignored), else
// the variable of that name. True when not empty.
bool GetEnvOrDocumentRoot(const char* name, HBasicString<>& out);
