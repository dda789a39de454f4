// JSON request bodies come straight from clients: any bytes are read as one
// document or refused, within the nesting limit and without a crash; a
// document that was read, written out by picojson and read again is the
// same value (the round trip a page relies on when it echoes what it got).
// The limit holds for objects as for arrays: the document nested in objects
// and arrays (the input's bytes choose which) up to the limit is read, one
// level more is refused.
#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "script/JsonDocument.h"

namespace {

int Depth(const picojson::value& value)
{
    int deepest = 0;
    if (value.is<picojson::array>()) {
        for (const picojson::value& element : value.get<picojson::array>())
            deepest = std::max(deepest, Depth(element));
        return deepest + 1;
    }
    if (value.is<picojson::object>()) {
        for (const auto& member : value.get<picojson::object>())
            deepest = std::max(deepest, Depth(member.second));
        return deepest + 1;
    }
    return 0;
}

// The document inside levels of arrays and objects, the bits of shape
// choosing an object (1) or an array (0) from the outside in.
std::string Nested(const std::string& document, int levels, uint8_t shape)
{
    std::string open, close;
    for (int level = 0; level < levels; ++level) {
        const bool object = (shape >> (level % 8)) & 1;
        open += object ? "{\"k\":" : "[";
        close.insert(0, object ? "}" : "]");
    }
    return open + document + close;
}

bool Reads(const std::string& text)
{
    picojson::value value;
    return ReadJsonDocument(text.data(), static_cast<int>(text.size()), value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    picojson::value first;
    if (!ReadJsonDocument(reinterpret_cast<const char*>(data), static_cast<int>(size), first))
        return 0;
    const int depth = Depth(first);
    FUZZ_CHECK(depth <= kMaxJsonDepth);
    const std::string written = first.serialize();
    FUZZ_CHECK(Reads(Nested(written, kMaxJsonDepth - depth, data[0])));
    FUZZ_CHECK(!Reads(Nested(written, kMaxJsonDepth - depth + 1, data[0])));
    FUZZ_CHECK(IsValidUTF8(written.data(), static_cast<int>(written.size())));
    picojson::value second;
    FUZZ_CHECK(ReadJsonDocument(written.data(), static_cast<int>(written.size()), second));
    FUZZ_CHECK(second == first);
    FUZZ_CHECK(second.serialize() == written);
    return 0;
}
