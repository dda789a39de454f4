/*
 * Chooses a viewer class by field type or record-information kind and joins it to a getter that
 * supplies the value. Create first replaces a lookup field's type and settings with those of the
 * field it shows, then CreateByType picks the getter factory from the preview flag and builds the
 * viewer. Viewers are built through Make, which hands them to Keep, so m_made owns them and
 * callers hold plain pointers. Two fields travel together through these calls: one says where the
 * value is read, the other how it is formatted. They differ only for lookups.
 */
#include "QVObject/db/viewers/HDBRecordValueViewerFactory.h"

#include <new>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/viewers/DBDateTimeValueFormats.h"
#include "QVObject/db/viewers/HDBApplicationValueViewer.h"
#include "QVObject/db/viewers/HDBFileValueViewers.h"
#include "QVObject/db/viewers/HDBRecordValueViewer.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"

namespace {

// A missing object or property reads as 0, so a field without "Second" is shown without seconds
// and callers need no null checks of their own.
int32_t IntOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    return value ? value->GetInt() : 0;
}

// The result type a date span of years and months has beside the field types.
constexpr int32_t kDateSpanResult = 24;

} // namespace

void ThrowViewerNotMade()
{
    // Shared by Make and Keep, so a failed allocation of the viewer and a failed growth of the
    // list reach the caller as the same exception.
    HTHROW(HToolsException, 2);
}

HDBFieldValueGetter* HDBPreviewValueGetterFactory::CreateFieldGetter(HDBField* field)
{
    // This class derives from HDBValueGetterFactory and not from the viewer factory, so this call
    // does not go through Keep or m_made.
    return Make<HDBPreviewFieldValueGetter>(field);
}

HDBURLValueGetter* HDBPreviewValueGetterFactory::CreateURLGetter(HDBField* field)
{
    return Make<HDBPreviewURLValueGetter>(field);
}

HDBFieldValueGetter* HDBPreviewValueGetterFactory::CreateCalculateGetter(HDBField* field)
{
    return Make<HDBPreviewCalculateValueGetter>(field);
}

HDBPreviewValueGetterFactory& GetDBPreviewValueGetterFactory()
{
    // Built on the first call. The class overrides the field, URL and calculate getters only,
    // which are the ones CreateByType asks for.
    static HDBPreviewValueGetterFactory factory;
    return factory;
}

// Accepts null. The database number comes from the relation but the field number from the lookup
// field itself: with "RDID" 7 on the relation and "RFID" 12 on the field, the result is field 12
// of database 7. Only one step is followed, so the result is not resolved again if it is a lookup
// too.
HDBField* FindLookedUpField(HDBField* field)
{
    HObject* relation = field ? field->GetLookupRelation() : nullptr;
    if (!relation)
        return nullptr;
    const auto did = static_cast<uint32_t>(IntOf(relation, "RDID"));
    // A lookup can outlive the database it points to. Returning null here lets Create fall back to
    // the empty viewer.
    if (!FindDatabase(did))
        return nullptr;
    HObject* inner = GetDatabaseInner(did, 1);
    return inner ? FindField(inner, static_cast<uint32_t>(IntOf(field, "RFID"))) : nullptr;
}

// Takes ownership and returns a plain pointer. That pointer survives later growth of m_made,
// because the vector moves its unique_ptrs and not the viewers they point to.
HDBRecordValueViewer* HDBRecordValueViewerFactory::Keep(std::unique_ptr<HDBRecordValueViewer> viewer)
{
    try {
        m_made.push_back(std::move(viewer));
    } catch (const std::bad_alloc&) {
        ThrowViewerNotMade();
    }
    return m_made.back().get();
}

HDBRecordValueViewer* HDBRecordValueViewerFactory::CreateEmpty()
{
    // Static because viewers receive its address and stay in m_made after this call returns. Each
    // call adds a new viewer, and the getter is what they share.
    static HDBEmptyValueGetter getter;
    return Make<HDBEmptyValueViewer>(&getter);
}

HDBRecordValueViewer* HDBRecordValueViewerFactory::Create(HDBField* field, HDBView* view, int preview)
{
    // The field must not be null. For a field that is not a lookup, the same object serves as
    // value source and as settings.
    if (field->GetType() != HDBFieldDefs::kRelation)
        return CreateByType(field->GetType(), field, field, view, preview);
    HDBField* shown = FindLookedUpField(field);
    if (!shown || !shown->IsReadable())
        return CreateEmpty();
    // The shown field gives the type and the format, while the getter is made for the lookup
    // field. A lookup onto a number field thus gets a number viewer with that number field's
    // format, reading its value by way of the lookup field.
    return CreateByType(shown->GetType(), field, shown, view, preview);
}

