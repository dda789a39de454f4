// HReportCommand: the command object "Report", the script face of the
// report application: the working draft and saved drafts, reports and
// their receivers, comments, read marks and subscriptions, the form's
// items, saved queries and the search draft, the managers, the personal
// display settings and the CSV import. Each method reads its arguments and
// the request's parameters and calls one operation of the report logic,
// which checks who may do it before anything changes.
#pragma once

#include "QV/command/HCommandBase.h"

class HReportCommand : public HCommandBase {
public:
    HReportCommand();
    ~HReportCommand() override;
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* GetDraft(HArgs& args);
    const HValue* ClearDraft(HArgs& args);
    const HValue* InitDraft(HArgs& args);
    const HValue* SetDraft(HArgs& args);
    const HValue* CheckDraft(HArgs& args);
    const HValue* SetDraftNotify(HArgs& args);
    const HValue* SetDraftCompany(HArgs& args);
    const HValue* EntryDraftReport(HArgs& args);
    const HValue* ModifyDraftReport(HArgs& args);
    const HValue* DeleteDraftReport(HArgs& args);
    const HValue* Entry(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* AddNotify(HArgs& args);
    const HValue* RemoveNotify(HArgs& args);
    const HValue* AddComment(HArgs& args);
    const HValue* DeleteComment(HArgs& args);
    const HValue* Public(HArgs& args);
    const HValue* Private(HArgs& args);
    const HValue* CleanNotifiedData(HArgs& args);
    const HValue* Read(HArgs& args);
    const HValue* Subscribe(HArgs& args);
    const HValue* Unsubscribe(HArgs& args);
    const HValue* SetException(HArgs& args);
    const HValue* IsException(HArgs& args);
    const HValue* SetPersonalView(HArgs& args);
    const HValue* ClearPersonalArgs(HArgs& args);
    const HValue* GetPersonalArg(HArgs& args);
    const HValue* SetPersonalArg(HArgs& args);
    const HValue* SetFixedItem(HArgs& args);
    const HValue* AddItem(HArgs& args);
    const HValue* ModifyItem(HArgs& args);
    const HValue* DeleteItem(HArgs& args);
    const HValue* AddQuery(HArgs& args);
    const HValue* ModifyQuery(HArgs& args);
    const HValue* DeleteQuery(HArgs& args);
    const HValue* SetSearchCondition(HArgs& args);
    const HValue* GetSearchDraft(HArgs& args);
    const HValue* IsManager(HArgs& args);
    const HValue* AccessManage(HArgs& args);
    const HValue* SetManager(HArgs& args);
    const HValue* AccessRead(HArgs& args);
    const HValue* IsAccess(HArgs& args);
    const HValue* DeleteAll(HArgs& args);
    const HValue* ImportCSV(HArgs& args);
    const HValue* GetCreatorQuery(HArgs& args);
    const HValue* SetNotify(HArgs& args);
    const HValue* ContainsUser(HArgs& args);
    const HValue* SearchScheduleDate(HArgs& args);
    const HValue* RemoveDraftCompany(HArgs& args);
    const HValue* IsNoUpdateNotify(HArgs& args);
    const HValue* SimpleReply(HArgs& args);
};
