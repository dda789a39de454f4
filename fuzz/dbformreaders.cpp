// The database application's form readers over any request: the search
// form, the notification form (also as the mail preview reads it, with the
// listed fields from the form or from a list of its own), the totaling, graph and condition-format forms, the
// form-view cell format and the defaults form. The first byte picks the
// reader; the rest names parameters from the forms' own words with any
// group, index and part suffix and gives each a value of any bytes (or a
// field id of the database). Whatever the request holds, a reader answers
// or fails with one of the codes its contract names, and its packed levels
// and positions stay in their bounds.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "DBFuzzDatabase.h"
#include "DBFuzzViewerInput.h"
#include "FuzzScriptHost.h"
#include "FuzzSupport.h"
#include "QV/dbcommand/HDBCGIArgsIterator.h"
#include "QV/dbcommand/HDBGraphCGIParameter.h"
#include "QV/dbcommand/HDBTotalingCGIParameter.h"
#include "QV/dbcommand/HDBVantoConditionFormatParameter.h"
#include "QV/dbcommand/HDBVantoFormParameters.h"
#include "QV/dbcommand/HDBVantoNotificationCGIParameter.h"
#include "QV/dbcommand/HDBVantoNotificationMailPreviewParameter.h"
#include "QV/dbcommand/HDBVantoSearchConditionParameter.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/catalogue/DBObjectCreator.h"
#include "QVObject/db/totals/HDBTotalings.h"
#include "TXTools/process/HException.h"
#include "objects/model/HArgs.h"
#include "objects/model/HVector.h"
#include "objects/shell/HServerServices.h"

namespace {

// The database gets one field of each type. Their ids serve as parameter values, and the typed
// reads are tried on each of the fields.
const char* const kTypes[] = {"String", "Number",   "Date",      "Time",        "DateTime",
                              "TimeSpan", "Calc",   "TimeCalc",  "CurTimeCalc", "CountButton",
                              "Select", "User",     "Relation"};

// One byte picks a word, so no more than 256 entries can be reached, and inserting one shifts the
// meaning of saved inputs. Case matters: "Value" and "value" are separate entries.
const char* const kWords[] = {
    "DID", "FID", "CC", "OR", "Fuzzy", "Text", "Expr", "Login", "DaySpan", "DaySpanExpr", "DaySpanValue",
    "DayValue", "Date", "Time", "Year", "Month", "Day", "Hour", "Minute", "Second", "Name", "Type", "Value",
    "DateExpr", "ValueDay", "ValueHour", "ValueMinute", "ValueSecond", "ValueYear", "ValueMonth", "value",
    "Creator", "Worker", "InternalUID", "MentionUID", "UID", "Address", "Subject", "MailFooter", "NFID", "Event",
    "URL", "Record", "RecordComment", "InternalSubject", "InternalData", "SubFID", "Graph", "DateFormatSubFID",
    "SID", "Order", "CrossTable", "HSubFID", "DateFormatHSubFID", "GFID", "DateFormatGFID", "IsSeparateItemsGFID",
    "CFID", "DateFormatCFID", "IsSeparateItemsCFID", "GT", "ST", "TType", "TFID", "DateCond", "TimeCond",
    "LoginUsr", "BgColor", "Color", "Size", "Bold", "Italic", "Underline", "FieldNameAlign", "FieldNameVAlign",
    "FieldNameWrap", "FieldNameSize", "FieldNameColor", "FieldNameBgColor", "Align", "VAlign", "Wrap",
    "FormatThumbnail", "Thumbnail", "ThumbWidth", "ThumbHeight", "FormatType", "DateTimeType", "CommentVAlign",
    "CommentSize", "CommentColor", "Rev", "VID", "FVID", "QID", "TID", "FirstTab", "Decimal"};
const char* const kParts[] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};

// Lives for the whole process. The fields are set up here and not changed by the entry point; what
// varies per input is the request, which is emptied each time.
struct ReadersFixture {
    DBFuzzDatabase database;
    FuzzScriptServer server;
    FuzzScriptHost host;

    ReadersFixture()
    {
        SetServer(&server);
        database.OwnEveryObject();
        for (const char* type : kTypes) {
            HDBField* field = database.AddField(type);
            field->SetProperty("Decimal", 2);
            field->SetProperty("UnitHour", 1);
            field->SetProperty("UnitMinute", 1);
        }
    }
};

