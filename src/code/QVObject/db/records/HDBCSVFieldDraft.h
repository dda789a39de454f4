// HDBCSVFieldDraft: which columns a CSV file to be imported holds, kept
// between the requests of a page import beside the uploaded file: field ids
// in decimal and the record-information names "RNumber", "Creator",
// "CTime", "Modifier", "MTime". The list lives in the draft key's file
// followed by ".fid", one name a line, and is written back, replaced in one
// step, when the draft object ends; a key that gives no file (empty, or not
// the acting user's) keeps the list in memory only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HDBCSVFieldDraft {
public:
    // reset starts empty; otherwise the stored list is read when there is one.
    HDBCSVFieldDraft(const char* key, bool reset);
    virtual ~HDBCSVFieldDraft();
    HDBCSVFieldDraft(const HDBCSVFieldDraft&) = delete;
    HDBCSVFieldDraft& operator=(const HDBCSVFieldDraft&) = delete;

    // Appends the name unless it is there (exact compare).
    void Add(const char* name);
    void Remove(const char* name);
    bool Contains(const char* name) const;
    bool ContainsField(uint32_t fieldID) const;
    // Null past the end.
    const char* GetAt(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_names.size()); }
    bool HasFile() const { return !m_path.empty(); }

private:
    void Store() const;

    std::string m_key;
    std::vector<std::string> m_names;
    // The ".fid" file; empty for a draft in memory only.
    std::string m_path;
};
