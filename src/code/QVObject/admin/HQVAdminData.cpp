// The admin data file (see HQVAdminData.h). Lines end with CR LF as
// written; a line that is neither one of the three words (any case) nor
// ASCII digits alone is passed over.
#include "QVObject/admin/HQVAdminData.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextLines.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "platform/ReplacingFile.h"

namespace {

constexpr const char* kAdminFile = "tx5/data/admin";
constexpr int kCannotWrite = 3;

std::string AdminFilePath()
{
    return std::string(GetUserDirectory().GetText()) + kAdminFile;
}

bool IsDigits(std::string_view line)
{
    return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

void HQVAdminData::Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    std::string text;
    std::error_code error;
    if (!ReadFileBytes(AdminFilePath().c_str(), text)) {
        // Something that is there but cannot be read: half an access list
        // must not let more visitors in than the whole one, and a save would
        // lose it, so nothing of it counts and it is not written over.
        m_unreadable = std::filesystem::exists(AdminFilePath(), error);
        return;
    }
    size_t position = 0;
    std::string_view line;
    if (NextTextLine(text, position, line)) {
        const std::string first(line);
        const size_t colon = first.find(':');
        m_digest = first.substr(0, colon).c_str();
        m_setTime = colon == std::string::npos ? 0 : static_cast<int32_t>(std::atol(first.c_str() + colon + 1));
    }
    while (NextTextLine(text, position, line)) {
        const std::string word(line);
        if (IsDigits(line))
            AddID(static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 10)));
        else if (StrICmp(word.c_str(), "All") == 0)
            m_all = true;
        else if (StrICmp(word.c_str(), "User") == 0)
            m_user = true;
        else if (StrICmp(word.c_str(), "Guest") == 0)
            m_guest = true;
    }
}

void HQVAdminData::Reset()
{
    Load();
    m_all = m_user = m_guest = false;
    m_ids.clear();
}

void HQVAdminData::Save()
{
    Load();
    // Writing over a file that could not be read would lose its password
    // and access list.
    if (m_unreadable)
        HTHROW(HToolsException, kCannotWrite);
    std::string text = std::string(m_digest.GetText()) + ":" + std::to_string(m_setTime) + "\r\n";
    for (const auto& [set, word] : {std::pair{m_all, "All"}, {m_user, "User"}, {m_guest, "Guest"}}) {
        if (set)
            text += std::string(word) + "\r\n";
    }
    for (const uint32_t id : m_ids)
        text += std::to_string(id) + "\r\n";
    ReplacingFile file;
    if (file.Create(AdminFilePath().c_str()) != 0 || file.KeepTargetMode() != 0 ||
        file.Write(text.data(), text.size()) != 0 || file.Commit() != 0)
        HTHROW(HToolsException, kCannotWrite);
}

const HBasicString<>& HQVAdminData::GetPasswordDigest()
{
    Load();
    return m_digest;
}

int32_t HQVAdminData::GetPasswordTime()
{
    Load();
    return m_setTime;
}

void HQVAdminData::SetPassword(const char* digest, int32_t setTime)
{
    Load();
    m_digest = digest;
    m_setTime = setTime;
}

bool HQVAdminData::IsAll()
{
    Load();
    return m_all;
}

bool HQVAdminData::IsUser()
{
    Load();
    return m_user;
}

bool HQVAdminData::IsGuest()
{
    Load();
    return m_guest;
}

const std::vector<uint32_t>& HQVAdminData::GetIDs()
{
    Load();
    return m_ids;
}

void HQVAdminData::AddID(uint32_t id)
{
    if (id != 0)
        m_ids.push_back(id);
}

bool HQVAdminData::IsIdListed(uint32_t id)
{
    Load();
    return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
}
