// AdminAccess: the administrator check of the administration's own
// operations.
#pragma once

// HServerException 10102 for a guest, 10104 for anybody but the
// administrator. It asks the session only and never reads the user's
// object: an import row that fails reloads the main store, which holds
// that object, and the rows after it are still checked.
void RequireAdministratorSession();
