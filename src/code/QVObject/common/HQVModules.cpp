// The application modules (see HQVModules.h). Settings are read once per
// module object: comment lines begin with ";", a line needs a "=" and a
// key, key and value are trimmed, and a later key replaces an earlier one.
#include "QVObject/common/HQVModules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include "TXTools/files/HFile.h"
#include "TXTools/files/HStdioFile.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr const char* kModuleNames[HQVModules::kModuleCount] = {
    "Basic",    "Project", "WorkFlow", "Report",   "Smart",    "Library", "Schedule", "Where",   "MyFolder",
    "Mail",     "TimeCard", "ToDo",    "Bulletin", "File",     "Address", "UserList", "Link",
};
constexpr int kSettingBuckets = 37;

bool IsAvailableName(const char* name)
{
    return StrICmp(name, "Available") == 0;
}

// Switching modules changes the system for everybody: the administrator's,
// from a posted form (another site can make the browser send a request but
// cannot read the session's form key).
bool MaySwitchModules()
{
    HGeneralSystem* system = GetGeneralSystem();
    return system && system->IsAdmin() && system->IsFormPost();
}

void ReadSetting(const HBasicString<>& line, HHashMapStringToString& settings)
{
    if (line.IsEmpty() || line.GetText()[0] == ';')
        return;
    const int equals = line.Find("=");
    if (equals < 0)
        return;
    HBasicString<> key(line.GetText(), equals);
    HBasicString<> value(line.GetText() + equals + 1, line.GetLength() - equals - 1);
    key.Trim();
    value.Trim();
    if (!key.IsEmpty())
        settings.SetAt(key.GetText(), value.GetText());
}

} // namespace

HBasicString<> HQVModule::GetModulePath() const
{
    HBasicString<> path = GetUserDirectory();
    path += "tx5/module/";
    if (m_index >= 0)
        path += kModuleNames[m_index];
    return path;
}

bool HQVModule::SwitchFileExists() const
{
    struct stat status;
    return m_index >= 0 && stat(GetModulePath().GetText(), &status) == 0 && S_ISREG(status.st_mode);
}

bool HQVModule::IsOn()
{
    if (m_index < 0)
        return false;
    if (m_on == kUnknown)
        m_on = SwitchFileExists() ? kOn : kOff;
    return m_on == kOn;
}

bool HQVModule::IsUsable()
{
    if (m_index < 0)
        return false;
    if (m_usable == kUnknown)
        m_usable = SwitchFileExists() ? kOn : kOff;
    return m_usable == kOn;
}

bool HQVModule::SetAvailable(bool on)
{
    if (m_index < 0)
        return false;
    const bool switched = Switch(on);
    // What this object answers afterwards follows the file: the usable
    // state with the on state, and the settings read anew (a file switched
    // off took them along, one switched on starts empty).
    m_usable = m_on;
    m_settingsLoaded = false;
    m_settings.RemoveAll();
    return switched;
}

bool HQVModule::Switch(bool on)
{
    const HBasicString<> path = GetModulePath();
    const bool present = SwitchFileExists();
    if (on && !present) {
        const int file = open(path.GetText(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        m_on = file >= 0 ? kOn : kOff;
        if (file >= 0)
            close(file);
        return file >= 0;
    }
    if (!on && present) {
        const bool removed = unlink(path.GetText()) == 0;
        m_on = removed ? kOff : kUnknown;
        return removed;
    }
    m_on = on ? kOn : kOff;
    return true;
}

bool HQVModule::LoadSettings()
{
    if (m_settingsLoaded)
        return true;
    HStdioFile file;
    if (!file.Open(GetModulePath().GetText(), HFile::OpenRead | HFile::TypeBinary))
        return false;
    m_settings.RemoveAll();
    m_settings.InitHashTable(kSettingBuckets);
    m_settings.SetCaseSensitive(false);
    try {
        for (HBasicString<> line; file.ReadString(line);)
            ReadSetting(line, m_settings);
    } catch (const HFileException&) {
        m_settings.RemoveAll();
        return false;
    }
    m_settingsLoaded = true;
    return true;
}

const HValue* HQVModule::GetProperty(const char* name)
{
    if (IsAvailableName(name))
        return IsOn() ? &GetTrueValue() : &HValue::GetNullValue();
    HBasicString<> value;
    if (!IsOn() || !LoadSettings() || !m_settings.Lookup(name, value))
        return &HValue::GetNullValue();
    return &m_result.SetString(value);
}

int HQVModule::SetProperty(const char* name, const HValue& value)
{
    if (IsAvailableName(name) && MaySwitchModules())
        SetAvailable(value.GetInt() != 0);
    return 1;
}

HQVModules::HQVModules()
{
    for (int32_t i = 0; i < kModuleCount; ++i)
        m_modules[i].m_index = i;
}

HQVModule* HQVModules::Find(const char* name)
{
    for (int32_t i = 0; i < kModuleCount; ++i) {
        if (StrICmp(name, kModuleNames[i]) == 0)
            return &m_modules[i];
    }
    return nullptr;
}

HObject* HQVModules::GetObject(const char* name)
{
    return Find(name);
}

bool HQVModules::IsAvailable(const char* name)
{
    HQVModule* module = Find(name);
    return module && module->IsOn();
}

bool HQVModules::IsUsable(const char* name)
{
    HQVModule* module = Find(name);
    return module && module->IsUsable();
}

void HQVModules::SetAvailable(int32_t index, bool on)
{
    if (index >= 0 && index < kModuleCount)
        m_modules[index].SetAvailable(on);
}
