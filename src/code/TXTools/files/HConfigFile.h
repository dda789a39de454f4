// Ini-style settings files: an ordered table of named sections, each an
// ordered map from key to typed value. A file is read as UTF-8 when its first
// line is the coding comment and as Shift_JIS otherwise; it is always written
// back as UTF-8, into a temporary sibling that then replaces it in one step,
// so a reader never sees a half-written file.
#pragma once

#include <memory>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/files/HConfigSection.h"
#include "TXTools/process/HException.h"
#include "TXTools/collections/HHashMapStringToPtr.h"

class HStdioFile;

class HConfigFile {
public:
    HConfigFile() = default;
    // Loads path; a failed load throws the HFileException it reported.
    explicit HConfigFile(const char* path);
    HConfigFile(const HConfigFile&) = delete;
    HConfigFile& operator=(const HConfigFile&) = delete;
    virtual ~HConfigFile();

    // Replaces the contents by the file's and keeps path even when the load
    // fails. 1 on success; 0 with the failure copied into error (when given),
    // the sections completed before a read failure staying loaded.
    virtual int Load(const char* path, HFileException* error = nullptr);
    // Writes every section (null path: the path of the last Load). 1 on
    // success; 0 when the file cannot be made, with the cause in error. A
    // write failure is copied into error, or thrown on without one. The old
    // file stays untouched unless the whole new one was written. An empty key,
    // or a key or string value holding LF, cannot be read back and throws
    // HInvalidArgumentException before the file is touched; whatever Load
    // read can be saved and reads back the same.
    virtual int Save(const char* path = nullptr, HFileException* error = nullptr);
    virtual const HBasicString<>& GetPath() const { return m_path; }
    virtual int GetSectionCount() const { return m_sections.GetCount(); }
    // Deletes every section.
    virtual void RemoveAll();
    virtual bool HasSection(const char* name) const;
    // The section of that name: a null or empty name throws
    // HInvalidArgumentException, an absent one HNotFoundException.
    virtual HConfigSection& GetSection(const char* name);
    // As above, but with create an absent section is appended empty. A name
    // holding LF cannot be written as a header and throws
    // HInvalidArgumentException.
    virtual HConfigSection& GetSection(const char* name, bool create);
    // Deletes the section; an absent one is no error.
    virtual void RemoveSection(const char* name);

    // True when the file's first line (after a UTF-8 byte-order mark) is a
    // ";" comment holding "coding: utf-8" followed by a blank or its end.
    static bool ReadCodingComment(HStdioFile& file);
    // Reads the next line without its line end, as UTF-8 (malformed
    // sequences repaired) or decoded from Shift_JIS; false at the end.
    static bool ReadConfigLine(HStdioFile& file, bool utf8, HBasicString<>& line);
    // Splits an entry line into its key and value texts; false for a line
    // that is not an entry (no "=", an empty key, text after a quoted key).
    static bool ParseEntry(const char* line, HBasicString<>& key, HBasicString<>& value);
    // Reads one key or value token up to stop (0 for none), ";" or the end,
    // with quoted stretches and backslash escapes; returns where it ended:
    // at stop or ";", just behind a closing quote, or at the terminating zero.
    static const char* ReadToken(const char* text, char stop, HBasicString<>& out);
    // The text as written for a key or a string value: quoted and escaped
    // when ReadToken would otherwise read it differently (a text holding LF
    // cannot be written at all).
    static void QuoteText(const char* text, HBasicString<>& out);

private:
    // Puts a section read from a file under its name; a section of the same
    // name keeps its place but is replaced as a whole.
    void StoreSection(std::unique_ptr<HConfigSection>& section);
    void ReadSections(HStdioFile& file);
    void WriteText(HBasicString<>& text) const;
    static HConfigSection* SectionAt(void* pointer) { return static_cast<HConfigSection*>(pointer); }

    HBasicString<> m_path;
    HHashMapStringToPtr m_sections;
};
