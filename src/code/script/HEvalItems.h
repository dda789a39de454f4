// Expressions of conditions and arithmetic: operands and groups read from a
// statement's tokens. There is no operator precedence: one group holds one
// kind of operator, so "$a == 1 and $b == 2" is refused and must be written
// "($a == 1) and ($b == 2)". Operands point into the token list, which must
// outlive the expression. A group read from a compiled template is a view
// over its node: the same rules, with the items read from the node's
// children when they are needed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"

class HCompiledWriter;
class HScriptTokens;

class HEvalItem {
public:
    enum Sign : int32_t { kNegated = 0, kPlain = 1, kSubtracted = 2 };

    HEvalItem(int32_t sign, const char* token) : m_sign(sign), m_token(token) {}
    virtual ~HEvalItem() = default;
    HEvalItem(const HEvalItem&) = delete;
    HEvalItem& operator=(const HEvalItem&) = delete;

    // 1 or 0; a true subtracted operand answers its sign (2).
    virtual int IsTrue() const;
    // The integer of an integer value (else 0), negated when subtracted.
    virtual int32_t GetInt() const;
    virtual HValue GetValue() const;

    int32_t GetSign() const { return m_sign; }
    // Writes the operand (or group) as a compiled node.
    virtual void Save(HCompiledWriter& writer) const;

protected:
    int ApplySign(bool truth) const;

    int32_t m_sign;
    const char* m_token;
};

class HEvalItems : public HEvalItem {
public:
    enum Operator : int32_t {
        kNone = -1,
        kEqual = 1,
        kNotEqual = 2,
        kLess = 3,
        kLessOrEqual = 4,
        kGreater = 5,
        kGreaterOrEqual = 6,
        kAnd = 7,
        kOr = 8,
        kSum = 9,
    };

    // Groups nested deeper than this are refused as a syntax error.
    static constexpr int kMaxDepth = 64;

    HEvalItems(int32_t sign = kPlain, bool parenthesised = false) : HEvalItem(sign, nullptr), m_parenthesised(parenthesised) {}
    // A view over a checked compiled group node.
    explicit HEvalItems(const uint8_t* node);

    // Reads tokens from position on into this group: to the end of the
    // tokens for a top-level group, to its ")" for a parenthesised one.
    // HServerException 301 on a syntax error.
    void Parse(const HScriptTokens& tokens, int32_t& position, int depth = 0);

    int IsTrue() const override;
    int32_t GetInt() const override;
    HValue GetValue() const override;

    void Save(HCompiledWriter& writer) const override;

    int32_t GetOperator() const { return m_operator; }
    int32_t GetItemCount() const { return static_cast<int32_t>(m_items.size()); }

private:
    // Calls visit with each item in order until it answers false.
    template <class Visit>
    void ForEachItem(Visit visit) const;
    bool Compare() const;
    int32_t Sum() const;
    // What the first item answers; HMemoryException for an empty group.
    template <class Ask>
    auto AskFirst(Ask ask) const;

    std::vector<std::unique_ptr<HEvalItem>> m_items;
    bool m_parenthesised;
    int32_t m_operator = kNone;
    const uint8_t* m_node = nullptr;
};
