// The copier record editor and its value editors (see DBCopierRecordEditor.h).
#include "QVObject/db/copy/DBCopierRecordEditor.h"

#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/catalogue/DBConvert.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/copy/HDBRecordCopier.h"
#include "QVObject/db/editors/DBTypedEditor.h"
#include "QVObject/db/editors/DBTypedEditorValues.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/values/DBValueParse.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

using Type = HDBFieldDefs::Type;

constexpr int kNoEditor = 2;
constexpr int kBadNumber = 13715;

// A function-local static, so the reference handed to the base editor stays good for as long as
// any editor could hold it.
const HProperties& NoForm()
{
    static const HProperties empty;
    return empty;
}

// A record without the HRecord interface and a record without this field both read as the shared
// null value, so callers need no pointer test.
const HValue& RecordValue(HObject* record, uint32_t fieldID)
{
    HRecord* values = InterfaceOf<HRecord>(record);
    const HValue* value = values ? values->GetValue(fieldID) : nullptr;
    return value ? *value : HValue::GetNullValue();
}

// The destination's type alone picks the editor; the source's type matters only to the converter.
// A Number field paired with a String field therefore gets the string editor. Calc, Numbering,
// TimeCalc and CurTimeCalc have no case here, since their values are computed and never taken
// over, and end in the exception.
std::unique_ptr<HDBCopierRecordValueEditor> MakeCopierEditor(HDBField* field, HDBRecordCopier* copier,
                                                             HDBField* source)
{
    switch (field->GetType()) {
    case Type::kString:
    case Type::kText:
    case Type::kRadio:
    case Type::kSelect:
    case Type::kUser:
    case Type::kImage:
    case Type::kCheckBoxList:
        return std::make_unique<HDBCopierRecordStringValueEditor>(field, copier, source);
    case Type::kNumber:
        return std::make_unique<HDBCopierRecordNumberValueEditor>(field, copier, source);
    case Type::kURL:
        return std::make_unique<HDBCopierRecordURLValueEditor>(field, copier, source);
    case Type::kBoolean:
        return std::make_unique<HDBCopierRecordBooleanValueEditor>(field, copier, source);
    case Type::kDate:
        return std::make_unique<HDBCopierRecordDateValueEditor>(field, copier, source);
    case Type::kTime:
        return std::make_unique<HDBCopierRecordTimeValueEditor>(field, copier, source);
    case Type::kDateTime:
        return std::make_unique<HDBCopierRecordDateTimeValueEditor>(field, copier, source);
    case Type::kFile:
        return std::make_unique<HDBCopierRecordFileValueEditor>(field, copier, source);
    case Type::kTimeSpan:
        return std::make_unique<HDBCopierRecordTimeSpanValueEditor>(field, copier, source);
    default:
        HTHROW(HToolsException, kNoEditor);
    }
}

// A calculated or numbering field keeps its ordinary editor and so works as on any other add. Each
// remaining type gets the null editor, which is why a required choice left unpaired is not filled
// in here.
std::unique_ptr<HDBRecordValueEditor> MakeUnpairedEditor(HDBField* field)
{
    switch (field->GetType()) {
    case Type::kCalc:
        return std::make_unique<HDBRecordNumberCalcValueEditor>(field);
    case Type::kNumbering:
        return std::make_unique<HDBRecordNumberingValueEditor>(field);
    case Type::kTimeCalc:
    case Type::kCurTimeCalc:
        return std::make_unique<HDBRecordTimeCalcValueEditor>(field);
    default:
        return std::make_unique<HDBRecordNullValueEditor>(field);
    }
}

} // namespace

// The converter is chosen once for the pair and serves each record that follows. It is held as a
// plain pointer and this class does not delete it.
HDBCopierRecordValueEditor::HDBCopierRecordValueEditor(HDBField* destination, HDBRecordCopier* copier,
                                                       HDBField* source)
    : HDBRecordValueEditor(destination), m_copier(copier), m_source(source),
      m_converter(GetDBValueConverterFactory().Create(source, destination))
{
}

void HDBCopierRecordValueEditor::AddValue(HObject* record, bool)
{
    RequireRight(record, HDBBaseAccess::kCreate);
    // Taken before the input is read, because the catch block needs the earlier value whichever of
    // the steps below throws.
    const HValue before(ValueOf(record));
    try {
        ReadInputForAdd(record);
        // The check comes ahead of AddIndexEntry, so a refused duplicate has no index entry that
        // would have to be taken out again.
        GetField()->CheckDuplicateBeforeIndexing(record);
        if (GetField()->IsIndexed())
            GetField()->AddIndexEntry(record);
    } catch (...) {
        PutBackValue(record, before);
        throw;
    }
}

