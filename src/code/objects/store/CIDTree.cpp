// The object-id tree (see CIDTree.h). On disk a node is its live entry count,
// a reserved word and the (key, value) pairs; in memory it keeps its removed
// slots (value kRemoved) until it is read again, so slot numbers stay stable
// while the tree is loaded.
#include "objects/store/CIDTree.h"

#include <algorithm>
#include <new>

#include "TXTools/process/HException.h"
#include "objects/store/HOdbBlockFile.h"
#include "objects/store/LittleEndian32.h"

namespace {

// 511^4 entries exceed the 32-bit ids: a deeper root is a damaged header.
constexpr uint32_t kMaxLevel = 4;
constexpr int32_t kNodeHeader = 8;

[[noreturn]] void ThrowDamaged()
{
    HTHROW(HDatabaseException, HFileException::invalidFile);
}

} // namespace

struct CIDTree::Node {
    explicit Node(int nodeLevel) : level(nodeLevel) {}
    bool IsLeaf() const { return level == 0; }
    Node* Child(int slot) const { return static_cast<Node*>(pointers[slot]); }

    int level;
    int used = 0;
    int live = 0;
    bool dirty = false;
    uint32_t keys[kCapacity];
    uint32_t values[kCapacity];
    // Inner node: the loaded child or null; leaf: the cached object or null.
    void* pointers[kCapacity] = {};
};

CIDTree::~CIDTree()
{
    DropNodes();
}

CIDTree::Node* CIDTree::NewNode(int level)
{
    Node* node = new (std::nothrow) Node(level);
    if (!node)
        HTHROW(HBadAllocException);
    return node;
}

void CIDTree::DeleteNode(Node* node)
{
    for (int slot = 0; slot < node->used; ++slot) {
        if (!node->pointers[slot])
            continue;
        if (node->IsLeaf())
            ReleaseObject(static_cast<HPersist*>(node->pointers[slot]));
        else
            DeleteNode(node->Child(slot));
    }
    delete node;
}

void CIDTree::DropNodes()
{
    if (m_root)
        DeleteNode(m_root);
    m_root = nullptr;
}

void CIDTree::ReleaseCleanNodes()
{
    if (m_root && !m_root->IsLeaf())
        ReleaseCleanChildren(m_root);
}

bool CIDTree::ReleaseCleanChildren(Node* node)
{
    bool nothingLoaded = true;
    for (int slot = 0; slot < node->used; ++slot) {
        if (!node->pointers[slot])
            continue;
        // A leaf's pointer is a cached object; a removed entry's child is
        // part of a change.
        if (node->IsLeaf() || node->values[slot] == kRemoved) {
            nothingLoaded = false;
            continue;
        }
        Node* child = node->Child(slot);
        if (ReleaseCleanChildren(child) && !child->dirty) {
            delete child;
            node->pointers[slot] = nullptr;
        } else {
            nothingLoaded = false;
        }
    }
    return nothingLoaded;
}

void CIDTree::Clear()
{
    DropNodes();
    m_lastID = 0;
    m_liveCount = 0;
    m_rootPosition = 0;
    m_modified = true;
    // Blocks queued by removals that were never committed are still in use.
    m_freedNodes.SetSize(0);
}

int CIDTree::FindSlot(const Node* node, uint32_t id)
{
    if (node->live == 0)
        return -1;
    // The last used slot whose key is not above id (the first slot for an id
    // below every key).
    const uint32_t* end = node->keys + node->used;
    const int slot = std::max<int>(0, static_cast<int>(std::upper_bound(node->keys, end, id) - node->keys) - 1);
    return node->values[slot] == kRemoved ? -1 : slot;
}

CIDTree::Node* CIDTree::LoadChild(Node* node, int slot)
{
    if (Node* child = node->Child(slot))
        return child;
    if (node->values[slot] < static_cast<uint32_t>(HOdbBlockFile::kHeaderSize + HOdbBlockFile::kDataOffset))
        ThrowDamaged();
    Node* child = NewNode(node->level - 1);
    try {
        LoadNode(child, node->values[slot]);
    } catch (...) {
        delete child;
        throw;
    }
    node->pointers[slot] = child;
    return child;
}

