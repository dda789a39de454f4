// The string-keyed hash map behind HHashMapStringToPtr, HHashMapStringToString
// and HHashMapStringToValue. Every node sits in a list in insertion order,
// which is the order of iteration, and, once the map has a bucket array, in
// one bucket chain. The bucket count is the owner's choice (37 by default)
// and never grows by itself. Most maps (a stored object's properties and
// items) hold a few entries: up to kListedOnly of them are found by walking
// the list, and the bucket array is made only when the map outgrows that.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/collections/NodeBlock.h"
#include "TXTools/strings/ZeroTerminatedText.h"

// The 32-bit hash of a key: h = h * 5 + byte over its bytes, each byte taken
// as signed; without caseSensitive 'A'-'Z' count as 'a'-'z'. 0 for null.
uint32_t HashStringKey(const char* text, bool caseSensitive);
// The bucket count for a requested size: with useTable the first entry of the
// table of primes just above the powers of two that is not below n; past the
// table (or without it) the smallest odd number above n that IsOddPrime
// accepts, 0 when there is none below 2^32 - 1.
uint32_t NextPrime(uint32_t n, bool useTable);
// True when n is odd and no odd number from 3 to its square root divides it.
bool IsOddPrime(uint32_t n);

template <class V>
class HHashMapString {
public:
    struct Node {
        HBasicString<> key;
        V value;
        Node* pChainNext;
        Node* pPrev;
        Node* pNext;
    };
    // What GetAt and GetNextValue answer: the pointer itself, or a reference.
    static constexpr bool kHoldsPointers = std::is_pointer_v<V>;
    using ValueResult = std::conditional_t<kHoldsPointers, V, V&>;
    using ConstValueResult = std::conditional_t<kHoldsPointers, V, const V&>;
    // What RemoveNode answers: the removed pointer, or 1/0.
    using RemoveResult = std::conditional_t<kHoldsPointers, V, int32_t>;
    // The most entries a map without bucket array holds.
    static constexpr int32_t kListedOnly = 8;

    HHashMapString() = default;
    // The mode and the requested bucket count (see InitHashTable) set up
    // front: a map built by the thousand inside loaded objects then writes
    // its fields without reading them first.
    HHashMapString(bool caseSensitive, uint32_t buckets)
        : m_nBucketCount(BucketCountFor(buckets)), m_bCaseSensitive(caseSensitive)
    {
    }
    HHashMapString(const HHashMapString&) = delete;
    HHashMapString& operator=(const HHashMapString&) = delete;
    // Not virtual: no owner deletes a map through its base, and a map sits
    // inside every loaded object, where a table pointer would cost 8 bytes.
    ~HHashMapString() { RemoveAll(); }

    int32_t GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    // Switching the mode re-links every node under the new mode. Keys that
    // become equal stay as separate entries; lookups find the later one.
    void SetCaseSensitive(bool caseSensitive);
    bool IsCaseSensitive() const { return m_bCaseSensitive != 0; }

    // Copies the key's value into out and answers true; false leaves out alone.
    bool Lookup(const char* key, V& out) const;
    // The value of a key; an absent key throws HInvalidArgumentException.
    ValueResult GetAt(const char* key) { return ExistingNode(key)->value; }
    ConstValueResult GetAt(const char* key) const { return ExistingNode(key)->value; }
    ValueResult GetAt(const HBasicString<>& key) { return GetAt(key.GetText()); }
    ConstValueResult GetAt(const HBasicString<>& key) const { return GetAt(key.GetText()); }
    // The value slot of a key, inserted empty when absent; the entry keeps
    // its place in the order.
    V& operator[](const char* key) { return FindOrInsert(key)->value; }
    // The same; a new entry's key shares the argument's buffer.
    V& operator[](const HBasicString<>& key) { return FindOrInsert(key)->value; }
    void SetAt(const char* key, const V& value) { (*this)[key] = value; }
    void SetAt(const HBasicString<>& key, const V& value) { (*this)[key] = value; }

    RemoveResult RemoveKey(const char* key) { return RemoveNode(FindNode(key)); }
    // Unlinks and frees the node; a null node, or one not in this map,
    // removes nothing.
    RemoveResult RemoveNode(Node* node);
    // Frees every entry and the bucket array; bucket count and mode stay.
    void RemoveAll();

    // Iteration in insertion order; the position is null at the end. Every
    // operation given a null position throws HInvalidArgumentException.
    Node* GetStartPosition() const { return m_pFirst; }
    void GetNextPosition(Node*& position) const { position = CheckedNode(position)->pNext; }
    void GetNextAssoc(Node*& position, HBasicString<>& key, V& value) const;
    ValueResult GetNextValue(Node*& position) const;
    const HBasicString<>& GetKeyAt(const Node* position) const { return CheckedNode(position)->key; }
    V& GetValueAt(Node* position) { return CheckedNode(position)->value; }
    ConstValueResult GetValueAt(const Node* position) const { return CheckedNode(position)->value; }

