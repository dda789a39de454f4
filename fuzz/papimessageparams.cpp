// The Message service's parameter readers over any SOAP body: none crashes,
// a reader that finds nothing leaves its output as it was, counts are never
// negative, a flag is 0 or 1, and a name from the input that is not a plain
// XML name (or, for a file content, a number) finds nothing.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QV/papi/HPApiMessageParamsFinder.h"
#include "QV/papi/PApiEnvelope.h"
#include "script/HXPathDocument.h"

namespace {

// Every text output starts from this non-empty marker, so a reader that answers false and still
// clears its output is caught as well as one that writes to it.
const char kUnchanged[] = "unchanged";

// The output is made afresh for every call, so one reader's find cannot pass for another's. What a
// found text holds depends on the body, so only the false answer has a result to compare.
template <class Read>
void CheckText(Read read)
{
    HBasicString<> out(kUnchanged);
    if (!read(out))
        FUZZ_CHECK(Text(out) == kUnchanged);
}

template <class Read>
void CheckNumber(Read read)
{
    // 7 and not 0, so that zeroing the output on a failed read counts as a change.
    uint32_t out = 7;
    if (!read(out))
        FUZZ_CHECK(out == 7);
}

bool IsNumber(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // XPath positions start at 1, so a byte of 5 gives 1 + 5 % 3 = 3 and a byte of 0 gives 1.
    const int32_t i = 1 + input.TakeByte() % 3;
    const int32_t k = 1 + input.TakeByte() % 3;
    const std::string name = input.TakePart();
    const std::string body = input.TakeRest();
    HXPathDocument document;
    if (ParseSoapEnvelope(body.data(), static_cast<int>(body.size()), document) != 0)
        return 0;
    // The finder gets the document's address, so the document is declared first and outlives it.
    HPApiMessageParamsFinder f(&document);
    int32_t items = 0;
    f.CountItems(items, nullptr);
    FUZZ_CHECK(items >= 0);
    CheckText([&](HBasicString<>& o) { return f.GetItemOwnText(i, o); });
    for (const char* attribute : {"thread_id", "draft_id", name.c_str()}) {
        CheckText([&](HBasicString<>& o) { return f.GetItemAttr(i, attribute, o); });
        CheckText([&](HBasicString<>& o) { return f.GetFollowAttr(i, attribute, o); });
        CheckText([&](HBasicString<>& o) { return f.GetThreadAttr(i, attribute, o); });
        CheckText([&](HBasicString<>& o) { return f.GetContentAttr(i, attribute, o); });
        // The attribute name takes a turn as the element name too, so in the last outer round the
        // input's own name stands in both places.
        for (const char* element : {"thread", "follow", attribute}) {
            FUZZ_CHECK(f.CountFiles(i, element) >= 0);
            CheckText([&](HBasicString<>& o) { return f.GetFileAttr(i, element, k, attribute, o); });
        }
    }
    if (!HPApiParamsFinder::IsPlainName(name.c_str())) {
        HBasicString<> out(kUnchanged);
        FUZZ_CHECK(!f.GetItemAttr(i, name.c_str(), out) && !f.GetThreadAttr(i, name.c_str(), out));
        FUZZ_CHECK(f.CountFiles(i, name.c_str()) == 0);
        // A name such as "12" may be right for a file content though it is no plain name, so it is
        // left to the general check below.
        if (!IsNumber(name))
            FUZZ_CHECK(!f.GetFileContent(i, name.c_str(), out));
    }
    CheckText([&](HBasicString<>& o) { return f.GetFileContent(i, name.c_str(), o); });
    // 7 lies outside both legal flags, so a reader that answers true without writing fails the
    // check too.
    int confirm = 7;
    if (!f.GetThreadConfirm(i, confirm))
        FUZZ_CHECK(confirm == 7);
    else
        FUZZ_CHECK(confirm == 0 || confirm == 1);
    FUZZ_CHECK(f.CountAddressees(i) >= 0);
    FUZZ_CHECK(f.CountRemoveFileIds(i) >= 0);
    CheckNumber([&](uint32_t& o) { return f.GetAddresseeId(i, k, o); });
    CheckNumber([&](uint32_t& o) { return f.GetRemoveFileId(i, k, o); });
    return 0;
}
