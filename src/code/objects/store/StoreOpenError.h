// How a store that failed to open is reported to the request: a store that
// another process holds is "busy" (server error 102), the caller may try
// again later; anything else is server error 401.
#pragma once

class HDatabaseException;

// 102 when the error object's cause is a sharing or lock violation (11, 12),
// 401 otherwise.
int GetStoreOpenError(const HDatabaseException& error);
