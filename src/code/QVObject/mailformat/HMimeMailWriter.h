// HMimeMailWriter: a mail given as named fields (header values, a body text,
// attachment files) written out as a complete Internet message, as the
// mail-save job stores mails. Texts are UTF-8 and go out in the Japanese mail
// form (see SavedMailText.h). Attachments stream from their files in blocks,
// so a large one is never held whole. Nothing is dot-stuffed: a saved file
// never travels as SMTP DATA.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TXTools/strings/HBasicString.h"

class HFile;

// The main and sub type of a file-name extension (without its dot); false
// when the extension is unknown.
using HMimeTypeLookup = bool (*)(const char* extension, HBasicString<>& mainType, HBasicString<>& subType);

class HMimeMailWriter {
public:
    void AddTo(const char* text) { AddHeader("To", text); }
    void AddCc(const char* text) { AddHeader("Cc", text); }
    void AddBcc(const char* text) { AddHeader("Bcc", text); }
    // Nothing happens when name or text is missing.
    void AddField(const char* name, const char* text) { AddHeader(name, text); }
    void AddHeader(const char* name, const char* text);
    void SetFrom(const char* text) { SetField("From", text); }
    void SetSubject(const char* text) { SetField("Subject", text); }
    // Only the first body text is written.
    void AddContents(const char* text) { AddHeader("Contents", text); }
    // Nothing for an empty path; without a type, TypeFromExtension of the
    // path with the lookup set (null: every type is unknown).
    void AddAttachment(const char* path, const char* displayName = nullptr, const char* type = nullptr);
    // 1 (the default): file names as RFC 2231 parameters; any other value a
    // quoted RFC 2047 word.
    void SetFileNameMode(int32_t mode) { m_fileNameMode = mode; }
    void SetTypeLookup(HMimeTypeLookup lookup) { m_lookup = lookup; }

    // Writes the message into out and flushes it: 1, or 0 when an attachment
    // is missing or cannot be read (GetFailedAttachment names it; out then
    // holds the message up to that part). File errors throw HFileException.
    int Write(HFile& out);
    // Writes the message to path through a temporary file beside it that
    // takes its place only when complete: true, or false (nothing at path
    // changed, no temporary file left) when Write gives 0 or the file cannot
    // be made. File errors of the writing throw after the same clean-up.
    bool WriteFile(const char* path);
    const std::string& GetFailedAttachment() const { return m_failedAttachment; }

    // "main/sub" of the extension of path, "application/octet-stream" when
    // there is none or lookup does not know it.
    static std::string TypeFromExtension(const char* path, HMimeTypeLookup lookup);
    // The part of the file name behind its last dot; empty without one.
    static std::string GetExtension(const char* path);
    // The file name of the path with its extension.
    static std::string GetFileName(const char* path);
    // 60 to 68 characters of the boundary alphabet (no double quote).
    static std::string MakeBoundary();

private:
    void SetField(const char* name, const char* text);
    const std::string* First(const char* name) const;
    void WriteHeaderLines(HFile& out) const;
    void WriteTextPart(HFile& out, const std::string& boundary) const;
    bool WriteAttachmentPart(HFile& out, const std::string& boundary, size_t index);
    bool WriteMessagePart(HFile& out, const std::string& boundary, const std::string& path);
    bool StreamBase64(HFile& out, const std::string& path);

    std::map<std::string, std::vector<std::string>> m_fields;
    int32_t m_fileNameMode = 1;
    HMimeTypeLookup m_lookup = nullptr;
    std::string m_failedAttachment;
};
