// SOAP request bodies are read without a crash, and what the reading gives
// holds: an envelope is accepted only with exactly one Envelope and Body, the
// action and credentials come back trimmed, and every parameter reader with
// the services' own kind of names, typed ones included, either finds one
// node or leaves its output alone; an unreadable date is the parameter
// fault.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QV/papi/HPApiParamsFinder.h"
#include "QV/papi/PApiEnvelope.h"
#include "TXTools/process/HException.h"
#include "script/HXPathDocument.h"

namespace {

// Blank means a space or the codes 9 to 13, tab to carriage return. The test for empty comes first
// because front() and back() are undefined on an empty string.
bool IsTrimmed(const HBasicString<>& text)
{
    const std::string value = Text(text);
    auto blank = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
    return value.empty() || (!blank(value.front()) && !blank(value.back()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::string name = input.TakePart();
    const std::string body = input.TakeRest();
    HXPathDocument document;
    const int fault = ParseSoapEnvelope(body.data(), static_cast<int>(body.size()), document);
    // Parsing has two outcomes, accepted or 19101; any other fault code is an error in itself.
    FUZZ_CHECK(fault == 0 || fault == 19101);
    if (fault != 0)
        return 0;
    FUZZ_CHECK(document.Count("/soap:Envelope/soap:Body") == 1);
    // A DOCTYPE is where a document declares entities of its own, so an accepted body has just the
    // ones built into XML.
    FUZZ_CHECK(!document.HasDocumentType());
    HBasicString<> action;
    if (ReadSoapAction(document, action))
        FUZZ_CHECK(IsTrimmed(action));
    time_t expires = 0;
    // The answer is ignored because a body may lack a readable expiry; the call only has to
    // return.
    ReadSoapExpires(document, expires);
    for (bool fromBody : {false, true}) {
        const HPApiCredentials credentials = ReadSoapCredentials(document, fromBody);
        // The nonce is left out because it is read back with its white space.
        FUZZ_CHECK(IsTrimmed(credentials.name) && IsTrimmed(credentials.password));
    }
    HPApiParamsFinder finder(&document);
    for (const char* fixed : {"id", "user_id", "request_token", "x:item", name.c_str()}) {
        // Starting at -1 makes the check below fail unless CountItems writes a count, even when
        // nothing matches.
        int32_t count = -1;
        finder.CountItems(count, fixed);
        FUZZ_CHECK(count >= 0);
        // The loop goes one past the last item: a count of 2 tries 1, 2 and 3, and a count of 0
        // still tries 1.
        for (int32_t i = 1; i <= count + 1; ++i) {
            // These are set anew in each round, so a value found for one item is not taken for a
            // change made by the next.
            HBasicString<> text = "unchanged", idText = "unchanged";
            uint32_t id = 7, unsignedValue = 7, version = 7;
            int32_t signedValue = 7;
            if (!finder.GetItemText(fixed, i, text))
                FUZZ_CHECK(Text(text) == "unchanged");
            if (!finder.GetItemId(fixed, i, id))
                FUZZ_CHECK(id == 7);
            if (!finder.GetItemIdText(fixed, i, idText))
                FUZZ_CHECK(Text(idText) == "unchanged");
            if (!finder.GetItemLong(fixed, i, signedValue))
                FUZZ_CHECK(signedValue == 7);
            if (!finder.GetItemULong(fixed, i, unsignedValue))
                FUZZ_CHECK(unsignedValue == 7);
            if (!finder.GetItemVersion(fixed, i, version))
                FUZZ_CHECK(version == 7);
        }
        int flag = 7;
        int32_t signedValue = 7;
        uint32_t unsignedValue = 7;
        if (!finder.GetAttrBool(fixed, flag))
            FUZZ_CHECK(flag == 7);
        if (!finder.GetAttrLong(fixed, signedValue))
            FUZZ_CHECK(signedValue == 7);
        if (!finder.GetAttrULong(fixed, unsignedValue))
            FUZZ_CHECK(unsignedValue == 7);
        HBasicString<> text = "unchanged";
        // Whether a name is plain is asked of the finder, not assumed from the list. One that is
        // not must find nothing, so both reads can share one output.
        if (!HPApiParamsFinder::IsPlainName(fixed)) {
            FUZZ_CHECK(!finder.GetAttrText(fixed, text) && !finder.GetItemText(fixed, 1, text));
            FUZZ_CHECK(Text(text) == "unchanged");
        }
        try {
            // A missing attribute may return normally, but a throw must carry 19106.
            HDateTime when{};
            finder.GetAttrDateTime(fixed, when);
        } catch (const HQVException& e) {
            FUZZ_CHECK(e.GetCode() == 19106);
        }
        try {
            HDate day;
            finder.GetAttrDate(fixed, day);
        } catch (const HQVException& e) {
            FUZZ_CHECK(e.GetCode() == 19106);
        }
    }
    return 0;
}
