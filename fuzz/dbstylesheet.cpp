// Stored view and form-view settings through the style-sheet writers of the
// database pages. The first byte picks the input's kind: a record of a view,
// a form view, a format entry, a condition format or a row format as a
// damaged or hostile store hands it over (read, written again and read back
// equal), or texts that become the stored colours, alignments and sizes of
// the database's own view and form view. Every writer is then run over every
// field and record-information item, and what it writes must be rules and
// nothing else: one rule a line, one "{" and one "}" in each, the line
// ending with "}", and none of "<", "(", "\\", "\"" or "@" anywhere, so that
// no stored text can close a rule, start another, call a function or leave
// the style element.
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "DBFuzzDatabase.h"
#include "FuzzSupport.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/formats/HDBRowConditionFormats.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/styles/HDBRecordEditCSSViewer.h"
#include "QVObject/db/styles/HDBRecordListCSSViewer.h"
#include "QVObject/db/styles/HDBRecordViewCSSViewer.h"
#include "QVObject/db/views/DBViewCellFormats.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/HPageOutput.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "script/ScriptOutput.h"

namespace {

const char* const kClassNames[] = {HDBView::kClassName, HDBFormView::kClassName, "Object",
                                   HDBConditionFormat::kClassName, HDBRowConditionFormat::kClassName};

class Sheet : public HPageOutput {
public:
    Sheet() { SetPageOutput(this); }
    ~Sheet() override { SetPageOutput(nullptr); }
    void Write(const char* text, int length) override { m_text.append(text, static_cast<size_t>(length)); }
    // The text holds rules only; see the file's comment.
    void Check() const
    {
        FUZZ_CHECK(m_text.find_first_of("<(\\\"@") == std::string::npos);
        size_t start = 0;
        while (start < m_text.size()) {
            const size_t end = m_text.find('\n', start);
            FUZZ_CHECK(end != std::string::npos);
            const std::string line = m_text.substr(start, end - start);
            FUZZ_CHECK(!line.empty() && line.back() == '}');
            FUZZ_CHECK(line.find('{') == line.rfind('{') && line.find('{') != std::string::npos);
            FUZZ_CHECK(line.find('}') == line.size() - 1);
            start = end + 1;
        }
    }

private:
    std::string m_text;
};

struct Database : DBFuzzDatabase {
    HDBView* view = nullptr;
    HDBFormView* formView = nullptr;
    HDBConditionFormat* condition = nullptr;
    HDBRowConditionFormat* row = nullptr;

