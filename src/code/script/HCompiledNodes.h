// The nodes of a compiled template file (".txs"): a 12-byte file header
// (magic, total length, source time stamp), then nested nodes, each starting
// with its size (padding excluded), its type and its padding. Every header is
// a multiple of four bytes and only string nodes are padded, so each node
// starts on a four-byte boundary. The views below only read; a body is
// checked whole by CheckCompiledBody before any view walks it, so walking
// never leaves the node it starts in.
#pragma once

#include <endian.h>

#include <cstdint>
#include <cstring>

#include "TXTools/strings/HBasicString.h"

namespace compiled {

constexpr uint32_t kMagic = 6110;
constexpr uint32_t kFileHeaderSize = 12;

enum NodeType : uint16_t {
    kText = 0,
    kStatement = 1,
    kEmbed = 2,
    kFlow = 3,
    kInclude = 4,
    kSubroutine = 5,
    kString = 6,
    kTokens = 7,
    kOperand = 8,
    kGroup = 9,
};

inline uint32_t ReadU32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return le32toh(value);
}

inline uint16_t ReadU16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return le16toh(value);
}

// The header size of each node type; 0 for an unknown type.
inline uint32_t HeaderSize(uint16_t type)
{
    static constexpr uint32_t kSizes[] = {8, 12, 8, 12, 8, 12, 12, 12, 12, 16};
    return type < sizeof kSizes / sizeof kSizes[0] ? kSizes[type] : 0;
}

} // namespace compiled

// Any node: its size, type and the node after it.
class HBSBase {
public:
    explicit HBSBase(const uint8_t* node) : m_node(node) {}
    const uint8_t* Get() const { return m_node; }
    uint32_t Size() const { return compiled::ReadU32(m_node); }
    uint16_t Type() const { return compiled::ReadU16(m_node + 4); }
    const uint8_t* End() const { return m_node + Size(); }
    const uint8_t* Next() const { return End() + compiled::ReadU16(m_node + 6); }
    const uint8_t* FirstChild() const { return m_node + compiled::HeaderSize(Type()); }

protected:
    const uint8_t* m_node;
};

// A string node: the text and its length (the zero byte after it excluded).
class HBSString : public HBSBase {
public:
    using HBSBase::HBSBase;
    const char* Text() const { return reinterpret_cast<const char*>(m_node + 12); }
    int Length() const { return static_cast<int>(compiled::ReadU32(m_node + 8)) - 1; }
    HBasicString<> Copy() const { return HBasicString<>(Text(), Length()); }
};

// A flow or subroutine node: its kind, item count and whether its first
// child is its token list or condition rather than an item.
class HBSFlow : public HBSBase {
public:
    using HBSBase::HBSBase;
    uint16_t Count() const { return compiled::ReadU16(m_node + 8); }
    uint8_t Kind() const { return m_node[10]; }
    bool HasFirstChild() const { return m_node[11] != 0; }
    // The first item: past the token list or condition when there is one,
    // and past the empty token list a page root starts with.
    const uint8_t* FirstItem() const;
};

// A token list node.
class HBSTokens : public HBSBase {
public:
    using HBSBase::HBSBase;
    bool HasLoneSign() const { return compiled::ReadU16(m_node + 8) != 0; }
    uint16_t Count() const { return compiled::ReadU16(m_node + 10); }
};

inline const uint8_t* HBSFlow::FirstItem() const
{
    const uint8_t* child = FirstChild();
    if (HasFirstChild() || (End() - child >= 8 && HBSBase(child).Type() == compiled::kTokens))
        child = HBSBase(child).Next();
    return child;
}
