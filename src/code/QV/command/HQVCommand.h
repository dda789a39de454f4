// HQVCommand: the module table, the root object "Command" of the page
// scripts. Each row is a module name and the one command object that
// answers for it; the objects are members, made with the table and kept for
// the life of the process ("PApi", the SOAP API's command, is the one of
// the process). Names compare ignoring ASCII case. The table also
// answers two methods that change a property of any object only when the
// change means something, so a page does not mark a stored object modified
// for nothing.
#pragma once

#include "QV/command/HAddressCommand.h"
#include "QV/command/HAlertCommand.h"
#include "QV/command/HBizCommand.h"
#include "QV/command/HCalendarCommand.h"
#include "QV/command/HCloudCommand.h"
#include "QV/command/HDateTimeCommand.h"
#include "QV/command/HDesignCommand.h"
#include "QV/command/HEnqueteCommand.h"
#include "QV/command/HFacilityCommand.h"
#include "QV/command/HHistoryCommand.h"
#include "QV/command/HLinkCommand.h"
#include "QV/command/HLoggerCommand.h"
#include "QV/command/HMailCommand.h"
#include "QV/command/HMessageCommand.h"
#include "QV/command/HMyFolderCommand.h"
#include "QV/command/HNotifyCommand.h"
#include "QV/command/HPersonalCommand.h"
#include "QV/command/HProjectCommand.h"
#include "QV/command/HReportCommand.h"
#include "QV/command/HWorkFlowCommand.h"
#include "QV/command/HFileCommand.h"
#include "QV/command/HRichTextCommand.h"
#include "QV/command/HSampleDataCommand.h"
#include "QV/command/HSchedServiceCommand.h"
#include "QV/command/HSearchCommand.h"
#include "QV/command/HSmartCommand.h"
#include "QV/command/HSystemCommand.h"
#include "QV/command/HTXApiCommand.h"
#include "QV/command/HToDoCommand.h"
#include "QV/command/HUserCommand.h"
#include "QV/command/HUtilCommand.h"
#include "QV/command/HWhereCommand.h"
#include <memory>

#include "objects/model/HObject.h"
#include "script/HJSONCommand.h"
#include "script/HMathCommand.h"
#include "script/HStringCommand.h"

class HQVCommand : public HObject {
public:
    // The database application's objects sit above this library, so the
    // program binds the maker of their table at start; names this table
    // does not know are asked of it.
    using DatabaseCommandsMaker = std::unique_ptr<HObject> (*)();
    static void SetDatabaseCommandsMaker(DatabaseCommandsMaker maker);

    HQVCommand();
    // The command object of the module name; null for an unknown name.
    HObject* GetObject(const char* name) override;
    // "RemovePropertyIfExists" (object, name) and "SetPropertyIfNotEqual"
    // (object, name, value): true when the object changed, false when nothing
    // had to; null with fewer than two arguments, without an object, or for
    // any other method.
    const HValue* Call(const char* method, HArgs& args) override;

private:
    HStringCommand m_string;
    HMathCommand m_math;
    HJSONCommand m_json;
    HPersonalCommand m_personal;
    HSystemCommand m_system;
    HCalendarCommand m_calendar;
    HFacilityCommand m_facility;
    HWhereCommand m_where;
    HDateTimeCommand m_dateTime;
    HEnqueteCommand m_enquete;
    HSchedServiceCommand m_sched;
    HSearchCommand m_search;
    HUtilCommand m_util;
    HCloudCommand m_cloud;
    HNotifyCommand m_notify;
    HRichTextCommand m_richText;
    HAlertCommand m_alert;
    HHistoryCommand m_history;
    HBizCommand m_biz;
    HDesignCommand m_design;
    HLoggerCommand m_logger;
    HSmartCommand m_smart;
    HToDoCommand m_toDo;
    HLinkCommand m_link;
    HUserCommand m_user;
    HMailCommand m_mail;
    HTXApiCommand m_txApi;
    HReportCommand m_report;
    HAddressCommand m_address;
    HMessageCommand m_message;
    HSampleDataCommand m_sampleData;
    HMyFolderCommand m_myFolder;
    HProjectCommand m_project;
    HWorkFlowCommand m_workFlow;
    HFileCommand m_file;
    std::unique_ptr<HObject> m_database;
};

// Binds the maker of the module table to the system object; runs once at
// program start, before the first request.
void InstallCommandObjects();
