// HQVModules: the seventeen application modules, each switched on exactly
// while its switch file "tx5/module/<name>" exists; the file's key=value
// lines are the module's settings. Templates read "Available" and settings
// through the root object's "Modules"; code builds its own table for one
// operation and asks IsAvailable or IsUsable. Every answer is cached for
// the life of the object, so a request asks the file system once per module;
// a switch through the object renews its answers about that module.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/collections/HHashMapStringToString.h"
#include "objects/model/HObject.h"

class HQVModule : public HObject {
public:
    explicit HQVModule(int32_t index = -1) : m_index(index) {}

    // "Available": the shared true value when on, else null. Another name:
    // the module's setting of that key (ASCII case ignored), null when the
    // module is off or the key missing.
    const HValue* GetProperty(const char* name) override;
    // "Available" switches the module on (non-zero) or off; only the
    // administrator may, and anything else is ignored without a word.
    int SetProperty(const char* name, const HValue& value) override;
    using HObject::SetProperty;

    bool IsOn();
    bool IsUsable();
    // Creates or deletes the switch file (with the settings in it); false
    // when the file system refused. The object's usable state and settings
    // follow the switch.
    bool SetAvailable(bool on);
    HBasicString<> GetModulePath() const;

private:
    friend class HQVModules;
    enum { kUnknown = -1, kOff = 0, kOn = 1 };

    bool SwitchFileExists() const;
    // The file change alone, with the on state it leaves.
    bool Switch(bool on);
    bool LoadSettings();

    int32_t m_index;
    int32_t m_on = kUnknown;
    int32_t m_usable = kUnknown;
    bool m_settingsLoaded = false;
    HHashMapStringToString m_settings;
    HValue m_result;
};

class HQVModules : public HObject {
public:
    static constexpr int kModuleCount = 17;

    HQVModules();

    // The module of that table name (ASCII case ignored), else null.
    HObject* GetObject(const char* name) override;
    bool IsAvailable(const char* name);
    bool IsUsable(const char* name);
    // Switches the module of that table index; other indices are ignored.
    void SetAvailable(int32_t index, bool on);

private:
    HQVModule* Find(const char* name);

    HQVModule m_modules[kModuleCount];
};
