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

    // The inner object, its store opened in mode when it is not open yet
    // (-1 the data system's default, 1 read-only, 2 read-write; the first
    // opening decides); HServerException 401 when the store does not open.
    // Asked of the data system each time: a reload or a close of the store
    // frees the object, and the data system's lookup of an open store is
    // cheap.
    HObject* GetInner(int mode);
    // Closes the database's store when it is open.
    bool Close();
    // The inner object's "UnitOption", else its "UnitString", else
    // "レコード": what one record is called.
    HBasicString<> GetUnitName();

private:
    const HValue* StoreFileSize(bool megabytes);

    HValue m_answer;
};
