// The column draft of a CSV import (see HDBCSVFieldDraft.h).
#include "QVObject/db/records/HDBCSVFieldDraft.h"

#include <algorithm>
#include <fstream>

#include "QVObject/db/records/HDBDraftKey.h"
#include "TXTools/strings/HBasicString.h"
#include "platform/ReplacingFile.h"

namespace {

// Drafts may name what users uploaded: no other account reads them.
constexpr mode_t kDraftFileMode = 0600;

} // namespace

HDBCSVFieldDraft::HDBCSVFieldDraft(const char* key, bool reset) : m_key(key ? key : "")
{
    const HDBDraftKey draftKey(m_key.c_str());
    HBasicString<> path;
    if (!m_key.empty() && draftKey.GetSlot() != 0 && draftKey.GetFilePath(path) && draftKey.CreateFolder())
        m_path = std::string(path.GetText()) + ".fid";
    if (reset || m_path.empty())
        return;
    std::ifstream file(m_path, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Add(line.c_str());
    }
}

HDBCSVFieldDraft::~HDBCSVFieldDraft()
{
    Store();
}

void HDBCSVFieldDraft::Store() const
{
    if (m_path.empty())
        return;
    // Lines end as the text files of the system do; a draft that cannot be
    // written leaves the previous list, which the next page shows again.
    std::string bytes;
    for (const std::string& name : m_names)
        bytes += name + "\r\n";
    ReplacingFile file;
    if (file.Create(m_path.c_str()) != 0 || file.SetMode(kDraftFileMode) != 0 ||
        file.Write(bytes.data(), bytes.size()) != 0)
        return;
    file.Commit();
}

void HDBCSVFieldDraft::Add(const char* name)
{
    if (name && !Contains(name))
        m_names.emplace_back(name);
}

void HDBCSVFieldDraft::Remove(const char* name)
{
    if (!name)
        return;
    const auto found = std::find(m_names.begin(), m_names.end(), name);
    if (found != m_names.end())
        m_names.erase(found);
}

bool HDBCSVFieldDraft::Contains(const char* name) const
{
    return name && std::find(m_names.begin(), m_names.end(), name) != m_names.end();
}

bool HDBCSVFieldDraft::ContainsField(uint32_t fieldID) const
{
    return Contains(std::to_string(fieldID).c_str());
}

const char* HDBCSVFieldDraft::GetAt(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_names[static_cast<size_t>(index)].c_str();
}
