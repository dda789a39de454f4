// HDBDatabase: a database's entry in the catalogue "DB"/"Databases" of the
// main store (class "DBDatabase"). It holds the database's name, type, memo
// and icon settings, its administrators' setting "EditAccess" and, while the
// database lies in the recycle state, "DeleteInfo". Its definitions and
// records live in a store of their own, whose inner object it caches for
// the request once opened.
#pragma once

#include <cstdint>

#include "TXTools/HValue.h"
#include "objects/HTarget.h"

class HDatabase;

class HDBDatabase : public HTarget {
public:
    static constexpr const char* kClassName = "DBDatabase";
    using HTarget::HTarget;
    using HTarget::SetProperty;

    const char* ClassName() const override { return kClassName; }
    // "AdminIsMe" (1 or 0), "Size" (bytes of the store file; the null value
    // when it cannot be examined), "SizeMB", "Unit", "UnitNumber"; other
    // names as HTarget.
    const HValue* GetProperty(const char* name) override;
    // "Inner" (the default mode) and "InnerRead" (read-only); other names
    // as HTarget.
    HObject* GetObject(const char* name) override;
    // "Close": 1 when the store was closed, else the null value.
    const HValue* Call(const char* method, HArgs& args) override;

    // The inner object, opened once per process in mode (-1 the data
    // system's default, 1 read-only, 2 read-write; the first opening
    // decides) and looked up again once its store has freed its objects;
    // HServerException 401 when the store does not open.
    HObject* GetInner(int mode);
    // Forgets the cached inner object (after its store was closed or
    // reloaded).
    void ResetInner() { m_inner = nullptr; m_innerStore = nullptr; }
    // Closes the database's store when its inner object is cached.
    bool Close();
    // The inner object's "UnitOption", else its "UnitString", else
    // "レコード": what one record is called.
    HBasicString<> GetUnitName();

private:
    const HValue* StoreFileSize(bool megabytes);

    HObject* m_inner = nullptr;
    // The store that holds m_inner, and its unload count when m_inner was
    // found: a reload frees the object.
    HDatabase* m_innerStore = nullptr;
    uint64_t m_innerUnloads = 0;
    HValue m_answer;
};