ReadersFixture& Fixture()
{
    // Made on the first call. The notification and condition-format reads come back here for the
    // same fields, so the constructor must not call them.
    static ReadersFixture fixture;
    return fixture;
}

template <size_t N>
const char* Pick(const char* const (&words)[N], uint8_t byte)
{
    // N comes from the array itself, so a list can grow without a count to maintain. With the six
    // parts, byte 8 gives "Day".
    return words[byte % N];
}

// A parameter name: one of the forms' words with no suffix, an index, a
// group and index ("2_3"), or either with a date or time part.
std::string NameOf(FuzzInput& input)
{
    // Takes three bytes whatever the shape, each in its own statement, so that their order is
    // fixed and the value that follows starts at the same offset. With the word FID and number 17,
    // shape 2 gives "FID2_3" (17 % 5 and 17 / 5), and shape 9 gives "FID5.Month" (9 % 6 is 3, 17 %
    // 12 is 5, part 9 / 6 is 1).
    std::string name = Pick(kWords, input.TakeByte());
    const uint8_t shape = input.TakeByte();
    const uint8_t number = input.TakeByte();
    switch (shape % 6) {
    case 1: name += std::to_string(number % 12); break;
    // Groups run from 0 to 4 and indexes from 0 to 11, so names just outside the search form's
    // three groups come up too.
    case 2: name += std::to_string(number % 5) + "_" + std::to_string(number / 5 % 12); break;
    case 3: name += std::to_string(number % 12) + "." + Pick(kParts, shape / 6); break;
    case 4: name += std::to_string(number % 5) + "_" + std::to_string(number / 5 % 12) + "." + Pick(kParts, shape / 6); break;
    case 5: name += std::string(".") + Pick(kParts, shape / 6); break;
    default: break;
    }
    return name;
}

// Returns quietly for a listed code; for another it prints which read failed and with what code
// before failing the run.
void Expect(const HServerException& error, std::initializer_list<int> codes, const char* what)
{
    for (const int code : codes) {
        if (error.GetCode() == code)
            return;
    }
    std::fprintf(stderr, "%s failed with %d\n", what, error.GetCode());
    FUZZ_CHECK(false);
}

// Runs a read that may fail only with the given codes.
template <typename Read>
void Allowing(std::initializer_list<int> codes, const char* what, Read read)
{
    // Only HServerException is weighed against the codes; another exception passes through and
    // ends the run. A check inside the read is reached only when the reader has answered, so a
    // refusal skips it.
    try {
        read();
    } catch (const HServerException& error) {
        Expect(error, codes, what);
    }
}

// Walks the reader's iterator to its end and deletes it, so that the
// process's object list does not grow over the run.
void WalkIterator(HVectorIterator* iterator)
{
    // A reader may answer a list with no iterator at all.
    if (!iterator)
        return;
    // The cap keeps an iterator that never reports its end from hanging the run.
    for (int guard = 0; guard < 100000 && iterator->HasNext(); ++guard)
        iterator->GetNext();
    // The iterator is gone after this, so a caller must not keep it and has to ask the reader
    // again for another walk.
    DeleteRequestObject(dynamic_cast<HDBObjectCreator*>(iterator));
}

void ReadSearchForm()
{
    HDBVantoSearchConditionParameter reader(GetRequestArgs());
    FUZZ_CHECK(reader.GetGroupCount() == 3);
    // Groups 1 to 3 exist; 0 and 4 probe one step beyond either end, where the reader has to
    // answer zero or empty instead of failing.
    for (uint32_t group = 0; group <= 4; ++group) {
        const bool inside = group >= 1 && group <= 3;
        if (!inside)
            FUZZ_CHECK(reader.GetOR(group) == 0 && reader.GetFuzzy(group) == 0 && reader.GetConditionCount(group) == 0);
        // Asked for the call alone. Outside Allowing no refusal is accepted, so an exception from
        // this read or the plain ones below ends the run.
        reader.GetOR(group);
        reader.GetFuzzy(group);
        const uint32_t count = reader.GetConditionCount(group);
        // Goes one past the count, and starts at 0: a count of 3 asks for 0 to 4. The cap of 12
        // matches the highest index NameOf makes, 11.
        for (uint32_t index = 0; index < 12 && index <= count + 1; ++index) {
            const std::string fid = reader.GetFID(group, index).GetText();
            if (!inside)
                FUZZ_CHECK(fid.empty());
            Allowing({501, 10401, 10404, 10415, 13911}, "search text", [&] { reader.GetText(group, index); });
            reader.GetExpr(group, index);
            reader.IsLogin(group, index);
            // A day span is either refused or at least 1; zero or a negative number must not come
            // out as an answer.
            Allowing({13912, 13913}, "search day span",
                     [&] { FUZZ_CHECK(reader.GetDaySpanValue(group, index) >= 1); });
            reader.GetDaySpanExpr(group, index);
            reader.GetDayValue(group, index);
        }
    }
}

