// HVCard: reading normalises each line's name (parameters without TYPE= and
// ENCODING=, commas as semicolons), decodes its value, then maps the lines
// to fields in fixed passes; writing emits the fields in a fixed order.
#include "QVObject/mailformat/HVCard.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "QVObject/mailformat/HMailPart.h"
#include "QVObject/mailformat/MailDate.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "TXTools/strings/Words.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

constexpr const char* kPropertyNames[HVCard::kFieldCount] = {
    "VCardLastName",    "VCardFirstName",      "VCardLastYomi",    "VCardFirstYomi",  "VCardPersonalMail",
    "VCardPersonalURL", "VCardCompanyName",    "VCardCompanyYomi", "VCardPostName1",  "VCardPostName2",
    "VCardCompanyAddress", "VCardCompanyMail", "VCardCompanyURL",  "VCardCompanyTel", "VCardCompanyFax",
    "VCardCompanyMemo", "VCardCompanyZip",     "VCardTitle",
};

int FindField(const char* name)
{
    for (int i = 0; name != nullptr && i < HVCard::kFieldCount; ++i) {
        if (StrICmp(name, kPropertyNames[i]) == 0) {
            return i;
        }
    }
    return -1;
}

// "END", blanks, then the colon: a quoted-printable value continued on a
// line that happens to begin with "END" (say "ENDO") does not end the card.
bool IsEndLine(const std::string& line)
{
    if (!StartsWithNoCase(line, "END")) {
        return false;
    }
    size_t at = 3;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    return at < line.size() && line[at] == ':';
}

// The name part of a line normalised, and the encoding its parameters name.
std::string NormaliseName(const std::string& namePart, VObjectEncoding& encoding)
{
    std::string name;
    encoding = kVObjectPlain;
    for (size_t i = 0; i < namePart.size();) {
        const char* at = namePart.c_str() + i;
        auto dropWord = [&](const char* word, bool withSemicolon) {
            size_t n = strlen(word);
            if (strncasecmp(at, word, n) != 0) {
                return false;
            }
            i += n;
            if (withSemicolon && i < namePart.size() && namePart[i] == ';') {
                ++i;
            }
            return true;
        };
        if (dropWord("ENCODING=", false)) {
            continue;
        }
        if (dropWord("7bit", true)) {
            encoding = kVObjectPlain;
            continue;
        }
        if (dropWord("QUOTED-PRINTABLE", true)) {
            encoding = kVObjectQuotedPrintable;
            continue;
        }
        if (dropWord("BASE64", false)) {
            encoding = kVObjectBase64;
            continue;
        }
        if (dropWord("TYPE=", false)) {
            continue;
        }
        name += namePart[i] == ',' ? ';' : namePart[i];
        ++i;
    }
    return name;
}

void AppendFieldLine(HBasicString<0, char>& out, const char* words, const HBasicString<>& text)
{
    if (text.IsEmpty()) {
        return;
    }
    HBasicString<0, char> sjis;
    text.EncodeShiftJIS(sjis, true, nullptr);
    HByteBuffer encoded;
    QuotedPrintableEncode(encoded, sjis.GetText());
    out.Append(words);
    out.Append(";ENCODING=QUOTED-PRINTABLE:");
    if (encoded.length > 0) {
        out.Append(encoded.Text(), static_cast<int>(encoded.length));
    }
    out.Append("\r\n");
}

HBasicString<> JoinedNames(const HBasicString<>& a, const HBasicString<>& b)
{
    if (!a.IsEmpty() && !b.IsEmpty()) {
        HBasicString<> joined;
        joined.Format("%s %s", a.GetText(), b.GetText());
        return joined;
    }
    return a.IsEmpty() ? b : a;
}

}  // namespace

HVCard::HVCard(HMailPart* owner) : m_owner(owner) { Load(); }

const HValue* HVCard::GetProperty(const char* name)
{
    int field = FindField(name);
    if (field < 0) {
        return &HValue::GetNullValue();
    }
    m_answer.SetString(m_fields[field]);
    return &m_answer;
}

int HVCard::SetProperty(const char* name, const HValue& value)
{
    int field = FindField(name);
    if (field < 0) {
        return 0;
    }
    m_fields[field] = value.GetString();
    return 1;
}

bool HVCard::Load()
{
    if (m_loaded) {
        return true;
    }
    if (m_owner != nullptr && Parse()) {
        m_loaded = 1;
    }
    return m_loaded != 0;
}

bool HVCard::Parse()
{
    VObjectPart part;
    return ReadVObjectPart(m_owner != nullptr ? m_owner->GetEntity() : nullptr, part) &&
           ParseBody(part.body.data(), part.body.size(), part.transferEncoding.c_str(), part.contentType.c_str());
}

bool HVCard::ParseBody(const char* body, size_t length, const char* transferEncoding, const char* contentType)
{
    std::vector<std::string> lines = CollectVObjectLines(body, length, "VCARD", IsEndLine);
    if (lines.empty()) {
        return false;
    }
    bool utf8 = strcasestr(contentType != nullptr ? contentType : "", "UTF-8") != nullptr;
    JoinSoftLineBreaks(lines, TransferEncodingOf(transferEncoding) == kVObjectQuotedPrintable);
    m_lines.clear();
    for (std::string& raw : lines) {
        size_t colon = raw.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        Line line;
        VObjectEncoding encoding;
        line.name = NormaliseName(raw.substr(0, colon + 1), encoding);
        std::string value;
        // A value is decoded only as its line says: "=41" in a plain value
        // stays as it is.
        if (DecodeVObjectValue(raw, encoding, value)) {
            if (utf8) {
                line.value = HBasicString<>(value.data(), static_cast<int>(value.size()));
                line.value.RepairUTF8();
            } else {
                line.value.DecodeShiftJIS(HBasicString<0, char>(value.data(), static_cast<int>(value.size())));
            }
        }
        line.raw = std::move(raw);
        m_lines.push_back(std::move(line));
    }
    MapFields();
    return true;
}

