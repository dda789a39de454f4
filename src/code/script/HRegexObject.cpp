// The regular expression object's methods (see HRegexObject.h). A failed
// compile leaves no pattern behind, so a stale earlier pattern can never
// answer for the one the template asked for.
#include "script/HRegexObject.h"

#include "objects/model/HArgs.h"
#include "script/ScriptObjectSupport.h"

const HValue* HRegexObject::Call(const char* method, HArgs& args)
{
    if (IsMethod(method, "Compile"))
        return Compile(args);
    if (IsMethod(method, "Match"))
        return Match(args);
    if (IsMethod(method, "Replace"))
        return Replace(args);
    return NoResult();
}

const HValue* HRegexObject::Compile(HArgs& args)
{
    if (args.GetCount() < 1)
        return NoResult();
    // With one argument the pattern is case-sensitive; a second argument of 0 turns that off.
    bool caseSensitive = args.GetCount() < 2 || ArgumentInt(args, 1) != 0;
    // Later compiles reuse this object, so a non-null m_regex shows only that Compile was called,
    // not that it succeeded.
    if (!m_regex)
        m_regex = std::make_unique<HRegex>();
    HBasicString<> pattern = ArgumentText(args, 0);
    return TruthResult(m_regex->Compile(pattern.GetText(), caseSensitive, false, false) != 0);
}

const HValue* HRegexObject::Match(HArgs& args)
{
    if (args.GetCount() < 1 || !m_regex)
        return NoResult();
    HBasicString<> text = ArgumentText(args, 0);
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!m_regex->Search(text.GetText(), nullptr, &begin, &end))
        return NoResult();
    // The match runs from begin up to, not including, end: "b+" in "abbc" gives offsets 1 and 3,
    // so length 2.
    return ResultText(begin, static_cast<int>(end - begin));
}

const HValue* HRegexObject::Replace(HArgs& args)
{
    if (args.GetCount() < 2)
        return NoResult();
    HBasicString<> text = ArgumentText(args, 0);
    HBasicString<> replaced;
    // The null test must come first, since ReplaceAll is called through m_regex. A result of 0
    // answers the input text unchanged.
    if (!m_regex || m_regex->ReplaceAll(text.GetText(), ArgumentText(args, 1).GetText(), replaced) == 0)
        return ResultText(text);
    return ResultText(replaced);
}