void ReadNotificationForm(HDBVantoNotificationCGIParameter& reader)
{
    // Shared by both kinds of notification reader and the mail preview, so a code allowed here is
    // allowed for all three.
    reader.GetName();
    reader.GetType();
    reader.GetFID();
    reader.GetFIDText();
    Allowing({501, 10401, 10404, 10415, 13898, 13911}, "notification value", [&] { reader.GetValue(); });
    reader.GetExpr();
    reader.GetCreator();
    reader.GetWorker();
    // Each list is walked and its iterator deleted before the next is asked for.
    WalkIterator(reader.GetInternalUIDs());
    WalkIterator(reader.GetMentionUIDs());
    WalkIterator(reader.GetUIDs());
    WalkIterator(reader.GetAddresses());
    WalkIterator(reader.GetListedFields());
    reader.GetSubject();
    reader.GetFooter();
    reader.GetEvent();
    reader.GetURL();
    reader.GetRecord();
    reader.GetRecordComment();
    // The two day span reads have different contracts: they share code 13912 but differ in the
    // second one, and the reminder days may be 0 where the search form demands at least 1.
    Allowing({13912, 13913}, "notification day span", [&] { reader.GetCheckedDaySpanValue(); });
    Allowing({13912, 13914}, "notification reminder days", [&] { FUZZ_CHECK(reader.GetDaySpanValue() >= 0); });
    reader.GetDaySpanExpr();
    reader.GetDayValue();
    reader.GetInternalSubject();
    reader.GetInternalData();
    // The value is read as the type of each field in turn, whatever field the request names, so
    // mismatched text and type are covered. Code 501, allowed for GetValue, is not allowed here.
    for (HDBField* field : Fixture().database.fields) {
        Allowing({10401, 10404, 10415, 13898, 13911}, "notification typed value",
                 [&] { reader.GetTypedValue(field->GetType(), field); });
    }
}

// The preview lists the fields of its own list when it has one, each value
// as it stands and nothing else; without one, those of the form.
void ReadPreviewForm(bool ownList, HArgs& fields)
{
    // A null list makes the reader take the listed fields from the form; an empty list is still a
    // list of its own.
    HDBVantoNotificationMailPreviewParameter reader(ownList ? &fields : nullptr);
    ReadNotificationForm(reader);
    if (!ownList)
        return;
    // Asked for anew, because ReadNotificationForm has already walked and deleted the iterator it
    // was given.
    HVectorIterator* walk = reader.GetListedFields();
    int32_t walked = 0;
    for (; walk && walk->HasNext() && walked <= fields.GetCount(); ++walked)
        FUZZ_CHECK(*walk->GetNext() == *fields.GetAt(walked));
    // Catches a list that ends early. A null iterator counts as no values and passes only for an
    // empty list.
    FUZZ_CHECK(walked == fields.GetCount());
}

void ReadTotalingForm()
{
    HDBVantoTotalingCGIParameter reader;
    reader.GetName();
    reader.GetType();
    reader.GetFID();
    // The set levels are packed from level 1 on.
    bool gap = false;
    // Levels 1 to 3 exist; the walk starts below and ends above them to see that the others answer
    // as unset.
    for (int32_t level = -1; level <= 5; ++level) {
        const bool set = !reader.GetSubFID(level).IsEmpty();
        if (level < 1 || level > 3) {
            FUZZ_CHECK(!set && reader.GetGraph(level) == 0 && reader.GetDateFormatSubFID(level).IsEmpty());
            continue;
        }
        // Checked before gap is updated, so the first empty level is fine and a set one after it
        // is not. A request naming levels 1 and 3 has to come out as 1 and 2: set, empty, set
        // would fail at level 3.
        FUZZ_CHECK(!(gap && set));
        gap = gap || !set;
    }
    reader.GetSID();
    reader.GetOrder();
    reader.GetCrossTable();
    // NameOf can make "HSubFID2", yet these two positions have to stay empty whatever the request
    // holds.
    FUZZ_CHECK(reader.GetHSubFID(2).IsEmpty() && reader.GetDateFormatHSubFID(0).IsEmpty());
    // Packs the same answers into parameters; it is run to see that it does not throw.
    TotalingParametersOf(reader);
}

