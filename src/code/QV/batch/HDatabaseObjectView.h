// The object view of the database job ("-exec view"): stored objects of one
// store as an indented tree in the job's log, named by id ("-oid") or by a
// dotted path from the root ("-obj"), "-r" levels deep, "-prop" keeping one
// name. Values of secret properties (passwords, tokens) are masked.
#pragma once

#include <functional>
#include <string>

#include "TXTools/strings/HBasicString.h"

class HDatabase;
class HObject;
class HPersist;

class HDatabaseObjectView {
public:
    using Writer = std::function<void(const char* line)>;

    HDatabaseObjectView(HDatabase& store, int depth, const char* propertyFilter, Writer writer, Writer errorWriter);

    // 1 shown, 0 not found or not a stored object.
    int ViewObjectById(uint32_t id);
    int ViewObjectByPath(const char* path);

    // Whether a property's value is a secret that no log may hold: stored
    // names with a leading "_" that name a password, token or secret.
    static bool IsSecretName(const char* name);

private:
    void PrintContents(HObject* object);
    void PrintTarget(HPersist* target);
    void PrintCollection(HObject* collection);
    bool Descends() const { return m_depth < 0 || static_cast<int>(m_indent.size()) < m_depth; }
    bool Shown(const char* name) const;
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    static std::string CountText(HObject* object);

    HDatabase& m_store;
    int m_depth;
    std::string m_filter;
    Writer m_writer;
    Writer m_errorWriter;
    std::string m_indent;
};