HValue HDBCopierRecordValueEditor::GetConvertedSourceValue()
{
    if (!m_sourceRecord)
        return HValue();
    // A CurTimeCalc value depends on the moment of the copy, so it is calculated from the source
    // record here and not read from it. Without a calculator for the field the result is empty,
    // which the value editors turn into no value.
    if (m_source->GetType() == Type::kCurTimeCalc) {
        HDBTimeCalculator* calculator = FindTimeCalculator(m_source);
        if (!calculator)
            return HValue();
        return m_converter->Convert(calculator->CalculateCurrent(m_source, m_sourceRecord));
    }
    return m_converter->Convert(RecordValue(m_sourceRecord, m_source->GetID()));
}

void HDBCopierRecordStringValueEditor::StoreText(HObject* record, const HValue& value)
{
    const char* text = value.GetText();
    if (!text || !*text)
        StoreValue(record, HValue());
    else
        StoreValue(record, HValue().SetString(text));
    // The rich text is read only when the destination is a Text field with "RichEdit" on and a
    // source record is set. Otherwise an empty value goes to StoreHiddenValue, so a String field
    // filled from a rich text gets the plain text alone.
    HDBField* field = GetField();
    const bool rich = field->GetType() == Type::kText && IsSwitchOn(field->GetProperty("RichEdit"));
    HObject* source = GetSourceRecord();
    const HValue richText = rich && source ? GetHiddenValue(source, GetSourceField()->GetID()) : HValue();
    StoreHiddenValue(record, field->GetID(), richText);
}

void HDBCopierRecordStringValueEditor::ReadInput(HObject* record)
{
    StoreText(record, GetConvertedSourceValue());
}

HValue HDBCopierRecordURLValueEditor::GetSourceAlias()
{
    HObject* source = GetSourceRecord();
    return source ? GetHiddenValue(source, GetSourceField()->GetID()) : HValue();
}

void HDBCopierRecordURLValueEditor::ReadInput(HObject* record)
{
    const HValue value = GetConvertedSourceValue();
    const char* text = value.GetText();
    if (text && IsAllowedLinkURL(text, true))
        StoreText(record, value);
    else
        StoreValue(record, HValue());
    // Has to follow StoreText, which stores an empty hidden value for a URL field; in the other
    // order the alias would be lost.
    StoreHiddenValue(record, GetField()->GetID(), GetSourceAlias());
}

// The base class stores the text first, then the files are copied item by item. The callback
// reports each size to the copier, whose totals decide when CopyRecords pauses.
void HDBCopierRecordFileValueEditor::ReadInput(HObject* record)
{
    HDBCopierRecordStringValueEditor::ReadInput(record);
    HObject* source = GetSourceRecord();
    if (!source)
        return;
    HDBRecordCopier* copier = GetCopier();
    CopyRecordFilesBetween(record, GetField()->GetID(), source, GetSourceField()->GetID(), [copier](HObject* item) {
        const double size = item->GetProperty("Size")->GetDouble();
        // A missing or negative size counts as 0 bytes, since a negative double must not be cast
        // to an unsigned number. The file itself is still counted.
        copier->AddCopiedFile(size > 0 ? static_cast<uint64_t>(size) : 0);
    });
}

void HDBCopierRecordNumberValueEditor::ReadInput(HObject* record)
{
    const HValue value = GetConvertedSourceValue();
    // Emptiness is handled before the parse, so an empty source gives an empty field and not the
    // error for a bad number.
    if (value.IsEmpty()) {
        StoreValue(record, HValue());
        return;
    }
    double number = 0;
    if (!GetValueAsDouble(value, GetField()->GetProperty("Decimal")->GetInt(), number))
        HTHROW(HQVException, kBadNumber);
    StoreValue(record, HValue().SetReal(number));
}

void HDBCopierRecordBooleanValueEditor::ReadInput(HObject* record)
{
    StoreValue(record, GetConvertedSourceValue().IsEmpty() ? HValue() : HValue().SetInt(1));
}

void HDBCopierRecordTimeSpanValueEditor::ReadInput(HObject* record)
{
    const HValue value = GetConvertedSourceValue();
    StoreValue(record, value.IsEmpty() ? HValue() : HValue().SetInt(value.GetInt()));
}

