// The address book's late-bound parts, bound once at program start: its
// stored classes, who may read its stored files and objects, and the
// answers it gives the schedule's mail and the user administration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;

// Binds the read rules of the "Address" files and objects and of the user
// list files ("Quaden"), the schedule mail's company lookups and the
// reports' company hooks.
void InstallAddressHooks();

// A card (or a file entry of a card) is readable by its "Readable" and its
// book's read right; a book by that right; the rest is the administrator's.
bool MayReadAddressObject(HObject* object, uint32_t storeId);
// path: "Address", the file entry id in decimal: the rule of the card
// whose "Files" holds the entry.
bool MayReadAddressFile(const std::vector<std::string>& path);
// path: "Quaden", the file entry id in decimal: the user list is shown to
// every user, so a file of a user's list entry is readable by anybody
// logged in; other files of the area are the administrator's.
bool MayReadUserListFile(const std::vector<std::string>& path);
