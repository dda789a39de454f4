// The JSON document reader (see JsonDocument.h); picojson parses, with a
// context of our own that counts objects as well as arrays against the
// nesting limit (picojson's own counts only arrays, so nested objects could
// exhaust the stack). picojson throws for a number that overflows a double;
// that is a malformed body like any other, not a failure of the request.
#include "script/JsonDocument.h"

#include <stdexcept>
#include <string>

#include "TXTools/strings/HBasicString.h"

namespace {

// Builds the value as picojson's default context does; every array and
// object takes one level of the depth left.
class BoundedParseContext {
public:
    BoundedParseContext(picojson::value* out, int depthLeft) : m_out(out), m_depthLeft(depthLeft) {}
    BoundedParseContext(const BoundedParseContext&) = delete;
    BoundedParseContext& operator=(const BoundedParseContext&) = delete;

    bool set_null()
    {
        *m_out = picojson::value();
        return true;
    }
    bool set_bool(bool b)
    {
        *m_out = picojson::value(b);
        return true;
    }
    bool set_number(double f)
    {
        *m_out = picojson::value(f);
        return true;
    }
    template <typename Iter>
    bool parse_string(picojson::input<Iter>& in)
    {
        *m_out = picojson::value(picojson::string_type, false);
        return picojson::_parse_string(m_out->get<std::string>(), in);
    }
    bool parse_array_start() { return Enter(picojson::array_type); }
    template <typename Iter>
    bool parse_array_item(picojson::input<Iter>& in, size_t)
    {
        picojson::array& array = m_out->get<picojson::array>();
        array.emplace_back();
        BoundedParseContext item(&array.back(), m_depthLeft);
        return picojson::_parse(item, in);
    }
    bool parse_array_stop(size_t) { return true; }
    bool parse_object_start() { return Enter(picojson::object_type); }
    template <typename Iter>
    bool parse_object_item(picojson::input<Iter>& in, const std::string& key)
    {
        BoundedParseContext member(&m_out->get<picojson::object>()[key], m_depthLeft);
        return picojson::_parse(member, in);
    }
    bool parse_object_stop() { return true; }

private:
    bool Enter(int type)
    {
        if (m_depthLeft == 0)
            return false;
        --m_depthLeft;
        *m_out = picojson::value(type, false);
        return true;
    }

    picojson::value* m_out;
    int m_depthLeft;
};

} // namespace

bool ReadJsonDocument(const char* text, int length, picojson::value& out)
{
    HBasicString<> repaired(text, length);
    repaired.RepairUTF8();
    std::string error;
    const char* end = repaired.GetText() + repaired.GetLength();
    const char* rest = nullptr;
    try {
        BoundedParseContext context(&out, kMaxJsonDepth);
        rest = picojson::_parse(context, repaired.GetText(), end, &error);
    } catch (const std::overflow_error&) {
        // A number beyond the range of a double, such as 1e400.
        return false;
    }
    while (rest != end && (*rest == ' ' || *rest == '\t' || *rest == '\r' || *rest == '\n'))
        ++rest;
    return error.empty() && rest == end;
}