void ReadGraphForm()
{
    HDBGraphCGIParameter reader;
    const int32_t groups = reader.GetGroupCount();
    const int32_t items = reader.GetItemCount();
    FUZZ_CHECK(groups >= 0 && groups <= HDBGraphCGIParameter::kMaxGroups);
    FUZZ_CHECK(items >= 0 && items <= HDBGraphCGIParameter::kMaxItems);
    // Runs from one before the first position to one past the last item, so both ends of the item
    // range are probed.
    for (int32_t position = -1; position <= HDBGraphCGIParameter::kMaxItems; ++position) {
        if (position < 0 || position >= HDBGraphCGIParameter::kMaxGroups)
            FUZZ_CHECK(reader.GetGroupFID(position).IsEmpty() && reader.GetGroupDateFormat(position).IsEmpty() &&
                       reader.GetGroupIsSeparateItems(position).IsEmpty());
        if (position < 0 || position >= HDBGraphCGIParameter::kMaxItems)
            FUZZ_CHECK(reader.GetItemType(position).IsEmpty() && reader.GetItemFID(position) == 0);
        // The groups are packed: each position below the count has a field. No such rule is
        // checked for the items.
        if (position >= 0 && position < groups)
            FUZZ_CHECK(!reader.GetGroupFID(position).IsEmpty());
    }
    reader.GetName();
    reader.GetGraphType();
    reader.GetStackType();
    reader.GetSID();
    reader.GetOrder();
    reader.GetCFID();
    reader.GetDateFormatCFID();
    reader.GetIsSeparateItemsCFID();
    reader.GetParameters();
}

void ReadConditionFormatForm()
{
    // Each typed read further down has a single code of its own, whatever the type of the
    // condition's field, while GetValue may fail with any of those codes or with 501.
    HDBVantoConditionFormatParameter reader;
    Allowing({10204, 13752}, "condition format name", [&] { reader.GetName(); });
    reader.GetFID();
    Allowing({501, 10401, 10404, 10415, 13754, 13911}, "condition format value", [&] { reader.GetValue(); });
    reader.GetLogin();
    reader.GetExpr();
    reader.GetBgColor();
    reader.GetColor();
    reader.GetSize();
    reader.GetBold();
    reader.GetItalic();
    reader.GetUnderline();
    Allowing({13912, 13913}, "condition format day span", [&] { FUZZ_CHECK(reader.GetDaySpanValue() >= 1); });
    reader.GetDaySpanExpr();
    reader.GetDayValue();
    // Each field is tried, including those that are not numbers; a text that does not fit has to
    // give 13754 and nothing else.
    for (HDBField* field : Fixture().database.fields)
        Allowing({13754}, "condition format number", [&] { reader.GetNumberValue(field); });
    Allowing({10401}, "condition format date", [&] { reader.GetDateValue(); });
    Allowing({10404}, "condition format time", [&] { reader.GetTimeValue(); });
    Allowing({10415}, "condition format date-time", [&] { reader.GetDateTimeValue(); });
    Allowing({13911}, "condition format time span", [&] { reader.GetTimeSpanValue(); });
    Allowing({13911}, "condition format year and month", [&] { reader.GetYearMonthValue(); });
}

