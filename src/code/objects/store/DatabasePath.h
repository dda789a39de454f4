// Paths of store files: the user folder, the data folder's name, then the
// store's name. Store names may come from a request or a stored setting, so
// a name that would lead out of the data folder ("..", an absolute name)
// gives no path at all.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

// The configured name of the data folder below the user folder ("data"
// until the server sets the configured one).
void SetDataFolderName(const char* name);
const char* GetDataFolderName();

// out = user folder, data folder name, "/", name, then "/" and the id in
// decimal when the id is not 0, then "." and the extension ("odbx" when none
// is given). "\" in the name separates like "/". False, out empty, for an
// empty name and for a name or extension that would leave the data folder.
bool MakeDatabasePath(HBasicString<>& out, const char* name, uint32_t id, const char* extension);