    // The node whose key equals key under the map's mode, or null.
    Node* FindNode(const char* key) const;
    Node* FindNode(const HBasicString<>& key) const { return FindNode(key.GetText()); }

    uint32_t GetHashTableSize() const { return m_nBucketCount; }
    // Sets the bucket count to NextPrime(n): at once when the map has a bucket
    // array, else when the array is made.
    void InitHashTable(uint32_t n);
    // The bucket of a key; a bucket count of 0 throws HException.
    uint32_t HashKey(const char* key) const;
    // Re-links the nodes into NextPrime(n) buckets; without force a smaller
    // count is ignored. n = 0 throws HInvalidArgumentException.
    void ResizeTable(uint32_t n, bool force);
    // Re-links every node into the chain of its key under the current mode.
    void Rehash();

private:
    template <class Key>
    Node* FindOrInsert(const Key& key);
    Node* ExistingNode(const char* key) const;
    Node* FindInChain(uint32_t bucket, const char* key) const;
    // Newest first, so that of two keys that compare equal the later is found,
    // as in a chain.
    Node* FindInList(const char* key) const;
    bool IsListed(const Node* node) const;
    // Unlinks the node from its chain (when there are buckets) and the list;
    // false when it is not in this map.
    bool Unlink(Node* node);
    static Node* CheckedNode(const Node* position)
    {
        if (!position)
            throw HInvalidArgumentException();
        return const_cast<Node*>(position);
    }
    static const char* KeyText(const char* key) { return key; }
    static const char* KeyText(const HBasicString<>& key) { return key.GetText(); }
    bool KeyEquals(const HBasicString<>& nodeKey, const char* key) const
    {
        return m_bCaseSensitive ? std::strcmp(nodeKey.GetText(), key ? key : "") == 0
                                : StrICmp(nodeKey.GetText(), key) == 0;
    }
    // Pushes the node at the head of its key's chain.
    void LinkToChain(Node* node)
    {
        Node*& head = m_ppBuckets[HashKey(node->key.GetText())];
        node->pChainNext = head;
        head = node;
    }
    void RelinkAll();
    // Installs a bucket array of count buckets and links every node into it.
    void MakeBuckets(uint32_t count);

    // The largest bucket count the packed field holds; a table of that many
    // pointers (16 GiB) is beyond any allocation anyway.
    static constexpr uint32_t kMostBuckets = 0x7FFFFFFF;
    // NextPrime(n), or 0 (no usable count) past kMostBuckets.
    static uint32_t BucketCountFor(uint32_t n)
    {
        const uint32_t count = NextPrime(n, true);
        return count <= kMostBuckets ? count : 0;
    }

    // The mode shares a word with the bucket count: a map sits inside every
    // loaded object, and 32 bytes fill one half of a cache line.
    int32_t m_nCount = 0;
    uint32_t m_nBucketCount : 31 = 37;
    uint32_t m_bCaseSensitive : 1 = 1;
    Node** m_ppBuckets = nullptr;
    Node* m_pFirst = nullptr;
    Node* m_pLast = nullptr;
};

template <class V>
void HHashMapString<V>::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == m_bCaseSensitive)
        return;
    m_bCaseSensitive = caseSensitive;
    Rehash();
}

template <class V>
bool HHashMapString<V>::Lookup(const char* key, V& out) const
{
    Node* node = FindNode(key);
    if (!node)
        return false;
    out = node->value;
    return true;
}

template <class V>
typename HHashMapString<V>::Node* HHashMapString<V>::ExistingNode(const char* key) const
{
    Node* node = FindNode(key);
    if (!node)
        HTHROW(HInvalidArgumentException);
    return node;
}

template <class V>
typename HHashMapString<V>::Node* HHashMapString<V>::FindInChain(uint32_t bucket, const char* key) const
{
    for (Node* node = m_ppBuckets[bucket]; node; node = node->pChainNext)
        if (KeyEquals(node->key, key))
            return node;
    return nullptr;
}

template <class V>
typename HHashMapString<V>::Node* HHashMapString<V>::FindInList(const char* key) const
{
    for (Node* node = m_pLast; node; node = node->pPrev)
        if (KeyEquals(node->key, key))
            return node;
    return nullptr;
}

template <class V>
bool HHashMapString<V>::IsListed(const Node* node) const
{
    for (const Node* listed = m_pFirst; listed; listed = listed->pNext)
        if (listed == node)
            return true;
    return false;
}

template <class V>
typename HHashMapString<V>::Node* HHashMapString<V>::FindNode(const char* key) const
{
    return m_ppBuckets ? FindInChain(HashKey(key), key) : FindInList(key);
}

