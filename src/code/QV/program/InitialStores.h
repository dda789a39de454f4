// The stores a new installation starts with: the main store (its settings
// marked for the first run, this program's data version, a new
// installation id, and the empty user and group lists) and the root object
// of each application store that the program opens but does not make by
// itself. The personal, log and job stores are made on first use.
#pragma once

// The batch job "InitialStores" that the installation runs once; a store
// that exists is left as it is, so running it again changes nothing.
void InstallInitialStoresJob();
