// Every stored class of the database application, registered by class name
// so that stores can re-create them, and the conversion chain that imports
// run, which lies above the catalogue.
#pragma once

// Registers every class; calling it again changes nothing.
void RegisterDatabaseClasses();
