// The command object "ToDo" (see HToDoCommand.h).
#include "QV/command/HToDoCommand.h"

#include "QV/server/ArgumentLookups.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/PersonalRoot.h"
#include "QVObject/todo/ToDoLogic.h"
#include "TXTools/process/HException.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "script/ScriptNames.h"

namespace {

HBasicString<> Text(const char* name)
{
    return HBasicString<>(RequestParameter(name).GetString());
}

// The integer of every request parameter of that name.
struct AllIDs : HDWordArray {
    explicit AllIDs(const char* name) { GetArgumentIDs(name, GetRequestArgs(), *this); }
};

// The due date of the form: none with "NoLimit", else the page's
// "LimitDate", which must be a date (HServerException 10401).
HDate FormLimitDate()
{
    if (RequestParameter("NoLimit").GetInt() != 0)
        return HDate::None();
    const HValue limit = LookupValue("LimitDate");
    const HDate date = *limit.GetDate();
    if (!date.IsValid())
        throw HServerException(10401, nullptr, __LINE__);
    return date;
}

// The values of the entry form; the texts stay alive in the holder.
struct FormValues {
    HBasicString<> name = Text("Name");
    HBasicString<> category = Text("Category");
    HBasicString<> memo = Text("Memo");
    HBasicString<> fromApp = Text("FromApp");
    HToDoLogic::ToDoValues values;

    explicit FormValues(const HDate& limit, bool withApplication)
    {
        values.name = name.GetText();
        values.category = category.GetText();
        values.memo = memo.GetText();
        values.limitDate = limit;
        values.priority = RequestParameter("Priority").GetInt();
        if (withApplication) {
            values.fromApp = fromApp.GetText();
            values.eid = RequestParameter("EID").GetInt();
            values.mid = RequestParameter("MID").GetInt();
            values.dbid = RequestParameter("DBID").GetInt();
        }
    }
};

} // namespace

const HValue* HToDoCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HToDoCommand> table[] = {
        {"Entry", 0, &HToDoCommand::Entry},
        {"Modify", 0, &HToDoCommand::Modify},
        {"Finish", 0, &HToDoCommand::Finish},
        {"CancelFinished", 0, &HToDoCommand::CancelFinished},
        {"Delete", 0, &HToDoCommand::Delete},
        {"SetUserCategory", 0, &HToDoCommand::SetUserCategory},
        {"Draft", 0, &HToDoCommand::Draft},
        {"DeleteHistoryAll", 0, &HToDoCommand::DeleteHistoryAll},
        {"IDDraft", 0, &HToDoCommand::IDDraft},
        {"ConvertToDoHistory", 0, &HToDoCommand::ConvertToDoHistory},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HToDoCommand::Entry(HArgs&)
{
    const FormValues form(FormLimitDate(), true);
    return CommandInt(static_cast<int32_t>(HToDoLogic::AddToDo(form.values, false)));
}

const HValue* HToDoCommand::Modify(HArgs&)
{
    const FormValues form(FormLimitDate(), false);
    HToDoLogic::ModifyToDo(RequestParameter("dTID").GetDWord(), form.values, RequestParameter("Finished").GetInt() != 0);
    return CommandNull();
}

const HValue* HToDoCommand::Finish(HArgs&)
{
    HToDoLogic::SetFinishToDos(AllIDs("ID"), true);
    return CommandNull();
}

const HValue* HToDoCommand::CancelFinished(HArgs&)
{
    HToDoLogic::SetFinish(RequestParameter("ID").GetDWord(), false);
    return CommandNull();
}

const HValue* HToDoCommand::Delete(HArgs&)
{
    HToDoLogic::RemoveToDos(AllIDs("ID"));
    return CommandNull();
}

const HValue* HToDoCommand::SetUserCategory(HArgs&)
{
    HToDoLogic::SetCategories(Text("Category").GetText());
    return CommandNull();
}

const HValue* HToDoCommand::Draft(HArgs&)
{
    HObject* draft = GetChildObject(HPersonalLogic::GetDraft(), "ToDo", IFACE_TARGET, HTarget::kClassName);
    if (!draft)
        throw HServerException(501, nullptr, __LINE__);
    for (const char* name : {"Name", "Category", "Memo"})
        draft->SetProperty(name, Text(name).GetText());
    if (!RequestParameter("FromApp").IsEmpty()) {
        draft->SetProperty("FromApp", Text("FromApp").GetText());
        for (const char* name : {"EID", "MID", "DBID"})
            draft->SetProperty(name, HValue().SetInt(RequestParameter(name).GetInt()));
    }
    draft->SetProperty("Priority", HValue().SetInt(RequestParameter("Priority").GetInt()));
    if (RequestParameter("NoLimit").GetInt() != 0) {
        draft->RemoveProperty("LimitDate");
        return CommandNull();
    }
    FormLimitDate();
    draft->SetProperty("LimitDate", RequestParameter("LimitDate"));
    return CommandNull();
}

const HValue* HToDoCommand::DeleteHistoryAll(HArgs&)
{
    HToDoLogic::DeleteHistoryAll();
    return CommandNull();
}

const HValue* HToDoCommand::IDDraft(HArgs&)
{
    HToDoLogic::SetDraftIDs(AllIDs("ID"));
    return CommandNull();
}

const HValue* HToDoCommand::ConvertToDoHistory(HArgs&)
{
    HToDoLogic::ConvertToDoHistory();
    return CommandNull();
}
