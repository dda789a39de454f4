// The compiled template files (".txs", format in HCompiledNodes.h): one per
// page and one per include, kept where the template loader says, and used
// only while the time stamp inside equals the template's modification time.
// A file is outside input: it is checked whole before any of it is used,
// and anything that is not exactly what the writer makes (another version,
// a truncated or damaged file) is refused, so the caller parses the
// template instead. Files are replaced atomically, so a request never reads
// a half-written one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

class HCompiledWriter;

// The modification time of the named template, taken before it is read so
// that an edit made while the request runs is not hidden by the compiled
// file written at its end; none when the template is missing.
std::optional<uint32_t> GetSourceTime(const char* name);
// Writes the named template's compiled file, stamped with the time its
// template had when it was read, with write (which adds the nodes after
// the header). 1 when a new file was written; 0 when the file is current or
// on any failure (nothing is left behind then).
int SaveCompiled(const char* name, uint32_t sourceTime, const std::function<void(HCompiledWriter&)>& write);
// Reads the named template's compiled file: its root node, with its
// subroutines registered, and body set to the file's body (malloc'd; the
// caller frees it once nothing can run it any more). Null when the file is
// missing, stale (checked only with checkTime) or not a valid file.
const uint8_t* LoadCompiled(const char* name, bool checkTime, uint8_t*& body);
// The root node of a compiled file's body, or null when the body is not
// exactly what the writer makes. Registers nothing.
const uint8_t* CheckCompiledBody(const uint8_t* body, size_t length);
// Registers the subroutine nodes from first on (the first definition of a
// name wins); the root node after them.
const uint8_t* RegisterCompiledSubs(const uint8_t* first, const uint8_t* end);
