// The record form's input of every field type: the first byte picks the
// type, the second the mode and settings, the rest holds the stored value,
// an option and a setting or caption text, split at zero bytes. Whatever is
// stored or requested, the output read back by libxml2's HTML parser holds
// only the form's own elements, attributes and script calls.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DBFuzzDatabase.h"
#include "DBFuzzViewerInput.h"
#include "FuzzScriptHost.h"
#include "FuzzSupport.h"
#include "HtmlFragmentCheck.h"
#include "QV/dbcommand/DBFieldInputHtml.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/process/HException.h"
#include "objects/model/HVector.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"
#include "script/ScriptVariables.h"

namespace {

// The first input byte picks by remainder, so the order here is part of the input format: with 21
// names, byte 2 and byte 23 both give Number. Inserting or moving a name changes what a saved
// input exercises.
const char* const kTypes[] = {"String", "Text",     "Number",     "URL",       "Boolean",     "Radio",
                              "Select", "User",     "Date",       "Time",      "DateTime",    "File",
                              "Image",  "Calc",     "Numbering",  "TimeSpan",  "Relation",    "AppAddress",
                              "AppFile", "CountButton", "CheckBoxList"};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

// Built once and shared by all inputs of the process, so whatever one input sets on a field stays
// there until a later one overwrites it. The entry point therefore writes each setting it varies
// every time.
struct InputFixture {
    DBFuzzDatabase database;
    FuzzScriptServer server;
    FuzzScriptHost host;
    HDBField* fields[kTypeCount] = {};
    HDBRecord* record = nullptr;

