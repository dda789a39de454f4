// Running a compiled template in place (nodes in HCompiledNodes.h): each
// node does what its item in the parse tree does. Text and embeds are
// written straight from the file's bytes; a statement runs as a line made
// from its node's words, through the same code as the tree's; conditions
// and arithmetic are evaluated over their nodes. The nodes must have passed
// CheckCompiledBody.
#pragma once

#include <cstdint>

#include "script/HCompiledNodes.h"
#include "script/HScriptTokens.h"

// The run result (HScriptResult) of any item node; 0 for other nodes.
int RunNode(const uint8_t* node);
int RunFlowNode(const uint8_t* node);
// Runs the items of a flow or subroutine node until one answers non-zero.
int RunChildren(const HBSFlow& flow);
// The words of a token list node.
HScriptTokens ReadTokens(const uint8_t* node);