// CheckValue sees only values that are not empty, and each override tests the tag before it uses
// the typed pointer. A value of another kind, such as a date and time arriving at a Date field,
// fails on the tag and is dropped.
void HDBCopierRecordDateTimeBaseValueEditor::ReadInput(HObject* record)
{
    const HValue value = GetConvertedSourceValue();
    StoreValue(record, value.IsEmpty() || !CheckValue(value) ? HValue() : value);
}

bool HDBCopierRecordDateValueEditor::CheckValue(const HValue& value)
{
    return value.GetTag() == HValue::kDate && value.GetDate()->IsValid();
}

bool HDBCopierRecordTimeValueEditor::CheckValue(const HValue& value)
{
    return value.GetTag() == HValue::kTime && value.GetTime()->IsValid();
}

bool HDBCopierRecordDateTimeValueEditor::CheckValue(const HValue& value)
{
    return value.GetTag() == HValue::kDateTime && value.GetDateTime()->IsValid();
}

// Asks the copier for each field's source once, so pairs changed later do not reach this editor.
// GetSourceField also gives null for a pair whose source field no longer exists; such a field is
// then treated as unpaired.
HDBCopierRecordEditor::HDBCopierRecordEditor(uint32_t did, HDBRecordCopier* copier)
    : HDBRecordEditor(did, NoForm()), m_copier(copier)
{
    for (HObject* member : MembersOf(Inner()->GetObject("Fields"))) {
        auto* field = dynamic_cast<HDBField*>(member);
        if (!field)
            continue;
        if (HDBField* source = copier->GetSourceField(field->GetID()))
            m_copierEditors.push_back(MakeCopierEditor(field, copier, source));
        else
            m_otherEditors.push_back(MakeUnpairedEditor(field));
    }
}

HDBCopierRecordEditor::~HDBCopierRecordEditor() = default;

// The editors stay owned by this object; callers get a plain pointer. A field that was not there
// at construction gets a null editor on first request. Growing the vector moves only the
// unique_ptrs, so pointers given out earlier stay valid.
HDBRecordValueEditor* HDBCopierRecordEditor::MakeValueEditor(HDBField* field)
{
    const uint32_t id = field->GetID();
    for (const auto& editor : m_copierEditors) {
        if (editor->GetField()->GetID() == id)
            return editor.get();
    }
    for (const auto& editor : m_otherEditors) {
        if (editor->GetField()->GetID() == id)
            return editor.get();
    }
    m_otherEditors.push_back(std::make_unique<HDBRecordNullValueEditor>(field));
    return m_otherEditors.back().get();
}

// Needs m_source, which AddRecordFromSource sets before it starts the add. The stamps are written
// before the index calls, which are given the record and no separate creator.
void HDBCopierRecordEditor::SetCreated(HObject* record)
{
    record->SetProperty("CTime", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    for (const char* name : {"UID", "Creater"})
        record->SetProperty(name, HValue(*m_source->GetProperty(name)));
    HObject* inner = Inner();
    AddToCreatorIndex(inner, record);
    SetModified(record);
    if (HasCreateTimeIndex(inner))
        UpdateCreateTimeIndex(inner, record, HValue(), true);
}

int32_t HDBCopierRecordEditor::AddPreparedRecord()
{
    return AddRecord("");
}

int32_t HDBCopierRecordEditor::AddRecordFromSource(HObject* source)
{
    if (!source)
        HTHROW(HServerException, 501);
    // The rights are built from the first source record's database and kept for the later ones.
    // One editor must therefore be fed from a single source database.
    const uint32_t sourceDID = GetDatabaseIDOf(source);
    if (!m_sourceRights)
        m_sourceRights.emplace(sourceDID, HDBBaseAccess::kRead);
    // The row sets that feed a copy list only readable records; a caller
    // that hands over another record gets nothing out of it.
    if (!m_sourceRights->Allows(source))
        HTHROW(HQVException, RecordRightRefusalCode(HDBBaseAccess::kRead));
    PrepareRecord(source);
    // Both settings must be made before the add: SetCreated reads the creator from m_source, and
    // the value editors read from their own pointer. Neither is cleared afterwards, so
    // GetSourceRecord still names the last record given.
    m_source = source;
    for (const auto& editor : m_copierEditors)
        editor->SetSourceRecord(source);
    return AddPreparedRecord();
}
