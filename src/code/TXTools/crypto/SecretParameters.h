// Query strings with their secrets masked, for records that keep the request
// URL. A parameter counts as secret by its name alone (decoded, ASCII case
// ignored), so a new password or token field is caught without a list of
// every form that carries one.
#pragma once

#include "TXTools/strings/HBasicString.h"

// True when the parameter name holds "pass", "pwd", "token", "secret", "key"
// or "sessid" in any letter case.
bool IsSecretParameterName(const HBasicString<>& name);

// out = query (the text after "?", parameters joined by "&") with the
// non-empty value of every secret parameter replaced by "***"; names, order
// and every other byte are kept. A null query gives the empty text.
void MaskSecretParameters(const char* query, HBasicString<>& out);
