// HServerFileAction: one file operation that a request queued on the system
// object, carried out only after every store has committed. It holds plain
// paths (and, for a saved upload, the request's upload item, not owned), so
// that a queued action never depends on objects that may be gone by then.
#pragma once

#include "TXTools/strings/HBasicString.h"

class HUploadedFile;

class HServerFileAction {
public:
    enum Kind { kNone = 0, kSaveUpload = 1, kCopy = 2, kMove = 3, kRemove = 4 };

    // False, nothing kept, when a path the kind needs is empty.
    bool Set(Kind kind, const char* first, const char* second, HUploadedFile* upload);
    // Carries the action out. HServerException 201 (upload), 202 (copy) or
    // 203 (move) when the target's folder cannot be made or the file not put
    // there, 10302 when a copied or moved source is gone; a failed removal is
    // ignored.
    void Execute() const;

    Kind GetKind() const { return m_kind; }
    // The destination for an upload, the source for a copy or move, the file
    // for a removal.
    const HBasicString<>& GetFirstPath() const { return m_first; }
    // The destination of a copy or move.
    const HBasicString<>& GetSecondPath() const { return m_second; }
    // The path this action makes (upload, copy and move); null for a removal.
    const HBasicString<>* GetTarget() const;

private:
    Kind m_kind = kNone;
    HBasicString<> m_first;
    HBasicString<> m_second;
    HUploadedFile* m_upload = nullptr;
};
