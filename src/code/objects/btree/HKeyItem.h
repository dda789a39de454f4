// HKeyItem<Form>: the item of a B-tree map keyed by one value: object id,
// loaded object and the key, stored as the object id (dword) followed by
// the key. The key form says which value tag makes a key, how a key is taken
// from a value and handed back as one, how it is stored and how keys order.
#pragma once

#include "TXTools/values/HValue.h"
#include "objects/model/HCollectionItem.h"
#include "objects/store/HDatabaseBuffer.h"

template <class Form>
class HKeyItem : public HCollectionItem {
public:
    using Key = typename Form::Key;

    void Read(HDatabaseBuffer& stream) override
    {
        m_id = stream.ReadDWord();
        Form::Read(stream, m_key);
    }
    void Write(HDatabaseBuffer& stream) override
    {
        stream.WriteDWord(m_id);
        Form::Write(stream, m_key);
    }

    static int IsValidKeyValue(const HValue& key) { return key.GetTag() == Form::kTag; }
    // +1, 0 or -1: this key against the key of the value (read from a value
    // of any tag) or of another item.
    int CompareKeyValue(const HValue& key) const { return Form::CompareValue(m_key, key); }
    int CompareKeys(const HKeyItem& other) const { return Form::Compare(m_key, other.m_key); }
    void SetKey(const HValue& key) { m_key = Form::FromValue(key); }
    void GetKeyValue(HValue& value) const { Form::ToValue(m_key, value); }
    void CopyKey(const HKeyItem& other) { m_key = other.m_key; }

    const Key& GetKey() const { return m_key; }

private:
    Key m_key = Form::Initial();
};