void CIDTree::LoadNode(Node* node, int64_t position)
{
    uint32_t count = 0;
    m_file.ReadWords(position, &count, 1);
    if (count > static_cast<uint32_t>(kCapacity))
        ThrowDamaged();
    unsigned char raw[kCapacity * 8];
    m_file.ReadAt(position + kNodeHeader, raw, static_cast<int32_t>(count) * 8);
    for (uint32_t i = 0; i < count; ++i) {
        node->keys[i] = LoadLE32(raw + 8 * i);
        node->values[i] = LoadLE32(raw + 8 * i + 4);
        // The slot search relies on ascending keys.
        if (i > 0 && node->keys[i] <= node->keys[i - 1])
            ThrowDamaged();
    }
    node->used = node->live = static_cast<int>(count);
    node->dirty = false;
}

bool CIDTree::FindEntry(uint32_t id, Node*& leaf, int& slot)
{
    for (Node* node = m_root; node;) {
        slot = FindSlot(node, id);
        if (slot < 0)
            return false;
        if (node->IsLeaf()) {
            leaf = node;
            return node->keys[slot] == id;
        }
        node = LoadChild(node, slot);
    }
    return false;
}

int32_t CIDTree::Lookup(uint32_t id, HPersist** cached)
{
    if (cached)
        *cached = nullptr;
    Node* leaf;
    int slot;
    if (!FindEntry(id, leaf, slot))
        return -1;
    if (cached)
        *cached = static_cast<HPersist*>(leaf->pointers[slot]);
    return static_cast<int32_t>(leaf->values[slot]);
}

bool CIDTree::SetPosition(uint32_t id, int32_t position)
{
    Node* leaf;
    int slot;
    if (!FindEntry(id, leaf, slot))
        return false;
    leaf->values[slot] = static_cast<uint32_t>(position);
    leaf->dirty = true;
    return true;
}

bool CIDTree::SetCached(uint32_t id, HPersist* object)
{
    Node* leaf;
    int slot;
    if (!FindEntry(id, leaf, slot))
        return false;
    leaf->pointers[slot] = object;
    return true;
}

uint32_t CIDTree::Insert(HPersist* object, uint32_t id)
{
    if (id != 0 && id <= m_lastID)
        HTHROW(HDatabaseException, HFileException::genericException);
    if (!m_root) {
        m_root = NewNode(0);
        m_root->dirty = true;
    }
    ++m_liveCount;
    m_modified = true;
    if (!InsertInto(m_root, object, id)) {
        Node* top = NewNode(m_root->level + 1);
        top->keys[0] = 1;
        top->values[0] = m_rootPosition;
        top->pointers[0] = m_root;
        top->used = top->live = 1;
        top->dirty = true;
        m_root = top;
        m_rootPosition = 0;
        InsertInto(m_root, object, id);
    }
    return m_lastID;
}

bool CIDTree::ReserveId(uint32_t id)
{
    return id != 0 && Insert(nullptr, id) == id;
}

void CIDTree::RaiseLastID(uint32_t id)
{
    if (id <= m_lastID)
        return;
    m_lastID = id;
    m_modified = true;
}

bool CIDTree::InsertInto(Node* node, HPersist* object, uint32_t id)
{
    if (node->IsLeaf()) {
        if (node->used == kCapacity)
            return false;
        m_lastID = id != 0 ? id : m_lastID + 1;
        const int slot = node->used++;
        node->keys[slot] = m_lastID;
        node->values[slot] = 0;
        node->pointers[slot] = object;
        ++node->live;
        node->dirty = true;
        return true;
    }
    if (node->live > 0 && InsertInto(LoadChild(node, node->used - 1), object, id))
        return true;
    if (node->used == kCapacity)
        return false;
    Node* child = NewNode(node->level - 1);
    child->dirty = true;
    const int slot = node->used++;
    node->keys[slot] = m_lastID + 1;
    node->values[slot] = 0;
    node->pointers[slot] = child;
    ++node->live;
    node->dirty = true;
    return InsertInto(child, object, id);
}

bool CIDTree::Remove(uint32_t id)
{
    if (!m_root || !RemoveFrom(m_root, id))
        return false;
    --m_liveCount;
    m_modified = true;
    return true;
}

