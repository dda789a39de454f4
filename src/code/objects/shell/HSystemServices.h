// The process's system object as the object model sees it: the root of the
// page scripts' object tree. The system class lives in the program shell
// above this layer; it derives from this interface and registers itself, so
// that code below the shell can reach it without including the shell's
// headers.
#pragma once

#include "objects/model/HObject.h"

class HSystemServices : public HObject {};

// The process's one system object; HServerException 501 when none exists.
HSystemServices* GetSystem();
// Called by the system object when it is made (and with null when it goes).
void SetSystem(HSystemServices* system);
