// The stored classes of the address book, registered by their class names
// so that a store re-creates its cards, lists and indexes.
#pragma once

// Registers every address class; calling it again changes nothing.
void RegisterAddressClasses();
