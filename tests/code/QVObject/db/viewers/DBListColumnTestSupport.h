// Fixture of the list column tests: the value viewers' fixture with a view
// of the database, its record (whose number the cell ids end with), and
// every column collection emptied after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "DBValueViewerTestSupport.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/viewers/HDBRecordTagViewers.h"
#include "QVObject/db/viewers/HDBRecordViewers.h"
#include "QVObject/db/views/HDBView.h"
#include "ThrownText.h"
#include "objects/model/HArgs.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"

// Gives the list column tests a fresh view of the database, the record under test and the suffix
// its cell ids carry. A test lists columns with ShowColumns, builds a collection from the view,
// then reads the column order with Columns or runs a column's script methods through Call. The
// collections come from global getters, so their columns and browser would outlast a test if
// TearDown did not reset them.
class DBListColumnTest : public DBValueViewerTest {
protected:
    void SetUp() override
    {
        DBValueViewerTest::SetUp();
        As(owner);
        const std::string thrown = ThrownText([&] { view = GetOrCreateViews(inner)->NewView(); });
        ASSERT_EQ(thrown, "none");
        numbered = record;
        n = "-" + std::to_string(numbered->GetProperty("RNumber")->GetInt());
        // Stops before any id is compared if the record has number 0.
        ASSERT_NE(n, "-0");
    }
    void TearDown() override
    {
        // Emptied before the base fixture goes away, so that no column is left pointing to a view
        // or field of a finished test.
        GetDBRecordTagViewers().Clear();
        GetDBCalendarRecordTagViewers().Clear();
        GetDBRecordTagViewers().SetBrowser({});
        GetDBCalendarRecordTagViewers().SetBrowser({});
        // The casts give three different collection types one pointer type, which the braced list
        // needs.
        for (HDBRecordViewers* viewers : {static_cast<HDBRecordViewers*>(&GetDBViewRecordViewers()),
                                          static_cast<HDBRecordViewers*>(&GetDBCategoryViewRecordViewers()),
                                          static_cast<HDBRecordViewers*>(&GetDBRelationRecordViewers())}) {
            viewers->RemoveAll();
            viewers->SetBrowser({});
        }
        DBValueViewerTest::TearDown();
    }
    void ShowColumns(std::initializer_list<HValue> columns)
    {
        for (const HValue& column : columns) {
            // A text such as "RNumber" goes to the record info list and a number to the field ID
            // list. Order is therefore kept within each list only, not between texts and IDs.
            if (column.GetText())
                GetRIList(view)->Add(column);
            else
                GetFIDList(view)->Add(column);
        }
    }
    static HDBConditionFormats* ConditionsOf(HObject* entry)
    {
        return dynamic_cast<HDBConditionFormats*>(
            GetChildObject(entry, "Conditions", IFACE_COLLECTION, HDBConditionFormats::kClassName));
    }
    // A condition on the field's value being the text.
    HDBConditionFormat* WhenEqual(HDBField* field, const char* text)
    {
        // The condition belongs to this view's format of the field, so another view of the same
        // field is not affected.
        HDBConditionFormat* condition = ConditionsOf(view->GetFieldFormat(field))->NewConditionFormat();
        condition->SetFID(field->GetID());
        condition->SetExpr("EQ");
        condition->SetValue(Str(text));
        return condition;
    }
    static const char* ColumnClassOf(HObject* column)
    {
        // Tag viewers and record viewers are tried in turn. Any other object gives a readable
        // text, so a wrong column fails the comparison instead of crashing.
        if (auto* tag = dynamic_cast<HDBRecordTagViewer*>(column))
            return tag->GetColumnCSSClass();
        if (auto* viewer = dynamic_cast<HDBViewRecordViewer*>(column))
            return viewer->GetColumnCSSClass();
        return "(not a column)";
    }
    // The column names of a collection, in order.
    template <class Collection>
    static std::string Columns(Collection& viewers)
    {
        std::string names;
        for (HIterator* walk = viewers.GetIterator(); walk->HasNext();) {
            names += std::string(names.empty() ? "" : " ") + ColumnClassOf(walk->GetNext());
        }
        return names;
    }
    // Returns what the method wrote to the page. Its return value goes to result when the caller
    // passes one.
    std::string Call(HObject* viewer, const char* method, std::initializer_list<HValue> arguments,
                     const HValue** result = nullptr)
    {
        HArgs args;
        for (const HValue& argument : arguments)
            args.Add(argument);
        return host->Written([&] {
            const HValue* got = viewer->Call(method, args);
            if (result)
                *result = got;
        });
    }
    static HValue Object(HObject* object) { return HValue().SetObject(object); }
    // Field 12 gives "record-value-12".
    static std::string Cls(HDBField* field) { return "record-value-" + std::to_string(field->GetID()); }

    HDBView* view = nullptr;
    HDBRecord* numbered = nullptr;
    // "-" and the record's number.
    std::string n;
};

