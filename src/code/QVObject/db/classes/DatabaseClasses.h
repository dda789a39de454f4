// Every stored class of the database application, registered by class name
// so that stores can re-create them.
#pragma once

// Registers every class; calling it again changes nothing.
void RegisterDatabaseClasses();
