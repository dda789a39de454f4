// The compiled run (see HCompiledRun.h). Depth guards sit where the tree's
// Run and RunItems have theirs, so runaway recursion fails at the same depth
// in both forms; an if chain guards each branch it passes over, as the tree
// runs each elif and else as a block of its own. The nodes are read-only, so
// the variable slots of embeds (what the tree's embeds keep in themselves)
// live in a small table keyed by node address; a slot holds only within the
// round it was filled in, and freeing a compiled body ends the round.
#include "script/HCompiledRun.h"

#include <cstdint>
#include <iterator>
#include <vector>

#include "TXTools/process/HPageOutput.h"
#include "script/HEvalItems.h"
#include "script/HScriptItem.h"
#include "script/RunDepthGuard.h"

namespace {

const uint8_t* FirstChildOf(const uint8_t* node)
{
    return HBSBase(node).FirstChild();
}

int RunTextNode(const uint8_t* node)
{
    HBSString text(FirstChildOf(node));
    GetPageOutput().Write(text.Text(), text.Length());
    return kRunGoOn;
}

struct EmbedSlot {
    const uint8_t* node = nullptr;
    HVariableSlot slot;
};

// Nodes start on four-byte boundaries; the embeds of a loop body a few
// hundred bytes long get slots of their own.
HVariableSlot& SlotOfEmbed(const uint8_t* node)
{
    static EmbedSlot slots[256];
    EmbedSlot& entry = slots[(reinterpret_cast<uintptr_t>(node) >> 2) % std::size(slots)];
    if (entry.node != node)
        entry = EmbedSlot{node, HVariableSlot{}};
    return entry.slot;
}

int RunEmbedNode(const uint8_t* node)
{
    WriteEmbedded(HBSString(FirstChildOf(node)).Text(), &SlotOfEmbed(node));
    return kRunGoOn;
}

int RunStatementNode(const uint8_t* node)
{
    const uint8_t* tokens = FirstChildOf(node);
    const uint8_t* sum = compiled::ReadU16(node + 10) ? HBSBase(tokens).Next() : nullptr;
    HScriptLine line(ReadTokens(tokens), compiled::ReadU16(node + 8), sum);
    return line.Run();
}

int RunBranchNode(const uint8_t* branch, const uint8_t* end)
{
    HBSFlow flow(branch);
    if (!flow.HasFirstChild() || HEvalItems(flow.FirstChild()).IsTrue())
        return RunChildren(flow);
    if (flow.Next() >= end)
        return kRunGoOn;
    RunDepthGuard depth;
    return RunBranchNode(flow.Next(), end);
}

int RunSelectNode(const HBSFlow& select)
{
    const uint8_t* valueNode = select.FirstChild();
    HValue selected = HEvalItems(valueNode).GetValue();
    for (const uint8_t* part = HBSBase(valueNode).Next(); part < select.End(); part = HBSBase(part).Next()) {
        HBSFlow flow(part);
        if (!flow.HasFirstChild() || HEvalItems(flow.FirstChild()).GetValue().Compare(selected) == 0)
            return RunChildren(flow);
    }
    return kRunGoOn;
}

} // namespace

HScriptTokens ReadTokens(const uint8_t* node)
{
    HBSTokens list(node);
    std::vector<HBasicString<>> words;
    words.reserve(list.Count());
    for (const uint8_t* child = list.FirstChild(); child < list.End(); child = HBSBase(child).Next())
        words.push_back(HBSString(child).Copy());
    return HScriptTokens(std::move(words), list.HasLoneSign());
}

int RunChildren(const HBSFlow& flow)
{
    RunDepthGuard depth;
    for (const uint8_t* child = flow.FirstItem(); child < flow.End(); child = HBSBase(child).Next()) {
        if (int result = RunNode(child))
            return result;
    }
    return kRunGoOn;
}

int RunFlowNode(const uint8_t* node)
{
    RunDepthGuard depth;
    HBSFlow flow(node);
    switch (flow.Kind()) {
    case HScriptFlow::kFor:
        return RunForLoop(ReadTokens(flow.FirstChild()), [&flow] { return RunChildren(flow); });
    case HScriptFlow::kForEach:
        return RunForEachLoop(ReadTokens(flow.FirstChild()), [&flow] { return RunChildren(flow); });
    case HScriptFlow::kIf:
        return flow.FirstChild() < flow.End() ? RunBranchNode(flow.FirstChild(), flow.End()) : kRunGoOn;
    case HScriptFlow::kSelect:
        return RunSelectNode(flow);
    case HScriptFlow::kPlain:
    case HScriptFlow::kElse:
    case HScriptFlow::kCase:
    case HScriptFlow::kDefault:
        return RunChildren(flow);
    default:
        return kRunGoOn;
    }
}

int RunNode(const uint8_t* node)
{
    switch (HBSBase(node).Type()) {
    case compiled::kText:
        return RunTextNode(node);
    case compiled::kStatement:
        return RunStatementNode(node);
    case compiled::kEmbed:
        return RunEmbedNode(node);
    case compiled::kFlow:
        return RunFlowNode(node);
    case compiled::kInclude:
        return RunIncludeNamed(HBSString(FirstChildOf(node)).Copy());
    default:
        return kRunGoOn;
    }
}
