// Expressions (see HEvalItems.h). The parser alternates between expecting an
// operand and expecting an operator; every rule it refuses is a syntax error
// (HServerException 301). Sums wrap at 32 bits instead of overflowing.
#include "script/HEvalItems.h"

#include <cstring>

#include "TXTools/process/HException.h"
#include "TXTools/strings/StringTable.h"
#include "objects/model/HObject.h"
#include "script/HCompiledNodes.h"
#include "script/HCompiledWriter.h"
#include "script/HScriptTokens.h"
#include "script/ScriptErrors.h"
#include "script/ScriptNames.h"

namespace {

enum Word : int32_t { kNot = 0, kPlus = 10, kMinus = 11, kOpen = 12, kClose = 13, kOperand = -1 };

const StringTableEntry kWords[] = {
    {"!", kNot, 1},
    {"=", HEvalItems::kEqual, 1},
    {"==", HEvalItems::kEqual, 1},
    {"!=", HEvalItems::kNotEqual, 1},
    {"<", HEvalItems::kLess, 1},
    {"<=", HEvalItems::kLessOrEqual, 1},
    {">", HEvalItems::kGreater, 1},
    {">=", HEvalItems::kGreaterOrEqual, 1},
    {"and", HEvalItems::kAnd, 0},
    {"or", HEvalItems::kOr, 0},
    {"+", kPlus, 1},
    {"-", kMinus, 1},
    {"(", kOpen, 1},
    {")", kClose, 1},
    {nullptr, 0, 0},
};

[[noreturn]] void ThrowSyntaxError()
{
    HTHROW(HServerException, ScriptError::kSyntax);
}

bool IsComparison(int32_t code)
{
    return code >= HEvalItems::kEqual && code <= HEvalItems::kGreaterOrEqual;
}

int32_t Negate(int32_t number)
{
    return static_cast<int32_t>(0u - static_cast<uint32_t>(number));
}

} // namespace

int HEvalItem::ApplySign(bool truth) const
{
    if (truth)
        return m_sign;
    return m_sign == kNegated ? 1 : 0;
}

HValue HEvalItem::GetValue() const
{
    int found = 0;
    HValue value = GetTokenValue(m_token, &found);
    if (value.IsEmpty() && !found) {
        if (HObject* object = FindObject(m_token + 1))
            value.SetObject(object);
        else
            value.Clear();
    }
    return value;
}

int HEvalItem::IsTrue() const
{
    return ApplySign(IsTrueValue(GetValue()));
}

int32_t HEvalItem::GetInt() const
{
    HValue value = GetValue();
    int32_t number = value.GetTag() == HValue::kInteger ? value.GetInt() : 0;
    return m_sign == kSubtracted ? Negate(number) : number;
}

void HEvalItems::Parse(const HScriptTokens& tokens, int32_t& position, int depth)
{
    if (depth > kMaxDepth)
        ThrowSyntaxError();
    bool expectOperand = true;
    bool notAllowed = true;
    int32_t pendingSign = kPlain;
    int32_t lastSign = kPlain;
    for (; position < tokens.GetCount(); ++position) {
        const HBasicString<>& token = tokens[position];
        int32_t code = LookupStringTable(kWords, token.GetText(), kOperand, -1);
        if (expectOperand) {
            if (code == kNot && notAllowed) {
                pendingSign = pendingSign == kPlain ? kNegated : kPlain;
                continue;
            }
            if (code == kOpen) {
                auto group = std::make_unique<HEvalItems>(pendingSign, true);
                HEvalItems& nested = *group;
                m_items.push_back(std::move(group));
                nested.Parse(tokens, ++position, depth + 1);
            } else if (code == kOperand) {
                m_items.push_back(std::make_unique<HEvalItem>(pendingSign, token.GetText()));
            } else {
                ThrowSyntaxError();
            }
            lastSign = pendingSign;
            pendingSign = kPlain;
            expectOperand = false;
            if (m_operator == kEqual || m_operator == kNotEqual) {
                bool atEnd = position + 1 >= tokens.GetCount();
                if (m_parenthesised ? atEnd || tokens[position + 1].Compare(")") != 0 : !atEnd)
                    ThrowSyntaxError();
            }
            continue;
        }
        if (IsComparison(code)) {
            if (m_operator != kNone || lastSign == kNegated)
                ThrowSyntaxError();
            m_operator = code;
            notAllowed = false;
        } else if (code == kAnd || code == kOr) {
            if (m_operator != kNone && m_operator != code)
                ThrowSyntaxError();
            m_operator = code;
        } else if (code == kPlus || code == kMinus) {
            if ((m_operator != kNone && m_operator != kSum) || lastSign == kNegated)
                ThrowSyntaxError();
            m_operator = kSum;
            pendingSign = code == kPlus ? kPlain : kSubtracted;
            notAllowed = false;
        } else if (code == kClose && m_parenthesised) {
            return;
        } else {
            ThrowSyntaxError();
        }
        expectOperand = true;
    }
    if (m_parenthesised || expectOperand)
        ThrowSyntaxError();
}

