// The edit forms of a database's mail-to-record settings over any request:
// the account form's checks and the field choices of the header and the
// content forms. The first byte picks the form; the rest names parameters
// from the forms' own words (with an index for the header items) and gives
// each a value of any bytes or a field id of the database, whose fields are
// of every type the choices tell apart. The account checks refuse exactly
// what a model of their rules refuses, with its code; a field form either
// stores every choice it was given (each field once, of a type the choice
// takes) or fails with one of its codes and leaves the settings as they were.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "DBFuzzDatabase.h"
#include "DBFuzzViewerInput.h"
#include "FuzzScriptHost.h"
#include "FuzzSupport.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/mailimport/DBMailRecordForms.h"
#include "QVObject/db/mailimport/HDBMailRecordConf.h"
#include "QVObject/db/mailimport/HDBMailRecordLists.h"
#include "TXTools/process/HException.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"

namespace {

const char* const kTypes[] = {"String", "Text", "Number", "DateTime", "Date", "File", "Image", "User"};

const char* const kWords[] = {"OAuthIdentityProvider", "Address", "POP3Server", "POP3Account", "POP3Password",
                              "POP3port", "APOP", "POP3Encryption", "POP3EncryptionType", "code",
                              "LimittedMailSize", "NotDeleteServerMail", "FromFID", "SubjectFID", "DateFID",
                              "Count", "HeaderFID", "HeaderName", "ContentFID", "FileFID", "SourceFID"};

struct MailFormsFixture {
    DBFuzzDatabase database;
    FuzzScriptServer server;
    FuzzScriptHost host;
    HProperties form;
    HDBMailRecordConf* conf = nullptr;

