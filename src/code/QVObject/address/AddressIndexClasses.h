// The stored classes of the address index, registered at start-up before
// any store loads an object.
#pragma once

// Registers "AddressStringRelation" and "AddressNode"; calling it again
// changes nothing.
void RegisterAddressIndexClasses();
