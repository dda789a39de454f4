// The class registry: a process-wide table from stored class name to
// factory, filled before main runs and read-only afterwards. A store turns a
// record back into an object by asking it for a new, empty object of the
// record's class name; names match exactly (case-sensitive).
#pragma once

#include <cstddef>
#include <new>

class HDatabase;
class HPersist;

class HObjectRegisterBase {
public:
    // A new object of the class for the store; null when memory runs out.
    virtual HPersist* Create(HDatabase* store) const = 0;
    // The name written into the records of the class's objects.
    virtual const char* ClassName() const = 0;

protected:
    ~HObjectRegisterBase() = default;
};

// Stores the factory under its class name (a later one of the same name
// replaces it).
void RegisterClass(const HObjectRegisterBase* factory);

// The factory of a stored class T, registered when constructed. T is built
// with its store as the only argument and names itself by T::kClassName,
// which is also what its ClassName answers.
template <class T>
class HObjectRegister : public HObjectRegisterBase {
public:
    HObjectRegister() { RegisterClass(this); }
    HPersist* Create(HDatabase* store) const override { return new (std::nothrow) T(store); }
    const char* ClassName() const override { return T::kClassName; }
};

// While an observer is set, every registration also hands it the class
// name: an application that registers its classes in one place learns
// their names this way. Null ends the observation.
void SetClassRegistrationObserver(void (*observer)(const char* className));

// A new object of the named class, on no list of the store yet; null for an
// unknown name, or HToolsException 6 while strict lookup is on.
HPersist* CreateRegisteredObject(const char* className, HDatabase* store);
// Strict lookup makes an unknown class name an error instead of a skipped
// record (the database check turns it on while it loads every object).
bool IsStrictClassLookup();
void SetStrictClassLookup(bool strict);
// The byte length of the longest registered class name; 0 when none is.
size_t GetLongestClassNameLength();