bool HVCard::Matches(const Line& line, const char* word) const
{
    size_t n = strlen(word);
    return line.name.size() > n && strncasecmp(line.name.c_str(), word, n) == 0 &&
           (line.name[n] == ';' || line.name[n] == ':');
}

HBasicString<> HVCard::Component(const Line& line, int index) const
{
    HBasicString<> out;
    GetComponent(index, line.value.GetText(), out, ';');
    return out;
}

void HVCard::MapFields()
{
    for (const Line& line : m_lines) {
        if (Matches(line, "N")) {
            m_fields[kLastName] = Component(line, 0);
            m_fields[kFirstName] = Component(line, 1);
            break;
        }
        if (Matches(line, "FN") && m_fields[kLastName].IsEmpty() && m_fields[kFirstName].IsEmpty()) {
            SplitFirstWord(line.value.GetText(), m_fields[kLastName], m_fields[kFirstName]);
        }
    }
    for (const Line& line : m_lines) {
        if (Matches(line, "SORT-STRING")) {
            SplitFirstWord(line.value.GetText(), m_fields[kLastYomi], m_fields[kFirstYomi]);
            break;
        }
    }
    for (const Line& line : m_lines) {
        if (Matches(line, "ORG")) {
            m_fields[kCompanyName] = Component(line, 0);
            m_fields[kPostName1] = Component(line, 1);
            m_fields[kPostName2] = Component(line, 2);
            break;
        }
    }
    for (const Line& line : m_lines) {
        if (Matches(line, "X-ZT-ORG-YOMI")) {
            m_fields[kCompanyYomi] = Component(line, 0);
            break;
        }
    }
    for (const Line& line : m_lines) {
        if (Matches(line, "EMAIL")) {
            m_fields[ContainsNoCase(line.name, "WORK") ? kCompanyMail : kPersonalMail] = Component(line, 0);
        }
    }
    for (const Line& line : m_lines) {
        bool voice = ContainsNoCase(line.name, "VOICE");
        if (Matches(line, "TEL") && ContainsNoCase(line.name, "WORK") && (voice || !ContainsNoCase(line.name, "FAX"))) {
            m_fields[kCompanyTel] = Component(line, 0);
            if (voice) {
                break;
            }
        }
    }
    for (const Line& line : m_lines) {
        bool work = ContainsNoCase(line.name, "WORK");
        if (Matches(line, "TEL") && ContainsNoCase(line.name, "FAX") && (work || !ContainsNoCase(line.name, "HOME"))) {
            m_fields[kCompanyFax] = Component(line, 0);
            if (work) {
                break;
            }
        }
    }
    for (const Line& line : m_lines) {
        if (Matches(line, "TITLE")) {
            m_fields[kTitle] = Component(line, 0);
            break;
        }
    }
    for (const Line& line : m_lines) {
        if (Matches(line, "ADR") && ContainsNoCase(line.name, "WORK")) {
            HBasicString<> address = Component(line, 4);
            address += Component(line, 3);
            address += Component(line, 2);
            m_fields[kCompanyAddress] = address;
            m_fields[kCompanyZip] = Component(line, 5);
            break;
        }
    }
    for (const Line& line : m_lines) {
        if (Matches(line, "URL")) {
            m_fields[ContainsNoCase(line.name, "WORK") ? kCompanyURL : kPersonalURL] = Component(line, 0);
        }
    }
    for (const Line& line : m_lines) {
        if (Matches(line, "NOTE")) {
            m_fields[kCompanyMemo] = Component(line, 0);
            break;
        }
    }
}

bool HVCard::GetComponent(int index, const char* text, HBasicString<>& out, char separator)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    const char* start = text;
    for (int i = 0; i < index; ++i) {
        start = strchr(start, separator);
        if (start == nullptr) {
            out.Empty();
            return true;
        }
        ++start;
    }
    const char* end = strchr(start, separator);
    out = HBasicString<>(start, end != nullptr ? static_cast<int>(end - start) : -1);
    return true;
}

int HVCard::Write(HBasicString<0, char>& out) const
{
    out.Empty();
    out.Append("BEGIN:VCARD\r\nVERSION:2.1\r\nPRODID:-//Tarvex, Inc.//Tarvex Quaden 7.0//JP\r\n");
    AppendFieldLine(out, "FN", JoinedNames(m_fields[kLastName], m_fields[kFirstName]));
    AppendFieldLine(out, "SORT-STRING", JoinedNames(m_fields[kLastYomi], m_fields[kFirstYomi]));
    AppendFieldLine(out, "EMAIL", m_fields[kPersonalMail]);
    AppendFieldLine(out, "ORG", m_fields[kCompanyName]);
    AppendFieldLine(out, "X-ZT-ORG-YOMI", m_fields[kCompanyYomi]);
    AppendFieldLine(out, "EMAIL;WORK", m_fields[kCompanyMail]);
    AppendFieldLine(out, "URL;WORK", m_fields[kCompanyURL]);
    AppendFieldLine(out, "ADR;WORK", m_fields[kCompanyAddress]);
    AppendFieldLine(out, "TEL;WORK;VOICE", m_fields[kCompanyTel]);
    AppendFieldLine(out, "TEL;WORK;FAX", m_fields[kCompanyFax]);
    AppendFieldLine(out, "NOTE", m_fields[kCompanyMemo]);
    AppendTimeZoneLine(out);
    out.Append("END:VCARD\r\n");
    return 1;
}