void ReadLayoutAndDefaultForms()
{
    HDBVantoFieldLayoutFormatParameter layout;
    // All of these getters run before the first check. An absent parameter has to come back as a
    // text, not as null, so that a caller can use it without testing.
    for (const char* text : {layout.GetFieldNameAlign(), layout.GetFieldNameVAlign(), layout.GetFieldNameColor(),
                             layout.GetFieldNameBgColor(), layout.GetBgColor(), layout.GetAlign(), layout.GetVAlign(),
                             layout.GetColor(), layout.GetDateTimeType(), layout.GetCommentVAlign(),
                             layout.GetCommentColor()})
        FUZZ_CHECK(text != nullptr);
    layout.GetFieldNameNoWrap();
    layout.GetFieldNameSize();
    layout.GetNoWrap();
    layout.GetSize();
    layout.GetBold();
    layout.GetItalic();
    layout.GetUnderline();
    layout.GetFormatThumbnail();
    layout.GetThumbnail();
    layout.GetThumbWidth();
    layout.GetThumbHeight();
    layout.GetFormatType();
    layout.GetCommentSize();
    // Reads the same request. Nothing is asserted about the answers, only that no read throws.
    HDBVantoDefaultCGIParameter defaults;
    defaults.GetSID();
    defaults.GetRev();
    defaults.GetVID();
    defaults.GetFVID();
    defaults.GetQID();
    defaults.GetTID();
    defaults.GetFirstTab();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the reader, so an empty input has nothing to run.
    if (size < 1)
        return 0;
    ReadersFixture& fixture = Fixture();
    FuzzInput input(data + 1, size - 1);
    // Comes before the parameters are added below, as the fixture's host is shared with earlier
    // inputs.
    fixture.host.Reset();
    // The request's list lives as long as the process: each input empties it.
    struct RequestArgsEmptied {
        RequestArgsEmptied() { GetRequestArgs().DeleteAll(); }
        ~RequestArgsEmptied() { GetRequestArgs().DeleteAll(); }
    } emptied;
    // Added ahead of the input's own parameters, so the request names the real database even when
    // the input does not.
    GetRequestArgs().Add("DID")->GetValue().SetInt(static_cast<int32_t>(fixture.database.did));
    // The preview's own list of fields, when it is to have one, comes first.
    const bool preview = data[0] % 8 == 7;
    // Byte 7 gives the preview a list of its own (7 / 8 is 0, even); byte 15 is a preview too, but
    // reads the form's list (15 / 8 is 1).
    const bool ownList = preview && data[0] / 8 % 2 == 0;
    HArgs listed;
    // Holds up to seven values. The count byte is taken only when there is an own list; otherwise
    // the parameters start right after the first byte.
    for (int count = ownList ? input.TakeByte() % 8 : 0; count > 0; --count) {
        const std::string text = input.TakePart();
        HValue value;
        value.Parse(text.c_str(), static_cast<int>(text.size()));
        listed.Add(value);
    }
    // The cap bounds the work on a long input; whatever is left after 64 parameters is ignored.
    for (int pairs = 0; pairs < 64 && input.Remaining() > 0; ++pairs) {
        const std::string name = NameOf(input);
        const uint8_t kind = input.TakeByte();
        HValue value;
        // One kind in four gives the id of a real field, which random bytes would seldom hit: kind
        // 12 takes fields[12 / 4], the fourth field. The others take text from the input.
        if (kind % 4 == 0) {
            value.SetInt(static_cast<int32_t>(fixture.database.fields[kind / 4 % fixture.database.fields.size()]->GetID()));
        } else {
            const std::string text = input.TakePart();
            value.Parse(text.c_str(), static_cast<int>(text.size()));
        }
        // Both lists get the same name and value, so a reader sees one request whichever of the
        // two it draws on.
        GetRequestArgs().Add(name.c_str())->GetValue() = value;
        fixture.host.GetRequestParameters().Add(name.c_str())->GetValue() = value;
    }
    // Bytes 1 and 2 run the same reads and differ only in the flag given to the reader. Remainder
    // 6 has no case and falls to the default.
    switch (data[0] % 8) {
    case 0: ReadSearchForm(); break;
    case 1: {
        HDBVantoNotificationCGIParameter reader(false);
        ReadNotificationForm(reader);
        break;
    }
    case 2: {
        HDBVantoNotificationCGIParameter reader(true);
        ReadNotificationForm(reader);
        break;
    }
    // This number has to stay the one tested for the preview above, since the own list is filled
    // for that remainder alone.
    case 7: ReadPreviewForm(ownList, listed); break;
    case 3: ReadTotalingForm(); break;
    case 4: ReadGraphForm(); break;
    case 5: ReadConditionFormatForm(); break;
    default: ReadLayoutAndDefaultForms(); break;
    }
    return 0;
}
