// The name spaces of the page template language. A page has no variables of
// its own: global value variables are the request parameters, global object
// variables are the cells of one reference map, and each subroutine call or
// include run opens a scope on a stack. A local decides alone over its name
// while its subroutine runs; an include scope hides every local, so an
// included template always sees the globals.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"

class HObject;
class HProperty;
class HReferenceMap;

class HScriptScope {
public:
    enum Kind : int32_t { kSubroutine = 1, kInclude = 2 };

    // Scopes nested deeper than this (subroutine calls and includes
    // together) are refused with HServerException 101 instead of running
    // the process out of stack.
    static constexpr int kMaxDepth = 200;

    void Push(int32_t kind, const void* owner);
    // Pops the innermost scope when it has that kind and owner: 1, else 0.
    int Pop(int32_t kind, const void* owner);
    // The local of the innermost subroutine scope; null in an include scope,
    // outside any scope, or when the name is absent.
    HValue* FindLocal(const char* name);
    // Only in a subroutine scope: 1 when done; without create only an
    // existing local is assigned.
    int SetLocal(const char* name, const HValue& value, bool create);
    // The name in the innermost scope (of either kind) becomes empty; 1 when done.
    int ResetLocal(const char* name, bool create);
    bool IsEmpty() const { return m_depth == 0; }
    // Drops every scope (the end of a request).
    void Clear() { m_depth = 0; }

    ~HScriptScope();

private:
    struct Registry;
    Registry* Innermost() const;

    Registry** m_scopes = nullptr;  // m_depth in use, then reusable ones
    int m_depth = 0;
    int m_capacity = 0;
};

HScriptScope& GetScriptScope();
HReferenceMap& GetReferenceMap();

// A local decides alone (one holding an object gives null); otherwise the
// request parameter.
const HValue* FindVariable(const char* name);
// The request parameter a name found last, for a place that reads or writes
// one name many times (an embed, a loop variable). It holds while the
// parameters are the same list, unchanged (no item linked or unlinked, the
// same sort mode) and under the same host; otherwise the name is looked up
// again. A zero-initialised slot holds nothing.
struct HVariableSlot {
    const void* list = nullptr;
    uint64_t changes = 0;
    uint64_t round = 0;
    bool sorted = false;
    HProperty* parameter = nullptr;
};
// FindVariable and SetVariable, through the slot kept for the name.
const HValue* FindVariableBySlot(const char* name, HVariableSlot& slot);
void SetVariableBySlot(const char* name, const HValue& value, HVariableSlot& slot);
// Every slot looks its name up again (a host installed or removed, the
// parameters reordered).
void ForgetVariableSlots();
// A local decides alone (only an object local gives an object); otherwise
// the reference map.
HObject* FindObjectVariable(const char* name);
// A local of the name is assigned; otherwise the request parameter is set
// (an empty value removes it) and the reference-map entry is dropped.
void SetVariable(const char* name, const HValue& value);
void SetIntVariable(const char* name, int32_t number);
// A local of the name is assigned; otherwise the reference map holds the
// object and the request parameter goes (a null object clears both).
void SetObjectVariable(const char* name, HObject* object);
// A local of the innermost scope becomes empty; otherwise the request
// parameter and the reference-map entry go.
void UnsetVariable(const char* name);
int SetLocalValue(const char* name, const HValue& value);
int SetLocalObject(const char* name, HObject* object);
int DeclareLocal(const char* name);
// Sorts the request parameters by name (ASCII case ignored), equal names in
// request order, and marks them sorted.
void SortRequestParameters();
