// CIDTree: the object-id tree of a block-format store, mapping each id to the
// data position of its record block. Ids are given in ascending order and
// never reused, so the B-tree only grows at its right edge: ids append to the
// last leaf, a full leaf is followed by a new one, a full root gets a root
// above it. Removed ids stay as tombstones in memory until a node is written;
// nodes are read from the file only when a search passes through them.
#pragma once

#include <cstdint>

#include "TXTools/collections/HDWordArray.h"

class HOdbBlockFile;
class HPersist;

class CIDTree {
public:
    // Entries of a node: 8 + 511 * 8 bytes fill a 4096-byte block exactly.
    static constexpr int kCapacity = 511;
    static constexpr int32_t kHeaderSize = 20;
    // Value of a removed entry until its node is written.
    static constexpr uint32_t kRemoved = 0xFFFFFFFF;

    CIDTree(HOdbBlockFile& file, int32_t nodeSize) : m_file(file), m_nodeSize(nodeSize) {}
    CIDTree(const CIDTree&) = delete;
    CIDTree& operator=(const CIDTree&) = delete;
    // Drops the nodes (without ReleaseObject: a derived tree that owns its
    // objects drops them in its own destructor).
    virtual ~CIDTree();
    // Called for each cached object when the nodes are dropped.
    virtual void ReleaseObject(HPersist*) {}

    // The record position of id (above 0), 0 for an id attached and not yet
    // written, -1 for an unknown id; cached gets the leaf's object or null.
    int32_t Lookup(uint32_t id, HPersist** cached);
    // Enters id (0: the next id) with the object as its cached object and no
    // record yet; answers the id. An explicit id not above the last id
    // throws HDatabaseException cause 1: the store's id order would break.
    uint32_t Insert(HPersist* object, uint32_t id);
    // Insert (null, id) for a non-zero id.
    bool ReserveId(uint32_t id);
    bool SetPosition(uint32_t id, int32_t position);
    // Not a change of the file.
    bool SetCached(uint32_t id, HPersist* object);
    // The cached object of a removed id is left to the caller.
    bool Remove(uint32_t id);
    bool IsModified() const;
    // The smallest id above after that the tree knows (written or
    // attached); 0 when there is none. Walks the entries, not the id range,
    // so sparse or damaged id ranges cost nothing.
    uint32_t NextID(uint32_t after);

    // Reads the 20-byte header at a data position; the root node is read
    // when first passed. A damaged node throws HDatabaseException cause 6.
    void LoadTree(int64_t headerPosition);
    // Writes the changed nodes (new ones get blocks), then the header, then
    // frees the blocks of nodes emptied by removals.
    void SaveTree(int64_t headerPosition);
    // Drops every node (and cached object) and every queued block release;
    // the next LoadTree reads the tree again.
    void Clear();
    // Drops the loaded nodes below the root that hold no change and no
    // cached object; a search that passes through one reads it again. A
    // walk over every id calls it now and then, so that its memory does
    // not grow with the store.
    void ReleaseCleanNodes();

    uint32_t GetLastID() const { return m_lastID; }
    // The next id given is above id (no change when the last id is higher).
    void RaiseLastID(uint32_t id);
    uint32_t GetLiveCount() const { return m_liveCount; }

protected:
    void DropNodes();

private:
    struct Node;

    Node* NewNode(int level);
    void DeleteNode(Node* node);
    // Drops the node's children that ReleaseCleanNodes may drop; whether
    // the node then keeps nothing loaded below it.
    bool ReleaseCleanChildren(Node* node);
    // The leaf and slot holding id, or false.
    bool FindEntry(uint32_t id, Node*& leaf, int& slot);
    static int FindSlot(const Node* node, uint32_t id);
    Node* LoadChild(Node* node, int slot);
    void LoadNode(Node* node, int64_t position);
    bool InsertInto(Node* node, HPersist* object, uint32_t id);
    bool RemoveFrom(Node* node, uint32_t id);
    uint32_t NextIn(Node* node, uint32_t after);
    static bool IsDirty(const Node* node);
    int32_t AllocateNode();
    void SaveNode(Node* node, int64_t position);

    HOdbBlockFile& m_file;
    uint32_t m_lastID = 0;
    uint32_t m_liveCount = 0;
    uint32_t m_rootPosition = 0;
    Node* m_root = nullptr;
    bool m_modified = false;
    HDWordArray m_freedNodes;
    int32_t m_nodeSize;
};
