// HGeneralServer: the general layer of the program shell's server object as
// the object model sees it. The shell's server class derives from it; code
// below the shell reaches it through GetGeneralServer (ObjectLookup.h).
// Operations are added here as the layers below the shell come to need them.
#pragma once

#include "objects/HServerServices.h"

class HGeneralServer : public virtual HServerServices {};
