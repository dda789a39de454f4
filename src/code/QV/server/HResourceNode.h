// The resource text store: texts shown or logged, looked up by dotted keys in
// a tree of ini-like files under "tx5/res". Each dotted name is a node with
// its own file (logger/basesystem.ini for Logger.BaseSystem); a key a node's
// file lacks is looked up in its ancestors' files. Files are read on first
// use and at most once per process; node and key names ignore ASCII case.
#pragma once

#include <cstddef>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/collections/HHashMapStringToPtr.h"
#include "TXTools/collections/HHashMapStringToString.h"

class HResourceNode {
public:
    // A root node (parent null, empty name) or a child of parent; a child
    // takes its parent's folders, extended by the parent's own name.
    HResourceNode(HResourceNode* parent, const char* name);
    ~HResourceNode();
    HResourceNode(const HResourceNode&) = delete;
    HResourceNode& operator=(const HResourceNode&) = delete;

    // The root's folders (alternate: null for none); clears its loaded flag.
    void SetFolders(const char* folder, const char* alternateFolder);
    // The node at the dotted path below this one, made on the way when
    // create is set; null without a folder, for an empty path or component,
    // or for a component holding a path separator.
    HResourceNode* GetNode(const char* path, bool create);
    // The text of a dotted key (its last component is the key, the rest a
    // node path), searched up through the ancestors with inherit. The empty
    // text when not found; texts stay valid for the life of the tree.
    const char* GetText(const char* key, bool inherit);
    HResourceNode* FindChild(const char* name) const;
    const HBasicString<>& GetName() const { return m_name; }

    // Reads a resource file's bytes into texts: UTF-8 when the first line is
    // a ";" comment holding "coding: utf-8", else Shift_JIS; "key = text"
    // lines, both trimmed; ";" comments; no quoting. A later key replaces an
    // earlier one. Never fails: lines it cannot use are skipped.
    static void ParseResourceFile(const char* bytes, size_t size, HHashMapStringToString& texts);

private:
    void Load();
    // The text of the final key in this node, loading its file first.
    const char* FindOwnText(const char* key);
    bool HasFolder() const { return !m_folder.IsEmpty(); }

    HResourceNode* m_parent;
    bool m_loaded = false;
    HHashMapStringToString m_texts;
    HHashMapStringToPtr m_children;
    // The resource folders the tree started from, and this node's folder
    // below them ("" for the root and its children).
    HBasicString<> m_folder;
    HBasicString<> m_alternateFolder;
    HBasicString<> m_relative;
    HBasicString<> m_name;
};

// The process-wide tree: its root is made on first use (an allocation failure
// throws HToolsException 2). The server sets the folders once per process.
HResourceNode& GetResourceRoot();
bool SetResourceFolders(const char* folder, const char* alternateFolder);
// The text of a dotted key formatted from the arguments, with inheritance.
const char* GetResourceText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The node of a dotted path formatted from the arguments, made when missing.
HResourceNode* GetResourceNode(const char* format, ...) __attribute__((format(printf, 1, 2)));