    InputFixture()
    {
        SetServer(&server);
        database.OwnEveryObject();
        for (size_t i = 0; i < kTypeCount; ++i) {
            fields[i] = database.AddField(kTypes[i]);
            fields[i]->SetProperty("UnitHour", 1);
            fields[i]->SetProperty("UnitMinute", 1);
        }
        // One record serves all inputs; each sets the value and the hidden value of its picked
        // field alone.
        record = NewRecordInDatabase(database.inner, 0);
        // The same path is given as a request parameter for each input, and Intruders accepts
        // "/img/" as the start of a link. The three have to change together.
        SetVariable("IMG_PATH", HValue().SetString("/img"));
    }
};

InputFixture& Fixture()
{
    static InputFixture fixture;
    return fixture;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // With position 0 the search can match at the start alone, so the rest of a long text is not
    // scanned. A prefix longer than the text gives npos and so false.
    return text.rfind(prefix, 0) == 0;
}

// What the form writes itself, by element.
const std::set<std::pair<std::string, std::string>> kFormAttributes = {
    {"input", "type"},     {"input", "name"},      {"input", "id"},         {"input", "onkeypress"},
    {"input", "size"},     {"input", "maxlength"}, {"input", "value"},      {"input", "checked"},
    {"input", "class"},    {"input", "onclick"},   {"input", "disabled"},   {"input", "align"},
    {"textarea", "name"},  {"textarea", "id"},     {"textarea", "cols"},    {"textarea", "rows"},
    {"textarea", "wrap"},  {"select", "name"},     {"select", "id"},        {"select", "class"},
    {"option", "value"},   {"option", "selected"}, {"option", "data-tx-combobox-yomi"},
    {"option", "data-tx-combobox-category"},       {"nobr", "class"},       {"div", "class"},
    {"div", "style"},      {"label", "for"},       {"label", "onmouseover"}, {"label", "onmouseout"},
    {"img", "border"},     {"img", "src"},         {"img", "title"},        {"img", "align"},
    {"img", "onclick"},    {"img", "style"},       {"span", "title"},       {"font", "size"},
    {"a", "href"},         {"a", "target"},        {"a", "onclick"},        {"a", "id"},
    {"a", "style"},        {"table", "cellspacing"},
};
// Names are in lower case because Intruders lowers what it looks up. br, b, tr and td have no
// entry in kFormAttributes, so an attribute on one of them is reported. An element newly written
// by the form has to be added here, or inputs that reach it fail.
const std::set<std::string> kFormElements = {"input", "textarea", "select", "option", "nobr", "div",
                                             "label", "br",       "b",      "img",    "span", "font",
                                             "a",     "table",    "tr",     "td"};

// Gathers the findings into one text, and an empty text is the pass. A stored value written
// without escaping, such as "<script>", would come back as " element script".
std::string Intruders(const std::string& html)
{
    const HtmlFragment fragment = ParseHtmlFragment(html);
    // Counts as a finding, since a fragment without elements would otherwise pass unexamined.
    if (!fragment.parsed)
        return "not parsed";
    std::string found;
    for (const std::string& element : fragment.elements) {
        if (!kFormElements.count(HtmlLower(element)))
            found += " element " + element;
    }
    for (const HtmlAttribute& attribute : fragment.attributes) {
        const std::string name = HtmlLower(attribute.name);
        const std::string& value = attribute.value;
        // The pair is looked up, not the name alone: onclick passes on input, img and a, but is
        // reported on span. An unlisted attribute is reported once and its value is not judged
        // further.
        if (!kFormAttributes.count({HtmlLower(attribute.element), name})) {
            found += " attribute " + attribute.element + "." + attribute.name;
            continue;
        }
        // Links may lead to a page of qv.cgi, to an image or nowhere ("#"). A stored "javascript:"
        // text or another host's address that became a link matches none of these.
        if ((name == "href" || name == "src") &&
            !(StartsWith(value, "qv.cgi?page=") || StartsWith(value, "/img/") || value == "#"))
            found += " link " + value;
        // Handlers are compared by how they begin, except the key handler, which has to match in
        // full. A name such as onerror does not get this far, as the pair lookup has already
        // reported it.
        if (StartsWith(name, "on") && !(value == "return event.keyCode != 13;" || StartsWith(value, "current") ||
                                        StartsWith(value, "Display(\"field") || StartsWith(value, "vn_label") ||
                                        StartsWith(value, "setWorkerSelf(") ||
                                        StartsWith(value, "javascript:PreSubmitFile( this.form ); ") ||
                                        StartsWith(value, "window.open('") || StartsWith(value, "if(typeof TX7")))
            found += " handler " + value;
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The type and the flags take one byte each, so a shorter input picks nothing.
    if (size < 2)
        return 0;
    InputFixture& fixture = Fixture();
    HDBField* field = fixture.fields[data[0] % kTypeCount];
    // Bits 0x01, 0x02 and 0x04 are field settings, 0x08 the inline edit page, 0x30 the mode, 0x40
    // an integer value and 0x80 no record. For example 0x52 sets Text, mode 1 and an integer
    // value.
    const uint8_t flags = data[1];
    // Part 0 is the stored value, part 1 the option, default and hidden value, part 2 the unit,
    // prefix and captions. All three are indexed without a check, so the split has to yield three
    // even for an input without zero bytes.
    const std::vector<std::string> parts = SplitAtZeroBytes(data + 2, size - 2, 3);
    fixture.host.Reset();
    fixture.host.GetRequestParameters().Add("IMG_PATH")->GetValue().SetString("/img");
    // The request's list lives as long as the process and is not freed at
    // its end: each input empties it again.
    struct RequestArgsEmptied {
        // Emptied on entry as well as on exit; the destructor also covers the early return after a
        // refused write.
        RequestArgsEmptied() { GetRequestArgs().DeleteAll(); }
        ~RequestArgsEmptied() { GetRequestArgs().DeleteAll(); }
    } emptied;
    GetRequestArgs().Add("CurrentCaption")->GetValue().SetString(parts[2].c_str());
    GetRequestArgs().Add("DeleteCaption")->GetValue().SetString(parts[2].c_str());
    if (flags & 0x08)
        GetRequestArgs().Add("Page")->GetValue().SetString("AjaxDBInlineEditForm");
    // Written as 0 too when the bit is clear, because the field still carries the settings of the
    // last input that picked it.
    field->SetProperty("Alias", flags & 0x01 ? 1 : 0);
    field->SetProperty("Text", flags & 0x02 ? 1 : 0);
    field->SetProperty("VerticalDirection", flags & 0x04 ? 1 : 0);
    field->SetProperty("Unit", parts[2].c_str());
    field->SetProperty("Prefix", parts[2].c_str());
    field->SetProperty("Default", parts[1].c_str());
    HVector* options = InterfaceOf<HVector>(GetChildObject(field, "Options", IFACE_VECTOR, "Items"));
    // Without this the shared field would gather two more options with each input.
    options->RemoveAll();
    options->Add(HValue().SetString(parts[1].c_str()));
    // The stored text is itself an option, so a choice field can find its value among its choices.
    options->Add(HValue().SetString(parts[0].c_str()));
    HValue value;
    if (flags & 0x40)
        value.SetInt(static_cast<int32_t>(parts[0].size()) * 3607 - 5);
    else
        value.SetString(parts[0].c_str());
    fixture.record->SetValue(field->GetID(), value);
    SetHiddenValue(fixture.record, field->GetID(), HValue().SetString(parts[1].c_str()));
    // Emptied right before the write, so that the check judges this field's output and nothing
    // written earlier.
    fixture.host.m_output.m_text.clear();
    try {
        // The high bit passes no record, so the form is also written without stored values to draw
        // on.
        WriteFieldInput(*field, flags & 0x80 ? nullptr : fixture.record, (flags >> 4) & 3, HValue());
    } catch (const HServerException&) {
        // A refused write is a valid answer and its partial output is not judged. An exception of
        // another kind is not caught and ends the run.
        return 0;
    }
    const std::string intruders = Intruders(fixture.host.m_output.m_text);
    // Printed ahead of the check, so that the findings and the whole output are in the log when it
    // fails.
    if (!intruders.empty())
        std::fprintf(stderr, "intruders:%s\noutput: %s\n", intruders.c_str(), fixture.host.m_output.m_text.c_str());
    FUZZ_CHECK(intruders.empty());
    return 0;
}