HEvalItems::HEvalItems(const uint8_t* node)
    : HEvalItem(compiled::ReadU16(node + 12), nullptr),
      m_parenthesised(compiled::ReadU16(node + 14) != 0),
      m_operator(static_cast<int16_t>(compiled::ReadU16(node + 8))),
      m_node(node)
{
}

template <class Visit>
void HEvalItems::ForEachItem(Visit visit) const
{
    if (!m_node) {
        for (const auto& item : m_items)
            if (!visit(*item))
                return;
        return;
    }
    HBSBase group(m_node);
    for (const uint8_t* child = group.FirstChild(); child < group.End(); child = HBSBase(child).Next()) {
        HBSBase node(child);
        if (node.Type() == compiled::kGroup) {
            if (!visit(HEvalItems(child)))
                return;
        } else if (!visit(HEvalItem(child[10], HBSString(node.FirstChild()).Text()))) {
            return;
        }
    }
}

template <class Ask>
auto HEvalItems::AskFirst(Ask ask) const
{
    decltype(ask(*this)) answer{};
    bool found = false;
    ForEachItem([&](const HEvalItem& item) {
        answer = ask(item);
        found = true;
        return false;
    });
    if (!found)
        throw HMemoryException();
    return answer;
}

bool HEvalItems::Compare() const
{
    bool all = true;
    bool any = false;
    switch (m_operator) {
    case kNone:
        return AskFirst([](const HEvalItem& item) { return item.IsTrue(); }) != 0;
    case kAnd:
        ForEachItem([&](const HEvalItem& item) {
            any = true;
            all = item.IsTrue() != 0;
            return all;
        });
        return any && all;
    case kOr:
        ForEachItem([&](const HEvalItem& item) {
            any = item.IsTrue() != 0;
            return !any;
        });
        return any;
    case kSum:
        return false;
    default:
        break;
    }
    // A comparison has two items: the first and the last are compared.
    HValue left;
    HValue right;
    ForEachItem([&](const HEvalItem& item) {
        (any ? right : left) = item.GetValue();
        if (!any)
            right = left;
        any = true;
        return true;
    });
    if (!any)
        return false;
    int order = left.Compare(right);
    if (m_operator == kEqual)
        return order == 0;
    if (m_operator == kNotEqual)
        return order != 0;
    if (left.GetTag() != right.GetTag())
        return false;
    switch (m_operator) {
    case kLess:
        return order < 0;
    case kLessOrEqual:
        return order <= 0;
    case kGreater:
        return order > 0;
    default:
        return order >= 0;
    }
}

int32_t HEvalItems::Sum() const
{
    if (m_operator != kNone && m_operator != kSum)
        return 0;
    uint32_t total = 0;
    ForEachItem([&](const HEvalItem& item) {
        total += static_cast<uint32_t>(item.GetInt());
        return true;
    });
    return static_cast<int32_t>(total);
}

int HEvalItems::IsTrue() const
{
    return ApplySign(m_operator == kSum ? Sum() != 0 : Compare());
}

int32_t HEvalItems::GetInt() const
{
    int32_t total = Sum();
    return m_sign == kSubtracted ? Negate(total) : total;
}

HValue HEvalItems::GetValue() const
{
    HValue value;
    if (m_operator == kNone)
        return AskFirst([](const HEvalItem& item) { return item.GetValue(); });
    if (m_operator == kSum)
        value.SetInt(GetInt());
    else
        value.SetInt(IsTrue() ? 1 : 0);
    return value;
}

void HEvalItem::Save(HCompiledWriter& writer) const
{
    writer.WriteOperand(m_token, m_sign);
}

void HEvalItems::Save(HCompiledWriter& writer) const
{
    uint8_t fields[8] = {};
    uint16_t header[4] = {htole16(static_cast<uint16_t>(m_operator)), htole16(static_cast<uint16_t>(m_items.size())),
                          htole16(static_cast<uint16_t>(m_sign)), htole16(m_parenthesised ? 1 : 0)};
    if (m_items.size() > 0xFFFF)
        HTHROW(HServerException, ScriptError::kInternal);
    std::memcpy(fields, header, sizeof fields);
    size_t start = writer.Open(compiled::kGroup, fields);
    for (const auto& item : m_items)
        item->Save(writer);
    writer.Close(start);
}
