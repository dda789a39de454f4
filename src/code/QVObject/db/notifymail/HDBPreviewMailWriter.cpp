// The notification mail preview (see HDBPreviewMailWriter.h).
#include "QVObject/db/notifymail/HDBPreviewMailWriter.h"

#include <cstdio>

#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/notify/DBRecipientRights.h"
#include "QVObject/db/notify/HDBNotificationCGIParameter.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/search/DBSearchCondition.h"
#include "TXTools/strings/HBasicString.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/HVector.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HProperties.h"
#include "script/HScriptHost.h"
#include "script/TextEscapes.h"

namespace {

// Builds the preview texts from the edit form, the sample and the current request, and leaves the
// wording to the base class. The Make functions escape the finished text once, at the outermost
// step; the Format functions beneath them return plain text, which must stay unescaped or it would
// be escaped twice. The Get functions answer the base class's questions, with fixed or neutral
// values where a preview has no real event.
std::string Escaped(const std::string& text)
{
    HBasicString<> out;
    EscapeHtmlText(HBasicString<>(text.c_str()), out);
    return out.GetText() ? out.GetText() : "";
}

// Gives 0 when nobody is logged in; GetAssigneeID and IsFieldShown both work with this ID.
uint32_t ActingUserID()
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system && system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    return user ? user->GetID() : 0;
}

bool IsValueOrFieldKind(int32_t type)
{
    return type == HDBNotificationCondition::kValueMatched || type == HDBNotificationCondition::kFieldChanged;
}

} // namespace

HDBPreviewMailWriter::HDBPreviewMailWriter(HDBNotificationCGIParameter& parameter, HObject* sample)
    : m_parameter(parameter), m_sample(sample)
{
}

std::string HDBPreviewMailWriter::MakeBody() { return Escaped(FormatRecordContents()); }

std::string HDBPreviewMailWriter::MakeEventText() { return Escaped(FormatEventText()); }

std::string HDBPreviewMailWriter::MakeCommentText() { return Escaped(FormatCommentContent()); }

// Passes the sample given to the constructor, so the record need not be found by number.
std::string HDBPreviewMailWriter::FormatRecordContents() { return FormatRecordContentsOf(m_sample); }

std::string HDBPreviewMailWriter::FormatCommentContent()
{
    // Without a sample the heading is left out too, not just the text.
    if (m_sample == nullptr)
        return "";
    return "\nコメント内容:\n" + PropertyText(m_sample, "Comment");
}

std::string HDBPreviewMailWriter::FormatCommentAddedText()
{
    char line[64];
    // A sample whose "RNumber" is 12 gives "(No.12)"; without a sample the text reads "(No.1)".
    // The comment's own number is fixed and agrees with GetCommentID.
    std::snprintf(line, sizeof line, "%d", static_cast<int>(GetRecordNumber()));
    return "「" + GetApplicationName() + "」の" + GetRecordWord() + "(No." + line + ")にコメント(No.1)を追加しました";
}

std::string HDBPreviewMailWriter::GetSubjectTemplate()
{
    const char* text = m_parameter.GetSubject();
    return text ? text : "";
}

// Both must hold: the event kind is one about a record, and the form asks for the record.
bool HDBPreviewMailWriter::IsRecordShown() { return IsRecordKind() && m_parameter.GetRecord() != 0; }

std::vector<uint32_t> HDBPreviewMailWriter::GetListedFields()
{
    std::vector<uint32_t> fids;
    HVectorIterator* walk = m_parameter.GetListedFields();
    while (walk && walk->HasNext()) {
        const HValue* value = walk->GetNext();
        // Empty entries are skipped, as they would otherwise add a field ID that names no field.
        // The form's order is kept.
        if (value && !value->IsEmpty())
            fids.push_back(value->GetDWord());
    }
    return fids;
}

uint32_t HDBPreviewMailWriter::GetDatabaseID()
{
    return ArgumentValue(GetScriptHost().GetRequestParameters(), "DID").GetDWord();
}

int32_t HDBPreviewMailWriter::GetRecordNumber()
{
    return m_sample ? m_sample->GetProperty("RNumber")->GetInt() : 1;
}

uint32_t HDBPreviewMailWriter::GetFieldID()
{
    // Other kinds get 0, since the preview has no event that could supply a field.
    return IsValueOrFieldKind(m_parameter.GetType()) ? m_parameter.GetFID() : 0;
}

std::string HDBPreviewMailWriter::GetConditionValueText()
{
    if (!m_valueTextMade) {
        // Set before the work, so a text that comes out empty is remembered as well and the value
        // is formatted at most once per writer.
        m_valueTextMade = true;
        // Only the value kind has a value to show. For another kind, or a field that is not found,
        // field stays null, the form's value is not read and the text stays empty.
        HDBField* field = m_parameter.GetType() == HDBNotificationCondition::kValueMatched
                              ? Field(m_parameter.GetFID())
                              : nullptr;
        const HValue* value = field ? m_parameter.GetValue() : nullptr;
        if (value) {
            HDBMailRecordValueGenerator generator(Inner());
            m_valueText = generator.GetValueTextOf(*value, field);
        }
    }
    return m_valueText;
}

int32_t HDBPreviewMailWriter::GetOperatorCode()
{
    const char* expr = m_parameter.GetExpr();
    // A missing or empty operator counts as equals.
    return expr && *expr ? GetSearchOperatorCode(expr) : kSearchEquals;
}

uint32_t HDBPreviewMailWriter::GetAssigneeID() { return ActingUserID(); }

int32_t HDBPreviewMailWriter::GetKind()
{
    // The stored condition kinds and the writer's event kinds are separate numberings, so a form
    // kind must pass through here before it is used as a Kind.
    switch (m_parameter.GetType()) {
    case 2:
    case HDBNotificationCondition::kValueMatched:
    case HDBNotificationCondition::kFieldChanged:
        return kEdited;
    case HDBNotificationCondition::kDeleted:
        return kDeleted;
    case HDBNotificationCondition::kCommented:
        return kCommentAdded;
    case HDBNotificationCondition::kWorkerAssigned:
        return kWorkerAssigned;
    default:
        return kAdded;
    }
}

int32_t HDBPreviewMailWriter::GetConditionType() { return m_parameter.GetType(); }

bool HDBPreviewMailWriter::IsFieldShown(HObject* record, uint32_t fid)
{
    // The acting user takes the recipient's place. The field must exist, be readable by him and
    // belong to a record he may read; the null test comes first because the later checks use the
    // field.
    const uint32_t user = ActingUserID();
    HDBField* field = Field(fid);
    return field && IsFieldReadableBy(field, user) && MayRecipientReadRecord(GetDatabaseID(), record, user);
}
