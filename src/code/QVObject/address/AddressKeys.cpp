// The address index keys (see AddressKeys.h). The words are tried in the
// order the request gives them, and the first one that matches decides.
#include "QVObject/address/AddressKeys.h"

#include <string_view>
#include <vector>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/KanaFold.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HProperties.h"

namespace {

// Every non-empty argument text of the name (ASCII case ignored), in order.
std::vector<std::string> ArgumentTexts(const HProperties& args, const char* name)
{
    std::vector<std::string> texts;
    for (auto position = args.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        const char* text = item->GetValue().GetString();
        if (StrICmp(item->GetName().GetText(), name) == 0 && text && *text)
            texts.emplace_back(text);
    }
    return texts;
}

// Full-width digits and letters to ASCII lower case, the ideographic space
// to a blank, ASCII capitals to lower case.
std::string Fold(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto second = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if ((byte == 0xEF || byte == 0xE3) && (second & 0xC0) == 0x80 && (third & 0xC0) == 0x80) {
            const uint32_t code = ((byte & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F);
            char folded = 0;
            if (code >= 0xFF10 && code <= 0xFF19)
                folded = static_cast<char>('0' + (code - 0xFF10));
            else if (code >= 0xFF21 && code <= 0xFF3A)
                folded = static_cast<char>('a' + (code - 0xFF21));
            else if (code >= 0xFF41 && code <= 0xFF5A)
                folded = static_cast<char>('a' + (code - 0xFF41));
            else if (code == 0x3000)
                folded = ' ';
            if (folded) {
                out.push_back(folded);
                i += 2;
                continue;
            }
        }
        out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte));
    }
    return out;
}

std::string_view TrimLeadingBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

std::string_view TrimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The text without the first word that it begins or ends with; the text
// itself when none matches or nothing would be left.
std::string StripPrefixOrSuffix(const std::string& text, const std::vector<std::string>& words)
{
    const std::string_view whole(text);
    for (const std::string& word : words) {
        std::string_view rest;
        if (whole.starts_with(word))
            rest = TrimLeadingBlanks(whole.substr(word.size()));
        else if (whole.ends_with(word))
            rest = TrimTrailingBlanks(whole.substr(0, whole.size() - word.size()));
        else
            continue;
        return rest.empty() ? text : std::string(rest);
    }
    return text;
}

}  // namespace

bool MakeReadingKey(const char* reading, std::string& key)
{
    HBasicString<> folded;
    NormalizeReading(folded, reading ? reading : "");
    key.assign(folded.GetText(), static_cast<size_t>(folded.GetLength()));
    return !key.empty();
}

bool MakeCompanyNameKey(const char* text, std::string& key, const HProperties& arguments, bool fold)
{
    const std::string start = fold ? Fold(text ? text : "") : std::string(text ? text : "");
    key = StripPrefixOrSuffix(start, ArgumentTexts(arguments, "PrefixSuffix"));
    for (const std::string& word : ArgumentTexts(arguments, "Prefix")) {
        const std::string_view rest = std::string_view(key).starts_with(word)
                                          ? TrimLeadingBlanks(std::string_view(key).substr(word.size()))
                                          : std::string_view();
        if (!rest.empty()) {
            key = std::string(rest);
            return true;
        }
    }
    return !key.empty();
}
