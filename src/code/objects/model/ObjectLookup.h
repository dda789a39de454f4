// The walk over the object tree that every application does the same way:
// from the system object to a named child, to a member of a collection by id,
// or to a relation by name and type, creating what is missing on the way.
// Failures are uniform: a missing object or one of the wrong kind throws
// HServerException 501, an object that cannot be made 502, and a server or
// system object of the wrong class 101. A kind argument of 0 tests nothing.
#pragma once

#include <cstdint>

class HGeneralServer;
class HGeneralSystem;
class HObject;
class HPersist;
class HQVDataSystem;

// The registered server and system objects seen as their general classes
// (501 when none is registered, 101 when of another class). The class test
// runs once per registered object.
HGeneralServer* GetGeneralServer();
HGeneralSystem* GetGeneralSystem();
HQVDataSystem* GetQVDataSystem();

// A new object of the registered class on the owner's store's new-object
// list, without id; 502 when the owner is not stored or none is made.
HPersist* CreateObjectByClassName(const char* className, HObject* owner);
// A new object of the registered class in the named store of the system
// object; 502 when none is made.
HPersist* CreateObjectInStore(const char* className, const char* storeName);

// The named child, tested for the kind; a missing child with a class name is
// made in the object's store and set under the name (attached when the
// object is). 501 for a child of the wrong kind or a missing child without
// class name; 502 when it cannot be made, is a relation object, is not of
// the kind once made, or is refused under the name.
HObject* GetChildObject(HObject* object, const char* name, int kind, const char* className);
// The member of that id of a collection, tested for the kind; 501 when the
// collection is not one, the member is missing or of the wrong kind.
HObject* GetItemByID(HObject* collection, uint32_t id, int kind);
// The related object of the relation name of that type. A missing one of an
// owned type (2 to 4) is made of the class and added with the key; 501 when
// the object has no relations, the relation is missing and cannot be made
// here (no key, no class, or a type that links to an existing object), 502
// when the made object is refused.
HObject* GetRelationObject(HObject* object, const char* name, int32_t type, const char* key, const char* className);
// The first member in iteration order whose property (null: "Name") reads
// byte for byte as text, skipping the member of excludedID when that is not
// 0; null when none matches or the object is not a collection.
HObject* FindItemByProperty(HObject* collection, const char* text, const char* propertyName, uint32_t excludedID);
