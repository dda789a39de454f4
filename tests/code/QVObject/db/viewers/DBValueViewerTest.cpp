// Value viewers on a real database store: the exact HTML of each field
// type's viewer (tables of cases written from what each viewer is meant to
// show), the number chain's signs and units, empty values, unreadable and
// broken lookup fields, calculation errors and the viewer kinds of record
// information and calendar keys.
#include <gtest/gtest.h>

#include <string>

#include "DBValueViewerTestSupport.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/viewers/HDBFileValueViewers.h"
#include "QVObject/db/views/HDBView.h"
#include "ThrownCode.h"
#include "TXTools/values/HDate.h"
#include "db/DBValueTestSupport.h"

namespace {

// Each row builds a new Number field and sets the properties under test, so no row inherits a
// setting from the one before it. The sign stands directly before the digits, after a leading
// unit: "¥" in front with "Triangle1" gives "¥△1,234.50".
TEST_F(DBValueViewerTest, NumbersWithSignsUnitsAndGrouping)
{
    const struct {
        // Number of decimal places. With -1 the expected text has six of them, so 1.5 becomes
        // "1.500000".
        int decimal;
        int comma;
        // Name of the negative style. "triangle2" in lower case is still recognised, and an empty
        // or unknown name gives a plain "-". Parentheses enclose the unit on either side, and a
        // positive value gets none.
        const char* minus;
        // The unit is escaped on output like field text, but the apostrophe stays: "<b>&'" arrives
        // as "&lt;b&gt;&amp;'".
        const char* unit;
        int unitBefore;
        double value;
        const char* expected;
    } cases[] = {
        {2, 1, "Triangle1", "円", 0, -1234.5, "△1,234.50円"},
        {2, 1, "Parentheses", "¥", 1, -1234.5, "(¥1,234.50)"},
        {2, 1, "", "円", 0, -1234.5, "-1,234.50円"},
        {2, 1, "", "¥", 1, -1234.5, "¥-1,234.50"},
        {2, 1, "Triangle1", "¥", 1, -1234.5, "¥△1,234.50"},
        {2, 1, "triangle2", "", 0, -1234.5, "▲1,234.50"},
        {2, 1, "Parentheses", "円", 0, -1234.5, "(1,234.50円)"},
        {2, 1, "Parentheses", "円", 0, 1234.5, "1,234.50円"},
        {3, 1, "", "", 0, 1234567.125, "1,234,567.125"},
        {0, 0, "Unknown", "", 0, -7, "-7"},
        {1, 0, "", "<b>&'", 1, 5, "&lt;b&gt;&amp;'5.0"},
        {-1, 0, "", "", 0, 1.5, "1.500000"},
    };
    for (const auto& c : cases) {
        HDBField* field = NewField("Number", c.decimal);
        field->SetProperty("Comma", c.comma);
        field->SetProperty("Minus", c.minus);
        field->SetProperty("Unit", c.unit);
        field->SetProperty("UnitPos", c.unitBefore);
        EXPECT_EQ(ShowValue(field, HValue().SetReal(c.value)), c.expected) << c.expected;
    }
    // An empty value must give the placeholder "<br>" and not "0.00", although the decimals are
    // set.
    HDBField* empty = NewField("Number", 2);
    EXPECT_EQ(ShowValue(empty, HValue()), "<br>");
}

// The number comes from the record's own RNumber property and not from a field value, and 1234 is
// written without a thousands separator.
TEST_F(DBValueViewerTest, RecordNumberIsABareIntegerWhateverTheViewSays)
{
    HDBRecordValueViewer* viewer = GetDBRecordValueViewerFactory().CreateForRecordInfo(1, nullptr);
    record->SetProperty("RNumber", 1234);
    EXPECT_EQ(Show(viewer, record), "1234");
    // 7 is not a kind the factory can build, so creation itself fails with code 101 and no viewer
    // is returned.
    EXPECT_EQ(ServerCode([] { GetDBRecordValueViewerFactory().CreateForRecordInfo(7, nullptr); }), 101);
}

// Escaping differs by place. Field text escapes the double quote and keeps the apostrophe, while
// link text escapes the apostrophe and keeps a bare "&"; the same address has "&amp;" inside its
// href.
TEST_F(DBValueViewerTest, EachTypeWritesItsValue)
{
    HDBField* url = NewField("URL");
    HDBField* window = NewField("URL");
    window->SetProperty("OtherWindow", 1);
    // The alias is switched on but no alias text is stored for this field, so the address itself
    // must appear as the link text.
    HDBField* aliased = NewField("URL");
    aliased->SetProperty("Alias", 1);
    // With the vertical setting the comma between the checked items becomes "<br>"; the plain
    // CheckBoxList row keeps "A,B" as stored.
    HDBField* vertical = NewField("CheckBoxList");
    vertical->SetProperty("VerticalDirection", 1);
    const struct {
        HDBField* field;
        HValue value;
        const char* expected;
    } cases[] = {
        {NewField("String"), Str("a<b>&'c\""), "a&lt;b&gt;&amp;'c&quot;"},
        {NewField("Text"), Str("one\ntwo"), "one<br>two"},
        {NewField("Radio"), Str("<i>"), "&lt;i&gt;"},
        {NewField("Select"), Str("A&B"), "A&amp;B"},
        {NewField("User"), Str("鈴木"), "鈴木"},
        {NewField("Boolean"), Int(1), "<img src=\"/img/check16.png\" alt=\"チェック\" />"},
        {NewField("Boolean"), Int(0), "<br>"},
        {NewField("Boolean"), Str("0"), "<br>"},
        {url, Str("http://a.example/?x=1&y=2"), "<a href=\"http://a.example/?x=1&amp;y=2\">http://a.example/?x=1&y=2</a>"},
        {window, Str("https://a.example/'"), "<a href=\"https://a.example/'\" target=\"_blank\">https://a.example/&#39;</a>"},
        {url, Str("mailto:a@example.com"), "<a href=\"mailto:a@example.com\">mailto:a@example.com</a>"},
        {url, Str("javascript:alert(1)"), "javascript:alert(1)"},
        {url, Str("data:text/html,<b>"), "data:text/html,&lt;b&gt;"},
        {url, Str("www.example.com"), "www.example.com"},
        {aliased, Str("http://a.example/"), "<a href=\"http://a.example/\">http://a.example/</a>"},
        {vertical, Str("A,B"), "A<br>B"},
        {NewField("CheckBoxList"), Str("A,B"), "A,B"},
        {NewField("Date"), HValue().SetDate(HDate{2024, 3, 5}), "2024/3/5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShowValue(c.field, c.value), c.expected) << c.expected;
}

// WriteText gives a digit followed by "<br>" where Write gives an image or a bare "<br>". An empty
// value counts as unchecked, and any of the tested nonzero numbers, including -1, counts as
// checked.
TEST_F(DBValueViewerTest, BooleanTextFormIsZeroForUncheckedAndEmpty)
{
    HDBField* flag = NewField("Boolean");
    HDBRecordValueViewer* viewer = ViewerOf(flag);
    const struct {
        HValue value;
        const char* expected;
    } cases[] = {{HValue(), "0<br>"}, {Int(0), "0<br>"}, {Int(1), "1<br>"}, {Int(-1), "1<br>"}};
    // The viewer was created before these values are set and serves all rows, so it has to read
    // the record at each write.
    for (const auto& c : cases) {
        record->SetValue(flag->GetID(), c.value);
        EXPECT_EQ(ShowText(viewer, record), c.expected);
    }
}

TEST_F(DBValueViewerTest, UrlAliasTextIsTheLinkText)
{
    HDBField* url = NewField("URL");
    url->SetProperty("Alias", 1);
    record->SetValue(url->GetID(), Str("https://a.example/"));
    // The alias lives in the record's hidden value under the same field ID, while the address is
    // the ordinary value. The markup in it must come out as text, so "<Home>" is escaped.
    SetHiddenValue(record, url->GetID(), Str("<Home> & 'away'"));
    EXPECT_EQ(Show(ViewerOf(url), record), "<a href=\"https://a.example/\">&lt;Home&gt; & &#39;away&#39;</a>");
}

TEST_F(DBValueViewerTest, FieldsTheUserMayNotReadAndBrokenLookupsShowNothing)
{
    HDBField* hidden = NewField("String");
    // The right is taken away and the value stored before the switch to the second user, so the
    // "<br>" below can't be mistaken for a field without a value.
    Grant(hidden, 0);
    record->SetValue(hidden->GetID(), Str("secret"));
    As(second);
    // A field the user may not read does not make CreateChecked fail; it returns a viewer that
    // writes the empty placeholder.
    HDBRecordValueViewer* checked = GetDBRecordValueViewerFactory().CreateChecked(hidden, nullptr, nullptr, 0);
    EXPECT_EQ(Show(checked, record), "<br>");
    // Counterpart without a grant: the same user and the same call show the value, so the
    // placeholder above comes from the missing right.
    HDBField* open = NewField("String");
    record->SetValue(open->GetID(), Str("shown"));
    EXPECT_EQ(Show(GetDBRecordValueViewerFactory().CreateChecked(open, nullptr, nullptr, 0), record), "shown");

    // A lookup without a relation, or whose related database is gone.
    HDBField* lookup = NewField("Relation");
    EXPECT_EQ(Show(ViewerOf(lookup), record), "<br>");
    auto* relation = dynamic_cast<HTarget*>(store->CreateObject("Object"));
    ASSERT_EQ(dynamic_cast<HTarget*>(inner)->SetObject("GoneRelation", relation), 1);
    // 999 is the ID of no database here, which makes the relation valid but its target
    // unreachable.
    relation->SetProperty("RDID", 999);
    GetRelationObject(relation, "LookupFields", RELATION_LIST, "LookupRelation", "Relation");
    ASSERT_EQ(lookup->AddRelation("LookupRelation", relation, "LookupFields", RELATION_LIST_LINK), 1);
    // Proves that the relation is attached. Without this check, the "<br>" that follows could just
    // repeat the case of a lookup without a relation.
    ASSERT_EQ(lookup->GetLookupRelation(), relation);
    EXPECT_EQ(Show(ViewerOf(lookup), record), "<br>");
    // The two factory calls differ on a broken lookup: Create returns a viewer that writes "<br>",
    // CreateChecked refuses with code 101.
    EXPECT_EQ(ServerCode([&] { GetDBRecordValueViewerFactory().CreateChecked(lookup, nullptr, nullptr, 0); }), 101);
}

TEST_F(DBValueViewerTest, LookupShowsTheLookedUpFieldsTypeOnlyWhenReadable)
{
    HDBDatabase* customers = NewDatabase("Customers");
    HObject* customerInner = InnerOf(customers);
    // The looked-up field has to be created in the customers' own store, because it belongs to
    // that database and not to the fixture's.
    HSQLiteDatabase* customerStore = stores.at(customers->GetID()).get();
    auto* customerFields =
        dynamic_cast<HDBFields*>(GetChildObject(customerInner, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
    auto* amount = dynamic_cast<HDBField*>(customerStore->CreateObject(HDBField::kClassName));
    ASSERT_EQ(customerFields->AddTail(amount), 1);
    amount->SetProperty("Type", "Number");
    HDBField* lookup = NewField("Relation");
    auto* relation = dynamic_cast<HTarget*>(store->CreateObject("Object"));
    ASSERT_EQ(dynamic_cast<HTarget*>(inner)->SetObject("CustomerRelation", relation), 1);
    // RDID names the related database and RFID, set below, the field within it. Both are needed to
    // get from the lookup to the amount field.
    relation->SetProperty("RDID", static_cast<int32_t>(customers->GetID()));
    GetRelationObject(relation, "LookupFields", RELATION_LIST, "LookupRelation", "Relation");
    ASSERT_EQ(lookup->AddRelation("LookupRelation", relation, "LookupFields", RELATION_LIST_LINK), 1);
    lookup->SetProperty("RFID", static_cast<int32_t>(amount->GetID()));
    As(second);
    // The lookup itself has type "Relation", so a number viewer shows that the type was taken from
    // the field at the other end.
    EXPECT_NE(dynamic_cast<HDBNumberValueViewer*>(ViewerOf(lookup)), nullptr);
    // The right is removed from the looked-up field and not from the lookup. ViewerOf then creates
    // a new viewer, which is necessary because the kind is chosen at creation.
    Grant(amount, 0);
    EXPECT_NE(dynamic_cast<HDBEmptyValueViewer*>(ViewerOf(lookup)), nullptr) << "the looked-up field is hidden";
}

TEST_F(DBValueViewerTest, CalculationWithoutValueShowsTheSettingsNote)
{
    HDBField* calc = NewField("Calc", 1);
    HDBRecordValueViewer* viewer = ViewerOf(calc);
    // Unlike a Number field, a calculation without a value writes a note and not "<br>".
    EXPECT_EQ(Show(viewer, record), "<span class=\"calc-error\">設定を確認してください</span>");
    record->SetValue(calc->GetID(), HValue().SetReal(-2.25));
    // 2.25 is exact in binary, so one decimal place is a true tie. The expected "-2.2" means that
    // it is not rounded away from zero to "-2.3".
    EXPECT_EQ(Show(viewer, record), "-2.2");
}

// 93784 seconds are 1 day (86400), 2 hours (7200), 3 minutes (180) and 4 seconds. Without the day
// unit its 24 hours move into the hours, giving 26; units smaller than the last one chosen are
// dropped.
TEST_F(DBValueViewerTest, TimeSpansInEachForm)
{
    const struct {
        bool day, hour, minute, second;
        // "EN" works like "en", and an empty format gives the colon form with two-digit minutes,
        // "26:03".
        const char* format;
        // -90 seconds are -1.5 minutes and must show as -2, not as -1.
        int32_t seconds;
        const char* expected;
    } cases[] = {
        {false, false, true, false, "jp", -90, "-2分"},
        {false, true, true, false, "en", 93784, "26h3m"},
        {true, true, false, false, "jp", 93784, "1日2時間"},
        {true, true, true, true, "EN", 93784, "1d2h3m4s"},
        {false, true, true, false, "", 93784, "26:03"},
    };
    for (const auto& c : cases) {
        HDBField* span = NewField("TimeSpan");
        span->SetProperty("UnitDay", c.day ? 1 : 0);
        span->SetProperty("UnitHour", c.hour ? 1 : 0);
        span->SetProperty("UnitMinute", c.minute ? 1 : 0);
        span->SetProperty("UnitSecond", c.second ? 1 : 0);
        span->SetProperty("ViewFormat", c.format);
        EXPECT_EQ(ShowValue(span, Int(c.seconds)), c.expected) << c.expected;
    }
}

// A span is one integer holding years * 10000 + months * 100 + days, so 10215 is 1 year, 2 months
// and 15 days. Rounding up counts the left-over days as a month: 10215 gives 1 year 3 months, and
// 11115 reaches 12 months and carries to 2 years 0 months.
TEST_F(DBValueViewerTest, DateSpansWithAndWithoutRoundingUp)
{
    const struct {
        int roundUp, years, months;
        const char* format;
        int32_t span;
        const char* expected;
    } cases[] = {
        {1, 1, 1, "jp", 10215, "1年3ヶ月"},
        {1, 1, 1, "jp", 11115, "2年0ヶ月"},
        {0, 1, 1, "jp", 11115, "1年11ヶ月"},
        {0, 1, 1, "en", 20300, "2y3m"},
        {0, 1, 1, "", 20300, "2,3"},
        {0, 1, 0, "", 20300, "2"},
        {0, 1, 1, "jp", -20300, "-2年3ヶ月"},
    };
    for (const auto& c : cases) {
        FieldSettings settings;
        settings.Set("RoundUp", c.roundUp).Set("UnitYear", c.years).Set("UnitMonth", c.months);
        settings.Set("ViewFormat", c.format);
        // The Number field just stores the packed integer. The viewer is constructed directly with
        // the row's settings, bypassing the factory.
        HDBField* holder = NewField("Number");
        HDBDateSpanValueViewer viewer(GetDBValueGetterFactory().CreateFieldGetter(holder), settings);
        record->SetValue(holder->GetID(), Int(c.span));
        EXPECT_EQ(Show(&viewer, record), c.expected) << c.expected;
    }
}

TEST_F(DBValueViewerTest, CalendarKeyShowsMonthDayAndWeekday)
{
    HDBField* day = NewField("Date");
    // One viewer serves all dates and the empty value at the end, so nothing of an earlier date
    // may remain in it.
    HDBCalendarKeyValueViewer viewer(GetDBValueGetterFactory().CreateFieldGetter(day));
    const struct {
        HDate date;
        // For the date before 1970 the weekday is left out but its parentheses stay.
        const char* expected;
    } cases[] = {{{2024, 2, 5}, "2月 5日 (月)"}, {{2024, 3, 10}, "3月 10日 (日)"}, {{1969, 12, 31}, "12月 31日 ()"}};
    for (const auto& c : cases) {
        record->SetValue(day->GetID(), HValue().SetDate(c.date));
        EXPECT_EQ(Show(&viewer, record), c.expected);
    }
    record->SetValue(day->GetID(), HValue());
    EXPECT_EQ(Show(&viewer, record), "<br>");
}

TEST_F(DBValueViewerTest, LinesAreCutAndRichTextFollowsTheSystemSwitch)
{
    HDBField* text = NewField("Text");
    text->SetProperty("RichEdit", 1);
    HObject* entry = store->CreateObject("Object");
    HObject* cell = store->CreateObject("Object");
    ASSERT_EQ(dynamic_cast<HTarget*>(entry)->SetObject("Cell", cell), 1);
    cell->SetProperty("Chop", 3);
    // The plain value and the hidden HTML differ on purpose, so the output reveals which of the
    // two was written.
    record->SetValue(text->GetID(), Str("abcdef<g>"));
    SetHiddenValue(record, text->GetID(), Str("<b>bold</b><script>alert(1)</script>"));

    HDBLinesValueViewer cut(GetDBValueGetterFactory().CreateFieldGetter(text), entry);
    EXPECT_EQ(Show(&cut, record), "abc...");

    // Set after the first viewer was used; a new viewer is then created for the changed entry.
    // Rich text is written in full, without the cut at 3 characters.
    entry->SetProperty("EnableRichText", 1);
    HDBLinesValueViewer rich(GetDBValueGetterFactory().CreateFieldGetter(text), entry);
    EXPECT_EQ(Show(&rich, record), "<b>bold</b>") << "the stored HTML is sanitized again";
    // WriteText switches this viewer to text mode for good, so the Write that follows no longer
    // gives the HTML.
    EXPECT_EQ(ShowText(&rich, record), "abcdef&lt;g&gt;");
    EXPECT_EQ(Show(&rich, record), "abcdef&lt;g&gt;") << "text mode stays";

    // The system switch wins over the entry's EnableRichText and brings back the cut plain text.
    config->SetProperty("DisableHtmlMsg", 1);
    HDBLinesValueViewer disabled(GetDBValueGetterFactory().CreateFieldGetter(text), entry);
    EXPECT_EQ(Show(&disabled, record), "abc...");
    HDBLinesValueViewer plain(GetDBValueGetterFactory().CreateFieldGetter(text), entry);
    // Rich text is allowed again here, so that SetPlain alone accounts for the plain output below.
    config->SetProperty("DisableHtmlMsg", 0);
    HDBLinesValueViewer again(GetDBValueGetterFactory().CreateFieldGetter(text), entry);
    again.SetPlain(1);
    EXPECT_EQ(Show(&again, record), "abcdef&lt;g&gt;") << "plain output skips the rich text, uncut";
}

TEST_F(DBValueViewerTest, PreviewViewersReadTheObjectTheyAreGiven)
{
    HDBField* name = NewField("String");
    // The last argument is 1 here and 0 in ViewerOf. The value is set on the draft and not on the
    // fixture's record, so the expected text can come from the draft alone.
    HDBRecordValueViewer* viewer = GetDBRecordValueViewerFactory().Create(name, nullptr, 1);
    HDBRecord* draft = NewRecord();
    draft->SetValue(name->GetID(), Str("draft <value>"));
    EXPECT_EQ(Show(viewer, draft), "draft &lt;value&gt;");
}

} // namespace