template <class V>
template <class Key>
typename HHashMapString<V>::Node* HHashMapString<V>::FindOrInsert(const Key& key)
{
    if (!m_ppBuckets && m_nCount >= kListedOnly)
        MakeBuckets(m_nBucketCount);
    const char* text = KeyText(key);
    Node** chain = nullptr;
    if (m_ppBuckets) {
        const uint32_t bucket = HashKey(text);
        if (Node* existing = FindInChain(bucket, text))
            return existing;
        chain = &m_ppBuckets[bucket];
    } else if (Node* existing = FindInList(text)) {
        return existing;
    }
    void* block = AllocNodeBlock(sizeof(Node));
    Node* node;
    try {
        node = new (block) Node{HBasicString<>(key), V(), chain ? *chain : nullptr, m_pLast, nullptr};
    } catch (...) {
        FreeNodeBlock(block);
        throw;
    }
    if (chain)
        *chain = node;
    (m_pLast ? m_pLast->pNext : m_pFirst) = node;
    m_pLast = node;
    ++m_nCount;
    return node;
}

template <class V>
typename HHashMapString<V>::RemoveResult HHashMapString<V>::RemoveNode(Node* node)
{
    if (!node || !Unlink(node))
        return RemoveResult();
    RemoveResult result;
    if constexpr (kHoldsPointers)
        result = node->value;
    else
        result = 1;
    node->~Node();
    FreeNodeBlock(node);
    return result;
}

template <class V>
bool HHashMapString<V>::Unlink(Node* node)
{
    if (m_ppBuckets) {
        Node** link = &m_ppBuckets[HashKey(node->key.GetText())];
        while (*link && *link != node)
            link = &(*link)->pChainNext;
        if (!*link)
            return false;
        *link = node->pChainNext;
    } else if (!IsListed(node)) {
        return false;
    }
    (node->pPrev ? node->pPrev->pNext : m_pFirst) = node->pNext;
    (node->pNext ? node->pNext->pPrev : m_pLast) = node->pPrev;
    --m_nCount;
    return true;
}

template <class V>
void HHashMapString<V>::RemoveAll()
{
    Node* node = m_pFirst;
    while (node) {
        Node* next = node->pNext;
        node->~Node();
        FreeNodeBlock(node);
        node = next;
    }
    FreeNodeBlock(m_ppBuckets);
    m_ppBuckets = nullptr;
    m_pFirst = m_pLast = nullptr;
    m_nCount = 0;
}

template <class V>
void HHashMapString<V>::GetNextAssoc(Node*& position, HBasicString<>& key, V& value) const
{
    Node* node = CheckedNode(position);
    key = node->key;
    value = node->value;
    position = node->pNext;
}

template <class V>
typename HHashMapString<V>::ValueResult HHashMapString<V>::GetNextValue(Node*& position) const
{
    Node* node = CheckedNode(position);
    position = node->pNext;
    return node->value;
}

template <class V>
void HHashMapString<V>::InitHashTable(uint32_t n)
{
    if (m_ppBuckets)
        ResizeTable(n, true);
    else
        m_nBucketCount = BucketCountFor(n);
}

template <class V>
uint32_t HHashMapString<V>::HashKey(const char* key) const
{
    if (m_nBucketCount == 0)
        HTHROW(HException);
    return HashStringKey(key, m_bCaseSensitive) % m_nBucketCount;
}

template <class V>
void HHashMapString<V>::ResizeTable(uint32_t n, bool force)
{
    if (n == 0)
        HTHROW(HInvalidArgumentException);
    const uint32_t count = BucketCountFor(n);
    // A map of a few entries is sized as if it had its bucket array.
    const bool sized = m_ppBuckets || m_nCount > 0;
    if (sized && (count == m_nBucketCount || (!force && count < m_nBucketCount)))
        return;
    if (count == 0)
        HTHROW(HBadAllocException);
    if (m_ppBuckets || m_nCount >= kListedOnly)
        MakeBuckets(count);
    else
        m_nBucketCount = count;
}

template <class V>
void HHashMapString<V>::MakeBuckets(uint32_t count)
{
    if (count == 0)
        HTHROW(HInvalidArgumentException);
    size_t bytes = sizeof(Node*) * size_t(count);
    Node** buckets = static_cast<Node**>(AllocNodeBlock(bytes));
    std::memset(buckets, 0, bytes);
    Node** old = m_ppBuckets;
    m_ppBuckets = buckets;
    m_nBucketCount = count;
    RelinkAll();
    FreeNodeBlock(old);
}

template <class V>
void HHashMapString<V>::Rehash()
{
    if (!m_ppBuckets)
        return;
    std::memset(m_ppBuckets, 0, sizeof(Node*) * size_t(m_nBucketCount));
    RelinkAll();
}

template <class V>
void HHashMapString<V>::RelinkAll()
{
    for (Node* node = m_pFirst; node; node = node->pNext)
        LinkToChain(node);
}
