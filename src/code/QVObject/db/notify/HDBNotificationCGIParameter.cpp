// The settings of a notification form reader (see
// HDBNotificationCGIParameter.h).
#include "QVObject/db/notify/HDBNotificationCGIParameter.h"

#include "TXTools/values/HValue.h"
#include "objects/model/HVector.h"

namespace {

std::string TextOf(const char* text) { return text ? text : ""; }

template <class Take>
void EveryValue(HVectorIterator* walk, Take take)
{
    while (walk && walk->HasNext()) {
        const HValue* value = walk->GetNext();
        if (value && !value->IsEmpty())
            take(*value);
    }
}

} // namespace

HDBNotificationParameters ReadNotificationParameters(HDBNotificationCGIParameter& reader)
{
    HDBNotificationParameters parameters;
    parameters.name = TextOf(reader.GetName());
    parameters.type = reader.GetType();
    parameters.fid = TextOf(reader.GetFIDText());
    if (const HValue* value = reader.GetValue())
        parameters.value = *value;
    parameters.expr = TextOf(reader.GetExpr());
    if (parameters.type == HDBNotificationCondition::kReminder) {
        parameters.remindDaySpanValue = reader.GetDaySpanValue();
        parameters.internalData = TextOf(reader.GetInternalData());
    } else {
        parameters.daySpanValue = reader.GetCheckedDaySpanValue();
    }
    parameters.daySpanExpr = TextOf(reader.GetDaySpanExpr());
    parameters.dayValue = static_cast<int32_t>(reader.GetDayValue());
    parameters.internalSubject = TextOf(reader.GetInternalSubject());
    EveryValue(reader.GetInternalUIDs(), [&](const HValue& entry) { parameters.internalUIDs.push_back(entry); });
    EveryValue(reader.GetMentionUIDs(), [&](const HValue& entry) { parameters.mentionUIDs.push_back(entry); });
    parameters.creator = reader.GetCreator();
    parameters.worker = reader.GetWorker();
    parameters.event = reader.GetEvent();
    parameters.url = reader.GetURL();
    parameters.record = reader.GetRecord();
    parameters.recordComment = reader.GetRecordComment();
    parameters.subject = TextOf(reader.GetSubject());
    parameters.footer = TextOf(reader.GetFooter());
    EveryValue(reader.GetUIDs(), [&](const HValue& id) { parameters.uids.push_back(id.GetDWord()); });
    EveryValue(reader.GetAddresses(), [&](const HValue& address) {
        const char* text = address.GetString();
        parameters.addresses.emplace_back(text ? text : "");
    });
    EveryValue(reader.GetListedFields(), [&](const HValue& id) { parameters.fids.push_back(id.GetDWord()); });
    return parameters;
}