HDBRecordValueViewer* HDBRecordValueViewerFactory::CreateChecked(HDBField* field, HDBField*, HDBView* view,
                                                                 int preview)
{
    // A lookup field is not resolved here: kRelation has no case in CreateByType and would end in
    // its exception, so a caller with a lookup passes the target field, as AddTargetColumn does.
    if (!field->IsReadable())
        return CreateEmpty();
    return CreateByType(field->GetType(), field, field, view, preview);
}

// Builds the viewer that formats a time calculation's result. It works with the getter the outer
// viewer also uses, so both take the value from one source.
HDBRecordValueViewer* HDBRecordValueViewerFactory::CreateTimeCalcInner(int32_t resultType,
                                                                       HDBFieldValueGetter* getter,
                                                                       HDBField* settings)
{
    HDBDateTimeValueFormatFactory& formats = GetDBDateTimeValueFormatFactory();
    const bool seconds = IntOf(settings, "Second") != 0;
    switch (resultType) {
    case HDBFieldDefs::kDate:
        return Make<HDBDateValueViewer>(getter, formats.CreateRecordDateTimeFormat(settings));
    case HDBFieldDefs::kTime:
        return Make<HDBTimeValueViewer>(getter, formats.CreateRecordDateTimeFormat(settings), seconds);
    case HDBFieldDefs::kDateTime:
        return Make<HDBDateTimeValueViewer>(getter, formats.CreateRecordDateTimeFormat(settings), seconds);
    case HDBFieldDefs::kTimeSpan:
        return Make<HDBTimeSpanValueViewer>(getter, *settings);
    case kDateSpanResult:
        return Make<HDBDateSpanValueViewer>(getter, *settings);
    default:
        // An unlisted result type is not an error here: CreateByType passes the null on to
        // HDBTimeCalcValueViewer as its inner viewer.
        return nullptr;
    }
}

// The type must be that of settings, not of field, since the format objects below are built from
// settings.
HDBRecordValueViewer* HDBRecordValueViewerFactory::CreateByType(int32_t type, HDBField* field, HDBField* settings,
                                                                HDBView* view, int preview)
{
    // Any nonzero preview selects the preview getters. Both factories are used through the base
    // class, so the switch below serves both.
    HDBValueGetterFactory& getters =
        preview ? static_cast<HDBValueGetterFactory&>(GetDBPreviewValueGetterFactory()) : GetDBValueGetterFactory();
    HDBDateTimeValueFormatFactory& formats = GetDBDateTimeValueFormatFactory();
    // Looked up by field and not by settings, so a lookup column takes the format the view holds
    // for the lookup field itself. Without a view it is null.
    HObject* entry = view ? view->FindFieldFormat(field) : nullptr;
    const bool seconds = IntOf(settings, "Second") != 0;
    switch (type) {
    case HDBFieldDefs::kString:
    case HDBFieldDefs::kText:
        return Make<HDBLinesValueViewer>(getters.CreateFieldGetter(field), entry);
    // The braces give format its own scope, as C++ does not allow a jump to a later case past an
    // initialised variable.
    case HDBFieldDefs::kNumber: {
        HDBRecordNumberValueFormat format(*settings);
        return Make<HDBNumberValueViewer>(getters.CreateFieldGetter(field), format);
    }
    case HDBFieldDefs::kURL:
        return Make<HDBURLValueViewer>(getters.CreateURLGetter(field));
    case HDBFieldDefs::kBoolean:
        return Make<HDBBooleanValueViewer>(getters.CreateFieldGetter(field));
    case HDBFieldDefs::kRadio:
    case HDBFieldDefs::kSelect:
    case HDBFieldDefs::kUser:
    case HDBFieldDefs::kNumbering:
        return Make<HDBStringValueViewer>(getters.CreateFieldGetter(field));
    case HDBFieldDefs::kDate:
        return Make<HDBDateValueViewer>(getters.CreateFieldGetter(field), formats.CreateRecordDateTimeFormat(settings));
    case HDBFieldDefs::kTime:
        return Make<HDBTimeValueViewer>(getters.CreateFieldGetter(field), formats.CreateRecordDateTimeFormat(settings),
                                        seconds);
    case HDBFieldDefs::kDateTime:
        return Make<HDBDateTimeValueViewer>(getters.CreateFieldGetter(field),
                                            formats.CreateRecordDateTimeFormat(settings), seconds);
    case HDBFieldDefs::kFile:
        // Both fields are passed because they differ for a lookup: settings is the shown file
        // field and field is the one the value is read through.
        return Make<HDBFileValueViewer>(getters.CreateFieldGetter(field), settings, field, entry);
    case HDBFieldDefs::kImage:
        return Make<HDBImageValueViewer>(getters.CreateFieldGetter(field), settings, field, entry);
    case HDBFieldDefs::kCalc: {
        HDBRecordNumberValueFormat format(*settings);
        return Make<HDBCalculateValueViewer>(getters.CreateCalculateGetter(field), format);
    }
    case HDBFieldDefs::kTimeSpan:
        return Make<HDBTimeSpanValueViewer>(getters.CreateFieldGetter(field), *settings);
    case HDBFieldDefs::kTimeCalc:
    case HDBFieldDefs::kCurTimeCalc: {
        HDBFieldValueGetter* getter = getters.CreateCalculateGetter(field);
        // The inner viewer is made first, as the outer one needs its pointer. With a result type
        // of kDate, for example, an HDBDateValueViewer is kept first and then the
        // HDBTimeCalcValueViewer around it, two entries in m_made.
        HDBRecordValueViewer* inner = CreateTimeCalcInner(GetTimeCalcResultTypeOf(settings), getter, settings);
        return Make<HDBTimeCalcValueViewer>(getter, inner);
    }
    case HDBFieldDefs::kAppAddress:
    case HDBFieldDefs::kAppFile:
        return Make<HDBApplicationValueViewer>(getters.CreateFieldGetter(field), field);
    case HDBFieldDefs::kCountButton:
        return Make<HDBCountButtonValueViewer>(getters.CreateFieldGetter(field), field);
    case HDBFieldDefs::kCheckBoxList:
        return Make<HDBCheckBoxListValueViewer>(getters.CreateFieldGetter(field), settings);
    default:
        HTHROW(HServerException, 101);
    }
}

