// The admin data file (see HQVAdminData.h). Lines end with CR LF as
// written; a line that is neither one of the three words (any case) nor
// ASCII digits alone is passed over.
#include "QVObject/admin/HQVAdminData.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TXTools/HException.h"
#include "TXTools/UserDirectory.h"
#include "TXTools/ZeroTerminatedText.h"
#include "platform/ReplacingFile.h"

namespace {

constexpr const char* kAdminFile = "tx5/data/admin";
constexpr int kCannotWrite = 3;

std::string AdminFilePath()
{
    return std::string(GetUserDirectory().GetText()) + kAdminFile;
}

bool IsDigits(const std::string& line)
{
    return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ReadLine(std::ifstream& file, std::string& line)
{
    if (!std::getline(file, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

} // namespace

void HQVAdminData::Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    std::ifstream file(AdminFilePath(), std::ios::binary);
    std::string line;
    if (ReadLine(file, line)) {
        const size_t colon = line.find(':');
        m_digest = line.substr(0, colon).c_str();
        m_setTime = colon == std::string::npos ? 0 : static_cast<int32_t>(std::atol(line.c_str() + colon + 1));
    }
    while (ReadLine(file, line)) {
        if (IsDigits(line))
            AddID(static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 10)));
        else if (StrICmp(line.c_str(), "All") == 0)
            m_all = true;
        else if (StrICmp(line.c_str(), "User") == 0)
            m_user = true;
        else if (StrICmp(line.c_str(), "Guest") == 0)
            m_guest = true;
    }
    // Reading stopped before the end of something that is there: half an
    // access list must not let more visitors in than the whole one, so
    // nothing of it counts.
    std::error_code error;
    m_unreadable = file.is_open() ? !file.eof() : std::filesystem::exists(AdminFilePath(), error);
    if (m_unreadable) {
        m_all = m_user = m_guest = false;
        m_ids.clear();
        m_digest.Empty();
        m_setTime = 0;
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
