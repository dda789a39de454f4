// HLoggerCommand: the command object "Logger" of the administration pages:
// the operation log's viewer list, records that pages write, the switches
// of single operations, the storage limit and old day files. Reading and
// changing the log is the administrator's; the settings change only from
// the administrator's posted form (checked by the log's own settings code).
#pragma once

#include "QV/command/HCommandBase.h"
#include "QVObject/admin/HLogRecordList.h"

class HLoggerCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // (date): the viewer list of that day.
    const HValue* GetList(HArgs& args);
    // (outcome, user id, application, application label, operation, level,
    // detail): a record of the acting user.
    const HValue* Record(HArgs& args);
    const HValue* IsEnableEvent(HArgs& args);
    const HValue* SetEnableEvent(HArgs& args);
    const HValue* GetStoreLimit(HArgs& args);
    const HValue* SetStoreLimit(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* Export(HArgs& args);
    const HValue* SaveConfig(HArgs& args);

private:
    HLogRecordList m_list;
};
