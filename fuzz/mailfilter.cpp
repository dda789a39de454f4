// Mail filter conditions come from forms and from stores written by older
// versions. A filter from the input ("OR", "ConditionCount" and the
// conditions, any bytes) is judged against a mail from the input: the answer
// is that of a plain reading of the rules done here (any valid condition for
// OR, every condition valid and holding for AND, none for an unusable
// filter), each operator agrees with its own reading on the bytes, and the
// negative operators answer the opposite of the positive ones.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "QVObject/common/FilterConditions.h"
#include "QVObject/mail/MailFilters.h"
#include "objects/model/HObject.h"

namespace {

class Filter : public HObject {
public:
    const HValue* GetProperty(const char* name) override
    {
        auto found = values.find(name);
        return found == values.end() ? &HValue::GetNullValue() : &found->second;
    }
    std::map<std::string, HValue> values;
};

std::string Upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// -1 for an operator that is none of the five.
int ReadOperator(const std::string& op)
{
    static const char* const kNames[] = {"CO", "NCO", "SA", "NSA", "BE"};
    for (int i = 0; i < 5; ++i) {
        if (Upper(op) == kNames[i])
            return i;
    }
    return -1;
}

bool Holds(const std::string& value, const std::string& text, int op)
{
    if (value.empty())
        return op == 1 || op == 3 ? !text.empty() : text.empty();
    switch (op) {
    case 0:
        return !text.empty() && value.find(text) != std::string::npos;
    case 1:
        return text.empty() || value.find(text) == std::string::npos;
    case 2:
        return !text.empty() && Upper(value) == Upper(text);
    case 3:
        return text.empty() || Upper(value) != Upper(text);
    case 4:
        return !text.empty() && value.compare(0, text.size(), text) == 0;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t flags = input.TakeByte();
    const int count = input.TakeByte() % 8;
    std::string fields[4];
    for (std::string& field : fields)
        field = input.TakePart();
    Filter filter;
    filter.values["OR"].SetInt(flags & 1);
    const int stored = count + ((flags >> 1) & 1);
    filter.values["ConditionCount"].SetInt(stored);
    struct Condition {
        std::string type, text, op;
    };
    std::vector<Condition> conditions(static_cast<size_t>(stored));
    for (int i = 0; i < count; ++i) {
        Condition& c = conditions[static_cast<size_t>(i)];
        c.type = input.TakePart();
        c.text = input.TakePart();
        c.op = input.TakePart();
        filter.values[FilterConditionName("Type", i)].SetString(c.type.c_str());
        filter.values[FilterConditionName("Text", i)].SetString(c.text.c_str());
        filter.values[FilterConditionName("Expr", i)].SetString(c.op.c_str());
    }
    const std::string &subject = fields[0], &from = fields[1], &to = fields[2], &cc = fields[3];

    // Each operator on its own, and the negatives as the opposites.
    for (const Condition& c : conditions) {
        const int op = ReadOperator(c.op);
        const bool ours = MatchMailCondition(subject.c_str(), c.text.c_str(), c.op.c_str());
        FUZZ_CHECK(ours == (op >= 0 && Holds(subject, c.text, op)));
        const bool contains = MatchMailCondition(from.c_str(), c.text.c_str(), "CO");
        FUZZ_CHECK(MatchMailCondition(from.c_str(), c.text.c_str(), "NCO") == !contains);
        const bool same = MatchMailCondition(from.c_str(), c.text.c_str(), "SA");
        FUZZ_CHECK(MatchMailCondition(from.c_str(), c.text.c_str(), "NSA") == !same);
    }

    const bool anyMode = flags & 1;
    const bool blank = stored == 1 && Upper(conditions[0].type) == "SUBJECT" && conditions[0].text.empty() &&
                       Upper(conditions[0].op) == "CO";
    bool expected = !anyMode;
    for (const Condition& c : conditions) {
        const std::string type = Upper(c.type);
        const std::string* value = type == "SUBJECT" ? &subject
                                   : type == "FROM"  ? &from
                                   : type == "TO"    ? &to
                                   : type == "CC"    ? &cc
                                                     : nullptr;
        const int op = ReadOperator(c.op);
        const bool valid = value && op >= 0;
        const bool holds = valid && Holds(*value, c.text, op);
        if (anyMode && holds) {
            expected = true;
            break;
        }
        if (!anyMode && !holds) {
            expected = false;
            break;
        }
    }
    if (stored < 1 || blank)
        expected = false;
    FUZZ_CHECK(IsMailFilterUsable(&filter) == (stored >= 1 && !blank));
    FUZZ_CHECK(MailFilterMatches(subject.c_str(), from.c_str(), to.c_str(), cc.c_str(), &filter) == expected);
    return 0;
}