    Database()
    {
        for (const char* type : {"String", "Number", "Text", "Boolean", "Radio", "Date", "Image"})
            AddField(type);
        OwnEveryObject();
        view = GetOrCreateViews(inner)->NewView();
        formView = GetOrCreateFormViews(inner)->NewFormView();
        row = GetOrCreateRowConditionFormats(view)->NewRowConditionFormat();
        for (HDBField* field : fields) {
            GetFIDList(view)->Add(HValue().SetInt(static_cast<int32_t>(field->GetID())));
            view->GetFieldFormat(field);
            HDBFormView::GetCommentFormat(formView->GetOrCreateFieldFormat(field));
        }
        condition = formView->GetOrCreateFieldFormatConditions(fields[0])->NewConditionFormat();
        auto* conditions = dynamic_cast<HDBConditionFormats*>(GetChildObject(
            view->GetFieldFormat(fields[0]), "Conditions", IFACE_COLLECTION, HDBConditionFormats::kClassName));
        conditions->NewConditionFormat();
    }
    static Database& Get()
    {
        static Database database;
        return database;
    }
};

// Each writer over every field and item of the database.
void WriteEverySheet(Database& database, HDBView* view, HDBFormView* formView)
{
    for (int32_t variant = 0; variant < 4; ++variant) {
        const int32_t color = variant & 1, palette = variant >> 1;
        HDBRecordEditCSSViewer edit(formView);
        HDBRecordViewCSSViewer record(formView);
        HDBRecordViewPrintCSSViewer recordPrint(formView, 10, color, palette);
        HDBRecordListCSSViewer list(view);
        HDBCategoryFieldCSSViewer category(view);
        HDBRecordListPrintCSSViewer listPrint(view, 9, color, palette);
        HDBCategoryFieldPrintCSSViewer categoryPrint(view, 9, color, palette);
        HDBRecordListCSSViewer* lists[] = {&list, &category, &listPrint, &categoryPrint};
        HDBRecordViewCSSViewer* records[] = {&record, &recordPrint};
        Sheet sheet;
        for (HDBField* field : database.fields) {
            edit.WriteCSS(field);
            for (HDBRecordViewCSSViewer* writer : records)
                writer->WriteCSS(field, "rv");
            for (HDBRecordListCSSViewer* writer : lists) {
                writer->WriteCSS(field, variant & 1, "list");
                writer->WriteCondCSS(field, nullptr);
            }
        }
        for (uint32_t kind = 0; kind <= 6; ++kind) {
            for (HDBRecordViewCSSViewer* writer : records)
                writer->WriteInfoCSS(kind, nullptr);
            for (HDBRecordListCSSViewer* writer : lists) {
                writer->WriteInfoCSS(kind, 0, nullptr);
                writer->WriteInfoCondCSS(kind, "list");
            }
        }
        for (HDBRecordListCSSViewer* writer : lists)
            writer->WriteRowCondCSS("list");
        sheet.Check();
    }
}

// The declarations of one stored entry, condition or row format, each set
// inside a rule of its own.
void WriteOneObject(HObject* object)
{
    HDBRecordViewPrintCSSViewer recordPrint(nullptr, 10, 1, 1);
    HDBRecordViewCSSViewer record(nullptr);
    HDBRecordListCSSViewer list(nullptr);
    HDBRecordListPrintCSSViewer listPrint(nullptr, 9, 1, 1);
    auto* condition = dynamic_cast<HDBConditionFormat*>(object);
    auto* row = dynamic_cast<HDBRowConditionFormat*>(object);
    Sheet sheet;
    const auto rule = [](const std::function<void()>& body) {
        WriteOutput(".x{");
        body();
        WriteOutput("}\n");
    };
    for (HDBRecordViewCSSViewer* writer : {&record, static_cast<HDBRecordViewCSSViewer*>(&recordPrint)}) {
        rule([&] { writer->PutValueStyle(object); });
        rule([&] { writer->PutFieldNameStyle(object, 1); });
        rule([&] { writer->PutFieldNameFormatStyle(object, 0); });
        if (condition)
            rule([&] { writer->PutCondValueStyle(object, condition); });
    }
    for (HDBRecordListCSSViewer* writer : {&list, static_cast<HDBRecordListCSSViewer*>(&listPrint)}) {
        rule([&] { writer->PutValueStyle(object); });
        rule([&] { writer->PutFieldNameStyle(object, 0); });
        if (condition)
            rule([&] { writer->PutValueRuleBody(0, object, condition); });
        if (row)
            writer->WriteRowCondRule(row, "list");
    }
    sheet.Check();
}

// The texts, in turn, as the stored settings of the database's entries.
void StoreTexts(Database& database, FuzzInput& input)
{
    auto next = [&input] { return input.TakePart(); };
    for (HDBField* field : database.fields) {
        if (!input.Remaining())
            break;
        HTarget* entry = database.view->GetFieldFormat(field);
        SetCellFormat(entry, 0, next().c_str(), next().c_str(), next().c_str(), input.TakeByte() & 1, 0);
        SetViewFont(entry, static_cast<int8_t>(input.TakeByte()), next().c_str());
        SetFieldNameFormat(entry, next().c_str(), static_cast<int8_t>(input.TakeByte()), next().c_str(),
                           input.TakeByte() & 1);
        HTarget* form = database.formView->GetOrCreateFieldFormat(field);
        HTarget* name = HDBFormView::GetFieldNameFormat(form);
        HTarget* comment = HDBFormView::GetCommentFormat(form);
        for (HTarget* target : {form, name, comment})
            for (const char* property : {"BgColor", "Color", "Align", "VAlign", "Size"})
                target->SetProperty(property, next().c_str());
    }
    database.condition->SetBgColor(next().c_str());
    database.condition->SetColor(next().c_str());
    database.row->SetProperty("BgColor", next().c_str());
    SetViewFont(database.row, 0, next().c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Database& database = Database::Get();
    if (size > 0 && data[0] >= 0x80) {
        FuzzInput input(data + 1, size - 1);
        StoreTexts(database, input);
        WriteEverySheet(database, database.view, database.formView);
        return 0;
    }
    const std::unique_ptr<HPersist> read = database.ReadPickedRecord(kClassNames, data, size);
    try {
        if (auto* view = dynamic_cast<HDBView*>(read.get()))
            WriteEverySheet(database, view, database.formView);
        else if (auto* formView = dynamic_cast<HDBFormView*>(read.get()))
            WriteEverySheet(database, database.view, formView);
        else if (auto* object = dynamic_cast<HObject*>(read.get()))
            WriteOneObject(object);
    } catch (const HToolsException&) {
        // A child id that names an object of another kind is refused.
    }
    return 0;
}