    MailFormsFixture()
    {
        SetServer(&server);
        database.OwnEveryObject();
        for (const char* type : kTypes)
            database.AddField(type);
        conf = GetMailRecordConfByDID(database.did);
        FUZZ_CHECK(conf != nullptr);
    }
};

MailFormsFixture& Fixture()
{
    static MailFormsFixture fixture;
    return fixture;
}

const HValue& FormValue(const char* name)
{
    static const HValue empty;
    const HProperty* found = Fixture().form.Find(name);
    return found ? found->GetValue() : empty;
}

const HMailRecordForm& Form()
{
    static const HMailRecordForm form = [](const char* name) -> const HValue& { return FormValue(name); };
    return form;
}

std::string TextOf(const HValue& value)
{
    if (value.IsEmpty())
        return {};
    const char* text = value.GetString();
    return text ? text : "";
}

// The code the account checks must refuse the form with, 0 for none: with
// a provider only an address over 100 bytes; otherwise an account over 100
// or a password over 64 bytes, then a missing port, then a port that is
// not 1 to 65535 in at most five decimal digits.
int AccountModel()
{
    if (!TextOf(FormValue("OAuthIdentityProvider")).empty())
        return TextOf(FormValue("Address")).size() > 100 ? 10201 : 0;
    if (TextOf(FormValue("POP3Account")).size() > 100 || TextOf(FormValue("POP3Password")).size() > 64)
        return 10201;
    if (FormValue("POP3port").GetTag() == HValue::kEmpty)
        return 10204;
    const std::string port = TextOf(FormValue("POP3port"));
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return 10201;
    const long number = std::stol(port);
    return number >= 1 && number <= 65535 ? 0 : 10201;
}

void CheckAccountForm()
{
    int code = 0;
    try {
        CheckMailRecordServerForm(Form());
    } catch (const HServerException& error) {
        code = error.GetCode();
    }
    if (code != AccountModel())
        std::fprintf(stderr, "account form refused with %d, the model says %d\n", code, AccountModel());
    FUZZ_CHECK(code == AccountModel());
}

// What the field forms may change: the six choices and the header items.
struct ChoiceState {
    uint32_t ids[6] = {};
    std::vector<std::pair<uint32_t, std::string>> headers;
    bool operator==(const ChoiceState& other) const
    {
        return std::equal(ids, ids + 6, other.ids) && headers == other.headers;
    }
};

ChoiceState StateOf(HDBMailRecordConf& conf)
{
    ChoiceState state;
    const uint32_t ids[6] = {conf.GetFromFieldID(),    conf.GetSubjectFieldID(), conf.GetDateFieldID(),
                             conf.GetContentFieldID(), conf.GetFileFieldID(),    conf.GetMailSourceFieldID()};
    std::copy(ids, ids + 6, state.ids);
    for (HObject* item : MembersOf(conf.HTarget::GetObject("FieldHeaders"))) {
        const char* header = item->GetProperty("Header")->GetText();
        state.headers.emplace_back(item->GetProperty("FID")->GetDWord(), header ? header : "");
    }
    return state;
}

int32_t TypeOf(uint32_t id)
{
    for (HDBField* field : Fixture().database.fields) {
        if (field->GetID() == id)
            return field->GetType();
    }
    return -1;
}

// Each non-zero choice of a type it takes; each once among the header
// form's choices (sender, subject, date, headers) and, after the content
// form, which checks the body, attachment and source against those, once
// among them all.
void CheckChoices(const ChoiceState& state, bool all)
{
    std::vector<uint32_t> used;
    const auto take = [&](uint32_t id) {
        if (id == 0)
            return;
        FUZZ_CHECK(std::find(used.begin(), used.end(), id) == used.end());
        used.push_back(id);
    };
    const int32_t string = HDBFieldDefs::kString, text = HDBFieldDefs::kText;
    const int32_t taken[6][2] = {{string, string}, {string, string}, {string, HDBFieldDefs::kDateTime},
                                 {text, text},     {HDBFieldDefs::kFile, HDBFieldDefs::kFile},
                                 {HDBFieldDefs::kFile, HDBFieldDefs::kFile}};
    for (int i = 0; i < 6; ++i) {
        if (i < 3 || all)
            take(state.ids[i]);
        if (state.ids[i] != 0)
            FUZZ_CHECK(TypeOf(state.ids[i]) == taken[i][0] || TypeOf(state.ids[i]) == taken[i][1]);
    }
    for (const auto& [id, header] : state.headers) {
        take(id);
        FUZZ_CHECK(!header.empty() && (TypeOf(id) == string || TypeOf(id) == text));
    }
}

template <typename Apply>
void CheckFieldForm(bool content, std::initializer_list<int> codes, Apply apply)
{
    HDBMailRecordConf& conf = *Fixture().conf;
    const ChoiceState before = StateOf(conf);
    try {
        apply(conf);
    } catch (const HToolsException& error) {
        const bool named = std::find(codes.begin(), codes.end(), error.GetCode()) != codes.end();
        if (!named)
            std::fprintf(stderr, "field form failed with %d\n", error.GetCode());
        FUZZ_CHECK(named);
        FUZZ_CHECK(StateOf(conf) == before);
        return;
    }
    CheckChoices(StateOf(conf), content);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    MailFormsFixture& fixture = Fixture();
    FuzzInput input(data + 1, size - 1);
    fixture.host.Reset();
    fixture.form.DeleteAll();
    for (int pairs = 0; pairs < 48 && input.Remaining() > 0; ++pairs) {
        std::string name = kWords[input.TakeByte() % std::size(kWords)];
        const uint8_t index = input.TakeByte();
        if (name == "HeaderFID" || name == "HeaderName")
            name += std::to_string(index % 6);
        const uint8_t kind = input.TakeByte();
        HValue value;
        if (kind % 3 == 0) {
            const auto& fields = fixture.database.fields;
            // An id of the database's fields, or one it lacks.
            const uint32_t id = kind / 3 % (fields.size() + 1) < fields.size() ? fields[kind / 3 % (fields.size() + 1)]->GetID()
                                                                               : 999999;
            value.SetInt(static_cast<int32_t>(id));
        } else {
            const std::string text = input.TakePart();
            value.Parse(text.c_str(), static_cast<int>(text.size()));
        }
        // The header form walks every index up to "Count": kept small, so
        // that a run tries forms rather than long walks.
        if (name == "Count" && (value.GetInt() > 64 || value.GetInt() < -64))
            value.SetInt(value.GetInt() % 64);
        HProperty* parameter = fixture.form.Find(name.c_str());
        (parameter ? parameter : fixture.form.Add(name.c_str()))->GetValue() = value;
    }
    switch (data[0] % 3) {
    case 0: CheckAccountForm(); break;
    case 1:
        CheckFieldForm(false, {501, 13679, 13681, 13682, 13683, 13684},
                       [](HDBMailRecordConf& conf) { ApplyMailRecordHeaderForm(conf, Form()); });
        break;
    default:
        CheckFieldForm(true, {501, 13679, 13684, 13685, 13686, 13687},
                       [](HDBMailRecordConf& conf) { ApplyMailRecordContentForm(conf, conf, Form()); });
        break;
    }
    return 0;
}
