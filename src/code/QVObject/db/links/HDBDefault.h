// Defaults of a database: which view, form view, query, totaling, sort and
// first tab a user sees on entering it. "Default" (stored class
// "DBDefault") of the inner object holds the database's own defaults; its
// child "User" those of every logged-in user, "Guest" those of requests
// without login, and "Map" (a "DWordMap") those of single users and groups
// by id. Per-user and per-group entries older than the last connection of
// the user directory count no more (IsUserValid) and go with the next
// change. Changes need the database's design right (DBDesignRight.h).
#pragma once

#include <cstdint>

#include "objects/model/HTarget.h"

class HMap;
class HProperties;

class HDBDefault : public HTarget {
public:
    static constexpr const char* kClassName = "DBDefault";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }
    // "IsUserValid" (ASCII case ignored) as a boolean; other names the
    // stored property.
    const HValue* GetProperty(const char* name) override;
    // A name of digits: the "Map" entry of that id (null when none); other
    // names as HTarget.
    HObject* GetObject(const char* name) override;
    using HTarget::GetObject;

    // False when the root's "ConnectTime" is later than "MTime".
    bool IsUserValid();
    // "Map", made when missing.
    HMap* GetMap();
    // HServerException 101 when the entry cannot be inserted.
    HObject* GetOrCreateMapEntry(uint32_t id);
    void RemoveMapEntry(uint32_t id);
    // "User", "Guest" (ASCII case ignored) or a user or group id; another
    // name is HServerException 101 for AddTarget, nothing for RemoveTarget.
    // Both drop a "Map" that is no longer valid first.
    void AddTarget(const char* name);
    void RemoveTarget(const char* name);
    // The defaults edit page's "FirstTab", "SID", "Rev", "VID", "FVID",
    // "QID" and "TID" into the target (see AddTarget; empty or unknown: the
    // database's own). "FirstTab" is "Totaling" or "View".
    void SetFromParameters(const char* target, const HProperties& parameters);
    // Drops every per-user, per-group, logged-in and guest default.
    void Clear();

    // The property of the target's child when the target names one, else
    // this object's own.
    void SetVID(const char* target, int32_t id);
    void SetFVID(const char* target, int32_t id);
    void SetQID(const char* target, int32_t id);
    void SetRev(const char* target, int32_t rev);
    void SetSID(const char* target, const HValue& sort);
    void SetTID(const char* target, const HValue& id);
    void SetFirstTab(const char* target, const char* tab);
    int32_t GetVID(const char* target);
    int32_t GetFVID(const char* target);
    int32_t GetQID(const char* target);
    int32_t GetRev(const char* target);
    const HValue* GetSID(const char* target);

private:
    HObject* TargetObject(const char* target);
    void SetOn(const char* target, const char* name, const HValue& value);
    void DropStaleMap();
};

// "Default" of the inner object, made when missing; a store that still
// keeps "SID", "Rev", "VID", "FVID" and "QID" on the inner object has them
// moved into the new object.
HDBDefault* GetDBDefault(HObject* inner);
HDBDefault* GetDBDefaultByDID(uint32_t did);
// "Default" or null; never made.
HDBDefault* FindDBDefault(HObject* inner);
HDBDefault* FindDBDefaultByDID(uint32_t did);

// The object whose properties are the logged-in user's defaults: the
// user's own entry, else his first group's (in the order of his "Groups"),
// else "User"; a guest's "Guest"; else the defaults of the database, or
// its inner object when it has none.
HObject* ResolveDefaults(uint32_t did);
// The effective ids, 0 when the view, form view, query, totaling or graph
// is gone (a view also when its access leaves the user out of any right).
uint32_t GetDefaultVID(uint32_t did);
uint32_t GetDefaultFVID(uint32_t did);
uint32_t GetDefaultQID(uint32_t did);
uint32_t GetDefaultTID(uint32_t did);
// As stored.
const HValue* GetDefaultSID(uint32_t did);
int32_t GetDefaultRev(uint32_t did);
const HValue* GetDefaultFirstTab(uint32_t did);
