// The process-wide text in which the server shell collects the response
// before it is written out; emptied before an error page or a fault is
// written, so that no half-made page precedes it.
#pragma once

#include "TXTools/strings/HBasicString.h"

HBasicString<0, char>& GetResponseBuffer();
void ClearResponseBuffer();
