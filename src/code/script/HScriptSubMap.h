// HScriptSubMap: the subroutines of the request by name (ASCII case
// ignored). A subroutine is registered while its definition is parsed, so
// it can be called from anywhere once the page is parsed; the first
// definition of a name is the one calls reach, later ones are only kept
// until the registry is emptied at the end of the request.
#pragma once

#include <memory>
#include <vector>

#include "TXTools/collections/HHashMapStringToPtr.h"
#include "script/HScriptItem.h"

class HScriptSubMap {
public:
    HScriptSubMap();
    HScriptSubMap(const HScriptSubMap&) = delete;
    HScriptSubMap& operator=(const HScriptSubMap&) = delete;

    // A new subroutine made from its definition line ("sub", name, parameters).
    HScriptSub* GetOrCreate(HScriptTokens tokens);
    HScriptSub* Find(const char* name) const;
    void Clear();

private:
    HHashMapStringToPtr m_byName;
    std::vector<std::unique_ptr<HScriptSub>> m_all;
};

HScriptSubMap& GetScriptSubMap();
