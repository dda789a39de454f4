// HCompiledWriter: builds the bytes of a compiled template file in memory
// (see HCompiledNodes.h). A node is opened with its header, its children are
// written, and closing it fills in its size; the caller writes the finished
// bytes to disk in one go, so no half-built file is ever visible. Counts and
// sizes that do not fit their fields are refused (HServerException), which
// leaves that template uncached rather than wrong.
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/strings/HBasicString.h"

class HScriptTokens;

class HCompiledWriter {
public:
    // Starts the file: magic, a length filled in by Finish, the time stamp.
    explicit HCompiledWriter(uint32_t sourceTime);

    // Opens a node of the type; fields are the header bytes after the common
    // part (8 bytes), their size given by the type. Returns the node's start.
    size_t Open(uint16_t type, const uint8_t* fields = nullptr);
    void Close(size_t start);
    // A flow node (or, with type kSubroutine, a subroutine node).
    size_t OpenFlow(uint16_t type, uint8_t kind, bool hasFirstChild);
    // Sets the item count of a flow node opened at start.
    void SetFlowCount(size_t start, size_t count);

    void WriteString(const char* text, int length);
    void WriteString(const HBasicString<>& text) { WriteString(text.GetText(), text.GetLength()); }
    void WriteTokens(const HScriptTokens& tokens);
    // An operand: its token (as the expression reads it, up to a zero byte).
    void WriteOperand(const char* token, int32_t sign);
    // An empty token list: the first child of a page root.
    void WriteEmptyTokens();

    // The whole file with its length set.
    const std::string& Finish();

private:
    void PutU16(size_t at, uint32_t value);
    void PutU32(size_t at, uint64_t value);

    std::string m_bytes;
};