bool CIDTree::RemoveFrom(Node* node, uint32_t id)
{
    const int slot = FindSlot(node, id);
    if (slot < 0)
        return false;
    if (node->IsLeaf()) {
        if (node->keys[slot] != id)
            return false;
    } else {
        Node* child = LoadChild(node, slot);
        if (!RemoveFrom(child, id))
            return false;
        if (child->live > 0)
            return true;
        if (node->values[slot] != 0)
            m_freedNodes.Add(node->values[slot]);
        DeleteNode(child);
    }
    node->pointers[slot] = nullptr;
    node->values[slot] = kRemoved;
    if (--node->live == 0)
        node->used = 0;
    while (node->used > 0 && node->values[node->used - 1] == kRemoved)
        --node->used;
    node->dirty = true;
    return true;
}

uint32_t CIDTree::NextID(uint32_t after)
{
    return m_root ? NextIn(m_root, after) : 0;
}

uint32_t CIDTree::NextIn(Node* node, uint32_t after)
{
    const uint32_t* keys = node->keys;
    const uint32_t* end = keys + node->used;
    int slot = static_cast<int>(std::upper_bound(keys, end, after) - keys);
    // In an inner node the child before the first larger key may still hold
    // larger ids.
    if (!node->IsLeaf())
        slot = std::max(0, slot - 1);
    for (; slot < node->used; ++slot) {
        if (node->values[slot] == kRemoved)
            continue;
        if (node->IsLeaf())
            return node->keys[slot];
        if (const uint32_t id = NextIn(LoadChild(node, slot), after))
            return id;
    }
    return 0;
}

bool CIDTree::IsDirty(const Node* node)
{
    if (node->dirty)
        return true;
    if (node->IsLeaf())
        return false;
    for (int slot = 0; slot < node->used; ++slot) {
        if (node->values[slot] != kRemoved && node->Child(slot) && IsDirty(node->Child(slot)))
            return true;
    }
    return false;
}

bool CIDTree::IsModified() const
{
    return m_modified || (m_root && IsDirty(m_root));
}

void CIDTree::LoadTree(int64_t headerPosition)
{
    DropNodes();
    uint32_t header[5];
    m_file.ReadWords(headerPosition, header, 5);
    m_liveCount = header[1];
    m_lastID = header[2];
    m_rootPosition = header[3];
    if (m_rootPosition == 0)
        return;
    if (header[4] > kMaxLevel)
        ThrowDamaged();
    m_root = NewNode(static_cast<int>(header[4]));
    LoadNode(m_root, m_rootPosition);
}

int32_t CIDTree::AllocateNode()
{
    const int32_t position = m_file.Allocate(m_nodeSize);
    if (position < 0)
        HTHROW(HDatabaseException, HFileException::genericException);
    return position;
}

void CIDTree::SaveTree(int64_t headerPosition)
{
    if (m_root && IsDirty(m_root)) {
        if (m_rootPosition == 0)
            m_rootPosition = static_cast<uint32_t>(AllocateNode());
        SaveNode(m_root, m_rootPosition);
    }
    const uint32_t header[5] = {0, m_liveCount, m_lastID, m_rootPosition,
                                m_root ? static_cast<uint32_t>(m_root->level) : 0};
    m_file.WriteWords(headerPosition, header, 5);
    for (int32_t i = 0; i < m_freedNodes.GetSize(); ++i)
        m_file.FreeBlock(static_cast<int32_t>(m_freedNodes.GetAt(i)));
    m_freedNodes.SetSize(0);
}

void CIDTree::SaveNode(Node* node, int64_t position)
{
    if (!node->IsLeaf()) {
        for (int slot = 0; slot < node->used; ++slot) {
            Node* child = node->Child(slot);
            if (node->values[slot] == kRemoved || !child || !IsDirty(child))
                continue;
            if (node->values[slot] == 0)
                node->values[slot] = static_cast<uint32_t>(AllocateNode());
            SaveNode(child, node->values[slot]);
        }
    }
    unsigned char raw[kNodeHeader + kCapacity * 8];
    StoreLE32(raw, static_cast<uint32_t>(node->live));
    StoreLE32(raw + 4, 0);
    unsigned char* pair = raw + kNodeHeader;
    for (int slot = 0; slot < node->used; ++slot) {
        if (node->values[slot] == kRemoved)
            continue;
        StoreLE32(pair, node->keys[slot]);
        StoreLE32(pair + 4, node->values[slot]);
        pair += 8;
    }
    m_file.WriteAt(position, raw, static_cast<int32_t>(pair - raw));
}
