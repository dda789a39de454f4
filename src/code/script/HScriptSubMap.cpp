// The subroutine registry (see HScriptSubMap.h).
#include "script/HScriptSubMap.h"

#include "TXTools/collections/HashTableGrowth.h"

HScriptSubMap::HScriptSubMap()
{
    m_byName.SetCaseSensitive(false);
    m_byName.InitHashTable(100);
}

HScriptSub* HScriptSubMap::GetOrCreate(HScriptTokens tokens)
{
    HBasicString<> name = tokens[1];
    m_all.push_back(std::make_unique<HScriptSub>(std::move(tokens)));
    HScriptSub* sub = m_all.back().get();
    if (!m_byName.FindNode(name.GetText())) {
        m_byName[name] = sub;
        GrowHashTable(m_byName);
    }
    return sub;
}

HScriptSub* HScriptSubMap::Find(const char* name) const
{
    void* sub = nullptr;
    return m_byName.Lookup(name, sub) ? static_cast<HScriptSub*>(sub) : nullptr;
}

void HScriptSubMap::Clear()
{
    m_byName.RemoveAll();
    m_all.clear();
}

HScriptSubMap& GetScriptSubMap()
{
    static HScriptSubMap map;
    return map;
}
