// The stored access settings of the database application and where they
// hang: HDBAccess (records and settings objects: 1 read, 2 write, 4 create,
// 8 delete), HDBAllAccess (the holder of the settings of a database's
// built-in entries), HDBCreateAccess (1 create a folder, 2 create a
// database) and HDBAdvancedAccess (the advanced record operations). Their
// "Deny..." properties answer the shared true value or the empty value for
// the logged-in user.
#pragma once

#include <cstdint>

#include "QVObject/db/access/HDBBaseAccess.h"
#include "objects/model/HTarget.h"

class HDBAccess : public HDBBaseAccess {
public:
    static constexpr const char* kClassName = "DBAccess";
    using HDBBaseAccess::HDBBaseAccess;

    const char* ClassName() const override { return kClassName; }
    // "Deny", "DenyRead", "DenyWrite", "DenyCreate", "DenyDelete",
    // "DenyFull", "LoginDeny", "DenyCreatorRead", "DenyCreatorWrite",
    // "DenyCreatorDelete", "IsCreatorValid", then the base's names.
    const HValue* GetProperty(const char* name) override;

    // Valid, with a "Creator" grant.
    bool IsCreatorValid();
    // Everybody gets mask (0: nobody anything): every entry and the grants
    // "User", "Guest" and "Creator" go.
    void SetAllBits(uint32_t mask);
};

class HDBAllAccess : public HTarget {
public:
    static constexpr const char* kClassName = "DBAllAccess";
    using HTarget::HTarget;

    const char* ClassName() const override { return kClassName; }
    // The settings of the built-in form layout, query and view, made when
    // missing.
    HDBAccess* GetOrCreateFieldLayoutAccess();
    HDBAccess* GetOrCreateQueryAccess();
    HDBAccess* GetOrCreateViewAccess();
};

class HDBCreateAccess : public HDBBaseAccess {
public:
    static constexpr const char* kClassName = "DBCreateAccess";
    enum : uint32_t { kCreateFolder = 1, kCreateDatabase = 2 };
    using HDBBaseAccess::HDBBaseAccess;

    const char* ClassName() const override { return kClassName; }
    // "DenyCreateFolder", "DenyCreateLibrary", then the base's names.
    const HValue* GetProperty(const char* name) override;
};

class HDBAdvancedAccess : public HDBBaseAccess {
public:
    static constexpr const char* kClassName = "DBAdvancedAccess";
    enum : uint32_t {
        kCSVExport = 1,
        kReplace = 2,
        kDeleteAll = 4,
        kReLookup = 8,
        kXMLExport = 16,
        kRecordCopy = 32,
        kDownloadAttach = 64,
        kAllOperations = 127,
    };
    using HDBBaseAccess::HDBBaseAccess;

    const char* ClassName() const override { return kClassName; }
    // "DenyCSVExport", "DenyReplace", "DenyDeleteAll", "DenyReLookup",
    // "DenyXMLExport", "DenyRecordCopy", "DenyDownloadAttach", then the
    // base's names.
    const HValue* GetProperty(const char* name) override;

    // Everybody may do all seven operations.
    void SetDefaults();
};

// --- Lookups. The GetOrCreate forms make a missing child in the parent's
// store (HServerException 501 for a child of another kind, 502 when it
// cannot be made); the Find forms answer null for a missing child or one of
// another class and never make one.
HDBAccess* GetOrCreateAccess(HObject* object);
HDBAccess* GetOrCreateAccessChild(HObject* object, const char* name);
HDBAccess* FindAccess(HObject* object);
HDBAccess* FindDBAccessChild(HObject* object, const char* name);

HDBAllAccess* GetOrCreateAllAccess(HObject* inner);
HDBAllAccess* GetOrCreateAllAccessByDID(uint32_t did);
HDBAllAccess* FindAllAccess(HObject* inner);
HDBAllAccess* FindAllAccessByDID(uint32_t did);
// The named child, neither made nor tested for its class.
HObject* GetFieldLayoutOf(HObject* object);
HObject* GetQueryOf(HObject* object);
HObject* GetViewOf(HObject* object);

HDBCreateAccess* GetOrCreateCreateAccess(HObject* object);
HDBCreateAccess* FindCreateAccess(HObject* object);
// The same on the object "System" below "DB", made when missing.
HDBCreateAccess* GetOrCreateSystemCreateAccess();
HDBCreateAccess* FindSystemCreateAccess();

// The database's "AdvancedAccess": made with everybody allowed everything
// when missing; an older "DBAccess" setting is converted once (its grants
// become the five first operations); HServerException 502 for a child of
// any other class.
HDBAdvancedAccess* GetAdvancedAccess(HObject* inner);
HDBAdvancedAccess* GetAdvancedAccessByDID(uint32_t did);
HDBAdvancedAccess* FindAdvancedAccess(HObject* inner);
HDBAdvancedAccess* FindAdvancedAccessByDID(uint32_t did);

// Whether the logged-in user may use the database's built-in form layout,
// query or view: always its administrators; others unless the setting of
// the entry exists and does not grant all four rights.
bool IsAllFieldLayoutAllowed(HObject* inner);
bool IsAllQueryAllowed(HObject* inner);
bool IsAllViewAllowed(HObject* inner);
bool IsAllFieldLayoutAllowedByDID(uint32_t did);
bool IsAllQueryAllowedByDID(uint32_t did);
bool IsAllViewAllowedByDID(uint32_t did);
