// The mail record editor (see HDBMailRecordEditor.h).
#include "QVObject/db/mailimport/HDBMailRecordEditor.h"

#include <new>

#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/calc/DBCalculator.h"
#include "QVObject/db/editors/DBTypedEditor.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/mailimport/DBMailRecordValueEditors.h"
#include "QVObject/db/mailimport/HDBMailRecordConf.h"
#include "TXTools/process/HException.h"
#include "objects/model/HProperties.h"

namespace {

constexpr int kNoMemory = 2;

// A mail record carries no form: no comment, no uploads.
const HProperties& NoParameters()
{
    static const HProperties none;
    return none;
}

bool IsMailFieldType(int32_t type)
{
    return type == HDBFieldDefs::kString || type == HDBFieldDefs::kText || type == HDBFieldDefs::kDateTime ||
           type == HDBFieldDefs::kFile;
}

template <class Editor, class... Arguments>
std::unique_ptr<Editor> Make(Arguments&&... arguments)
{
    try {
        return std::make_unique<Editor>(std::forward<Arguments>(arguments)...);
    } catch (const std::bad_alloc&) {
        HTHROW(HToolsException, kNoMemory);
    }
}

} // namespace

HDBMailRecordEditor::HDBMailRecordEditor(uint32_t did, HDBMailRecordConf& conf)
    : HDBRecordEditor(did, NoParameters()), m_conf(conf)
{
    BuildEditors();
}

HDBMailRecordEditor::~HDBMailRecordEditor() = default;

void HDBMailRecordEditor::BuildEditors()
{
    const uint32_t content = m_conf.GetContentFieldID();
    const uint32_t from = m_conf.GetFromFieldID();
    const uint32_t subject = m_conf.GetSubjectFieldID();
    const uint32_t date = m_conf.GetDateFieldID();
    const uint32_t files = m_conf.GetFileFieldID();
    const uint32_t source = m_conf.GetMailSourceFieldID();
    for (HObject* member : MembersOf(Inner()->GetObject("Fields"))) {
        auto* field = dynamic_cast<HDBField*>(member);
        if (!field)
            continue;
        const uint32_t id = field->GetID();
        std::unique_ptr<HDBMailRecordValueEditor> mail;
        std::unique_ptr<HDBRecordValueEditor> other;
        switch (field->GetType()) {
        case HDBFieldDefs::kString:
        case HDBFieldDefs::kText: {
            const char* header = m_conf.GetFieldHeader(id);
            if (id == content)
                mail = Make<HDBMailRecordContentValueEditor>(field);
            else if (id == from)
                mail = Make<HDBMailRecordHeaderValueEditor>(field, "From");
            else if (id == subject)
                mail = Make<HDBMailRecordHeaderValueEditor>(field, "Subject");
            else if (id == date)
                mail = Make<HDBMailRecordHeaderValueEditor>(field, "Date");
            else if (header && *header)
                mail = Make<HDBMailRecordHeaderValueEditor>(field, header);
            break;
        }
        case HDBFieldDefs::kDateTime:
            if (id == date)
                mail = Make<HDBMailRecordDateValueEditor>(field);
            break;
        case HDBFieldDefs::kFile:
            if (id == files)
                mail = Make<HDBMailRecordFileValueEditor>(field);
            else if (id == source)
                mail = Make<HDBMailRecordSourceValueEditor>(field);
            break;
        case HDBFieldDefs::kCalc:
            if (HDBCalculator* calculator = FindCalculator(field); calculator && calculator->IsValid())
                other = Make<HDBRecordNumberCalcValueEditor>(field);
            break;
        case HDBFieldDefs::kNumbering:
            other = Make<HDBRecordNumberingValueEditor>(field);
            break;
        case HDBFieldDefs::kTimeCalc:
        case HDBFieldDefs::kCurTimeCalc:
            if (HDBTimeCalculator* calculator = FindTimeCalculator(field); calculator && calculator->IsValid())
                other = Make<HDBRecordTimeCalcValueEditor>(field);
            break;
        default:
            break;
        }
        if (mail)
            m_mailEditors.push_back(std::move(mail));
        else
            m_otherEditors.push_back(other ? std::move(other) : Make<HDBRecordNullValueEditor>(field));
    }
}

HDBRecordValueEditor* HDBMailRecordEditor::FindEditor(uint32_t fieldID)
{
    for (auto& editor : m_mailEditors)
        if (editor->GetField()->GetID() == fieldID)
            return editor.get();
    for (auto& editor : m_otherEditors)
        if (editor->GetField()->GetID() == fieldID)
            return editor.get();
    return nullptr;
}

HDBRecordValueEditor* HDBMailRecordEditor::MakeValueEditor(HDBField* field)
{
    if (IsMailFieldType(field->GetType()))
        for (auto& editor : m_mailEditors)
            if (editor->GetField()->GetID() == field->GetID())
                return editor.get();
    for (auto& editor : m_otherEditors)
        if (editor->GetField()->GetID() == field->GetID())
            return editor.get();
    // A field added after the editor was built.
    m_otherEditors.push_back(Make<HDBRecordNullValueEditor>(field));
    return m_otherEditors.back().get();
}

int32_t HDBMailRecordEditor::AddPreparedRecord()
{
    return AddRecord("");
}

int32_t HDBMailRecordEditor::AddRecordFromMail(HDBMailData& mail)
{
    for (auto& editor : m_mailEditors)
        editor->SetMail(&mail);
    int32_t number = 0;
    try {
        number = AddPreparedRecord();
    } catch (...) {
        for (auto& editor : m_mailEditors) {
            editor->DiscardFiles();
            editor->SetMail(nullptr);
        }
        throw;
    }
    for (auto& editor : m_mailEditors)
        editor->SetMail(nullptr);
    return number;
}
