// The mail-address texts of cards. Both walks over the comma-separated
// pieces stop after a million pieces or bytes, whatever a stored text holds.
#include "QVObject/address/AddressMailValues.h"

#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

namespace {

constexpr int kMostPieces = 1000000;
constexpr int kMostBytes = 1000000;

bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Calls visit with each comma-separated piece of the text, trimmed.
void ForEachPiece(const char* text, const std::function<void(HBasicString<>&)>& visit)
{
    const char* start = text ? text : "";
    const char* position = start;
    for (int pieces = 0; pieces < kMostPieces && position - start < kMostBytes; ++pieces) {
        const char* comma = std::strchr(position, ',');
        const char* end = comma ? comma : position + std::strlen(position);
        HBasicString<> piece(position, static_cast<int>(end - position));
        piece.Trim();
        visit(piece);
        if (!comma)
            break;
        position = comma + 1;
    }
}

void RemoveControls(HBasicString<>& text)
{
    std::string kept;
    for (const char* p = text.GetText(); *p; ++p) {
        if (!IsControl(*p))
            kept += *p;
    }
    text = kept.c_str();
}

void AppendQuoted(const char* name, HBasicString<>& out)
{
    std::string quoted = "\"";
    for (const char* p = name ? name : ""; *p; ++p) {
        if (IsControl(*p))
            continue;
        if (*p == '"' || *p == '\\')
            quoted += '\\';
        quoted += *p;
    }
    quoted += '"';
    out += quoted.c_str();
}

// One address: the angle brackets, when written, enclose it; inside them no
// blank and none of the characters that would start a phrase, a comment,
// a group or a further address.
bool IsUsableAddress(const HBasicString<>& piece)
{
    std::string_view address(piece.GetText(), static_cast<size_t>(piece.GetLength()));
    if (address.size() >= 2 && address.front() == '<' && address.back() == '>')
        address = address.substr(1, address.size() - 2);
    else if (!address.empty() && (address.front() == '<' || address.back() == '>'))
        address = address.substr(address.front() == '<' ? 1 : 0, address.size() - 1);
    return !address.empty() && address.find_first_of(" \"(),:;<>[\\]") == std::string_view::npos;
}

}  // namespace

void FormatAddressMailText(const char* name, const char* mail, HBasicString<>& out)
{
    out.Empty();
    AppendQuoted(name, out);
    bool first = true;
    ForEachPiece(mail, [&](HBasicString<>& piece) {
        RemoveControls(piece);
        piece.Trim();
        if (!IsUsableAddress(piece))
            return;
        if (!first)
            out += ",";
        first = false;
        const char* text = piece.GetText();
        if (text[0] != '<')
            out += " <";
        out += text;
        if (text[piece.GetLength() - 1] != '>')
            out += ">";
    });
}

void FormatAddressMailValue(HObject* card, HValue& value)
{
    HBasicString<> text;
    const HBasicString<> name(card->GetProperty("Name")->GetString());
    FormatAddressMailText(name.GetText(), card->GetProperty("Mail")->GetString(), text);
    value.SetString(text);
}

void AddAddressesToVector(HVector* vector, const char* text)
{
    ForEachPiece(text, [&](HBasicString<>& piece) {
        piece.Remove('\r');
        piece.Remove('\n');
        piece.Trim();
        if (piece.IsEmpty())
            return;
        HValue value;
        value.SetString(piece);
        if (!vector->Contains(value))
            vector->Add(value);
    });
}