HDBRecordValueViewer* HDBRecordValueViewerFactory::CreateForRecordInfo(uint32_t kind, HDBView* view)
{
    // Record information has no preview form, so the ordinary getters are used.
    HDBValueGetterFactory& getters = GetDBValueGetterFactory();
    switch (kind) {
    case HDBRecordInfoGetter::kNumber: {
        HDBRecordInfoNumberValueFormat format;
        return Make<HDBNumberValueViewer>(getters.CreateRecordInfoGetter(static_cast<int32_t>(kind)), format);
    }
    case HDBRecordInfoGetter::kCreator:
    case HDBRecordInfoGetter::kModifier:
        return Make<HDBLinesValueViewer>(getters.CreateRecordInfoGetter(static_cast<int32_t>(kind)),
                                         view ? view->GetInfoFormat(kind) : nullptr);
    case HDBRecordInfoGetter::kCreateTime:
    case HDBRecordInfoGetter::kModifyTime:
        return Make<HDBDateTimeValueViewer>(getters.CreateRecordInfoGetter(static_cast<int32_t>(kind)),
                                            GetDBDateTimeValueFormatFactory().CreateRecordInfoDateTimeFormat(view, kind),
                                            false);
    default:
        HTHROW(HServerException, 101);
    }
}

// "DateFID" has three forms: missing or empty means the creation time, a text names a piece of
// record information, and otherwise it is read as a field number. A null view counts as missing.
HDBRecordValueViewer* HDBRecordValueViewerFactory::CreateCalendarKey(HDBView* view)
{
    const HValue* key = view ? view->GetProperty("DateFID") : nullptr;
    HDBValueGetterFactory& getters = GetDBValueGetterFactory();
    int32_t kind = 0;
    if (!key || key->IsEmpty()) {
        kind = HDBRecordInfoGetter::kCreateTime;
    } else if (key->GetText()) {
        kind = GetDBRecordInfo().GetCode(key->GetText());
    } else {
        HObject* inner = GetDatabaseInnerOf(view);
        HDBField* field = inner ? FindField(inner, key->GetDWord()) : nullptr;
        // A number that matches no field gives the empty viewer and not an exception, unlike an
        // unknown type in CreateByType.
        if (!field)
            return CreateEmpty();
        return Make<HDBCalendarKeyValueViewer>(getters.CreateFieldGetter(field));
    }
    // Just the two time kinds can serve as a calendar key. A text that stands for the creator,
    // kind 3, therefore gets the empty viewer.
    if (kind != HDBRecordInfoGetter::kCreateTime && kind != HDBRecordInfoGetter::kModifyTime)
        return CreateEmpty();
    return Make<HDBCalendarKeyValueViewer>(getters.CreateRecordInfoGetter(kind));
}

HDBRecordValueViewerFactory& GetDBRecordValueViewerFactory()
{
    static HDBRecordValueViewerFactory factory;
    return factory;
}
