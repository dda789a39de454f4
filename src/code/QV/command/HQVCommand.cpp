// The rows of the module table, tested in order, and its two property
// methods.
#include "QV/command/HQVCommand.h"

#include <memory>

#include "QV/papi/HPApiCommand.h"
#include "QV/system/root/HQVSystem.h"

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/model/SharedValues.h"

namespace {

const HValue& SharedBoolean(bool value)
{
    return value ? GetTrueValue() : GetFalseValue();
}

bool RemoveIfNotEmpty(HObject& object, const char* name)
{
    if (object.GetProperty(name)->IsEmpty())
        return false;
    object.RemoveProperty(name);
    return true;
}

bool SetIfNotEqual(HObject& object, const char* name, const HValue& value)
{
    if (value.IsEmpty())
        return RemoveIfNotEmpty(object, name);
    if (object.GetProperty(name)->Compare(value) == 0)
        return false;
    object.SetProperty(name, value);
    return true;
}

HQVCommand::DatabaseCommandsMaker g_databaseCommandsMaker = nullptr;

} // namespace

void HQVCommand::SetDatabaseCommandsMaker(DatabaseCommandsMaker maker)
{
    g_databaseCommandsMaker = maker;
}

HQVCommand::HQVCommand()
{
    if (g_databaseCommandsMaker)
        m_database = g_databaseCommandsMaker();
}

HObject* HQVCommand::GetObject(const char* name)
{
    if (StrICmp(name, "PApi") == 0)
        return &HPApiCommand::Instance();
    const struct {
        const char* name;
        HObject* object;
    } rows[] = {
        {"String", &m_string},
        {"Math", &m_math},
        {"JSON", &m_json},
        {"Personal", &m_personal},
        {"System", &m_system},
        {"Calendar", &m_calendar},
        {"Facility", &m_facility},
        {"Where", &m_where},
        {"DateTime", &m_dateTime},
        {"Enquete", &m_enquete},
        {"Sched", &m_sched},
        {"Search", &m_search},
        {"Util", &m_util},
        {"Cloud", &m_cloud},
        {"Notify", &m_notify},
        {"RichText", &m_richText},
        {"Alert", &m_alert},
        {"History", &m_history},
        {"Biz", &m_biz},
        {"Design", &m_design},
        {"Logger", &m_logger},
        {"Smart", &m_smart},
        {"ToDo", &m_toDo},
        {"Link", &m_link},
        {"User", &m_user},
        {"Mail", &m_mail},
        {"TXApi", &m_txApi},
        {"Report", &m_report},
        {"Address", &m_address},
        {"Message", &m_message},
        {"SampleData", &m_sampleData},
        {"MyFolder", &m_myFolder},
        {"Project", &m_project},
        {"WorkFlow", &m_workFlow},
        {"File", &m_file},
    };
    for (const auto& row : rows) {
        if (StrICmp(name, row.name) == 0)
            return row.object;
    }
    return m_database ? m_database->GetObject(name) : nullptr;
}

const HValue* HQVCommand::Call(const char* method, HArgs& args)
{
    const bool remove = StrICmp(method, "RemovePropertyIfExists") == 0;
    if (!remove && StrICmp(method, "SetPropertyIfNotEqual") != 0)
        return &HValue::GetNullValue();
    HObject* object = args.GetCount() >= 2 ? args.GetAt(0)->GetObject() : nullptr;
    if (!object)
        return &HValue::GetNullValue();
    // A copy: the text form of a non-text name is overwritten by later calls.
    const HBasicString<> name(args.GetAt(1)->GetString());
    const char* text = name.GetText();
    const bool changed = remove ? RemoveIfNotEmpty(*object, text) : SetIfNotEqual(*object, text, *args.GetAt(2));
    return &SharedBoolean(changed);
}

void InstallCommandObjects()
{
    HQVSystem::SetCommandTableMaker([]() -> std::unique_ptr<HObject> { return std::make_unique<HQVCommand>(); });
}
