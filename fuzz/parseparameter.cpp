// A page's parameter text ("a=1&b=&c") set into the request parameters:
// whatever the bytes and their length, the list ends up as a model built
// from the rule alone says: one parameter per name (ASCII case ignored),
// first spelled as the text first spells it, holding the last pair's value
// as HValue::Parse reads it; pairs with an empty name change nothing, and
// the parameters that were there before keep their places.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/ParameterText.h"
#include "TXTools/values/HValue.h"

namespace {

std::string Folded(std::string text)
{
    for (char& c : text)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

struct ModelItem {
    std::string name;
    std::string value;
};

// The rule: pieces between '&' up to the first zero byte; the name runs to
// the first '=', the value is the rest.
void ApplyModel(std::string_view text, std::vector<ModelItem>& items)
{
    text = text.substr(0, text.find('\0'));
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('&', start), text.size());
        const std::string_view piece = text.substr(start, end - start);
        const size_t equals = piece.find('=');
        const std::string name(piece.substr(0, equals));
        const std::string value = equals == std::string_view::npos ? "" : std::string(piece.substr(equals + 1));
        if (!name.empty()) {
            bool found = false;
            for (ModelItem& item : items) {
                if (Folded(item.name) == Folded(name)) {
                    item.value = value;
                    found = true;
                    break;
                }
            }
            if (!found)
                items.push_back({name, value});
        }
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HCGIArgs args;
    args.Add("Page")->GetValue().SetString("before");
    std::vector<ModelItem> model = {{"Page", "before"}};
    SetParametersFromText(text, args);
    ApplyModel(text, model);

    FUZZ_CHECK(args.GetCount() == static_cast<int32_t>(model.size()));
    size_t index = 0;
    for (auto position = args.GetHeadPosition(); position; position = position->pNext, ++index) {
        const HProperty* item = HCGIArgs::ItemAt(position);
        FUZZ_CHECK(index < model.size());
        FUZZ_CHECK(std::string(item->GetName().GetText()) == model[index].name);
        HValue expected;
        if (index == 0 && model[0].value == "before")
            expected.SetString("before");
        else
            expected.Parse(model[index].value.c_str(), static_cast<int>(model[index].value.size()));
        FUZZ_CHECK(item->GetValue() == expected);
    }
    return 0;
}
