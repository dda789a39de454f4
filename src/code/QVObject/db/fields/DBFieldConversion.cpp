// Stored values of a field whose type changes (see DBFieldConversion.h).
#include "QVObject/db/fields/DBFieldConversion.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBConvert.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

using Type = HDBFieldDefs::Type;

constexpr int kNotConvertible = 13708;
constexpr int kMissingObject = 501;
// Records per batch. The records come by number, their index keys lie all
// over the field's index, so each batch dirties nearly every index node and
// the reload between batches writes, frees and reads them all again: the
// batch is as large as memory comfortably allows, which cut a conversion
// of 100,000 records to half its time against batches of 1000.
constexpr int32_t kBatchRecords = 10000;
constexpr const char* kSavepoint = "FieldConversion";

// The whole text, blanks around it aside, is one finite number: "12abc"
// and "" are not numbers, whatever strtod makes of their start.
bool ReadWholeNumber(const char* text, double& out)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    if (!*text)
        return false;
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end || !std::isfinite(number))
        return false;
    out = number;
    return true;
}

// The converter that shows a value of the old type as text; null where the
// value stays as it is.
std::unique_ptr<HDBValueConverter> TextConverter(HDBField& field, int32_t oldType, int32_t timeCalcResult)
{
    switch (oldType) {
    case Type::kNumber:
    case Type::kCalc:
        return std::make_unique<HDBNumberToStringConverter>(&field, &field);
    case Type::kDate:
        return std::make_unique<HDBDateToStringConverter>(&field, &field);
    case Type::kTime:
        return std::make_unique<HDBTimeToStringConverter>(&field, &field);
    case Type::kDateTime:
        return std::make_unique<HDBDateTimeToStringConverter>(&field, &field);
    case Type::kTimeSpan:
        return std::make_unique<HDBTimeSpanToStringConverter>(&field, &field);
    case Type::kCheckBoxList:
        return std::make_unique<HDBCheckBoxListToTextConverter>(&field, &field);
    case Type::kTimeCalc:
        switch (timeCalcResult) {
        case kDateKind:
            return TextConverter(field, Type::kDate, -1);
        case kTimeKind:
            return TextConverter(field, Type::kTime, -1);
        case kDateTimeKind:
            return TextConverter(field, Type::kDateTime, -1);
        case kTimeSpanKind:
            return TextConverter(field, Type::kTimeSpan, -1);
        default:
            return nullptr;
        }
    default:
        return nullptr;
    }
}

// Converts one field's values record by record, with one converter for the
// whole run (the field's old settings).
class HDBFieldValueRewrite {
public:
    HDBFieldValueRewrite(int32_t oldType, int32_t timeCalcResult)
        : m_oldType(oldType), m_timeCalcResult(timeCalcResult)
    {
    }

    // False, result untouched, when the value does not convert.
    bool Convert(HDBField& field, const HValue& value, HValue& result)
    {
        if (m_oldType == Type::kString) {
            double number = 0;
            if (!ReadWholeNumber(value.GetString(), number))
                return false;
            result.SetReal(number);
            return true;
        }
        if (m_oldType == Type::kTimeCalc && TimeCalcGivesNoText()) {
            result.SetString("");
            return true;
        }
        if (!m_converter || m_converterField != &field) {
            m_converter = TextConverter(field, m_oldType, m_timeCalcResult);
            m_converterField = &field;
        }
        result = m_converter ? m_converter->Convert(value) : value;
        return true;
    }

private:
    bool TimeCalcGivesNoText() const
    {
        return m_timeCalcResult != kDateKind && m_timeCalcResult != kTimeKind &&
               m_timeCalcResult != kDateTimeKind && m_timeCalcResult != kTimeSpanKind;
    }

    int32_t m_oldType;
    int32_t m_timeCalcResult;
    std::unique_ptr<HDBValueConverter> m_converter;
    HDBField* m_converterField = nullptr;
};

HDBField& RequireField(uint32_t did, uint32_t fid)
{
    HDBField* field = FindField(GetDatabaseInner(did, 0), fid);
    if (!field)
        HTHROW(HServerException, kMissingObject);
    return *field;
}

[[noreturn]] void RefuseValue(HDBField& field, HObject* record)
{
    SetDBRequestParameter("ConvertField", *field.GetProperty("Name"));
    SetDBRequestParameter("ConvertRecord", *record->GetProperty("RNumber"));
    HTHROW(HQVException, kNotConvertible);
}

void RewriteEveryValue(uint32_t did, uint32_t fid, int32_t oldType, int32_t timeCalcResult)
{
    HDBFieldValueRewrite rewrite(oldType, timeCalcResult);
    const bool keepsHidden = oldType != Type::kText && oldType != Type::kURL;
    for (int32_t resume = 1; resume != 0;) {
        HDBField* field = &RequireField(did, fid);
        const bool indexed = IsIndexedField(field) && field->GetObject("Index");
        resume = WalkRecordsInTransactionBatch(did, resume, kBatchRecords, [&](HObject* inner, HObject* record) {
            auto* row = InterfaceOf<HRecord>(record);
            const HValue* stored = row->GetValue(fid);
            if (!stored || stored->IsEmpty())
                return;
            if (!keepsHidden)
                RemoveHiddenValue(record, fid);
            const HValue old = *stored;
            HValue converted;
            if (!rewrite.Convert(*field, old, converted))
                RefuseValue(*field, record);
            if (converted.IsEmpty())
                row->RemoveValue(fid);
            else
                row->SetValue(fid, converted);
            InterfaceOf<HPersist>(record)->SetModified();
            if (indexed)
                UpdateFieldIndex(inner, field, record, old, false);
            UpdateCompositeIndexes(inner, record, *record->GetProperty("MTime"), {{fid, old}}, false);
        });
    }
}

HSQLiteDatabase* StoreOf(uint32_t did)
{
    auto* inner = InterfaceOf<HPersist>(GetDatabaseInner(did, 0));
    return inner ? dynamic_cast<HSQLiteDatabase*>(inner->GetStore()) : nullptr;
}

} // namespace

bool NeedsValueConversion(int32_t oldType, int32_t newType)
{
    if (newType < 0 || newType == oldType)
        return false;
    switch (oldType) {
    case Type::kString:
        return newType == Type::kNumber;
    case Type::kNumber:
    case Type::kURL:
    case Type::kDate:
    case Type::kTime:
    case Type::kDateTime:
    case Type::kTimeSpan:
    case Type::kTimeCalc:
        return true;
    case Type::kCalc:
        return newType == Type::kString || newType == Type::kText;
    case Type::kCheckBoxList:
        return newType == Type::kText;
    default:
        return false;
    }
}

bool ConvertStoredValue(HDBField& field, int32_t oldType, int32_t timeCalcResult, const HValue& value,
                        HValue& result)
{
    HDBFieldValueRewrite rewrite(oldType, timeCalcResult);
    return rewrite.Convert(field, value, result);
}

void ConvertFieldValues(uint32_t did, uint32_t fid, int32_t oldType, int32_t newType, int32_t timeCalcResult)
{
    const char* newName = HDBFieldDefs::GetTypeName(newType);
    if (!newName)
        HTHROW(HQVException, 13702);
    // A value that does not convert throws from the rewrite; the savepoint
    // then takes back every batch written before it.
    HSQLiteDatabase* store = StoreOf(did);
    RunInStoreSavepoint(store, kSavepoint, [&] {
        RequireField(did, fid).SetProperty("Type", newName);
        RewriteEveryValue(did, fid, oldType, timeCalcResult);
    });
}
