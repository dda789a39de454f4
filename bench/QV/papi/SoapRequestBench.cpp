// Reading a large SOAP request: a 1 MB envelope (a send of many ids and a
// long text) parsed with the API's namespaces, then its header and the
// last of its items read through the parameter finder, as an action would.
// Beside it, the baseline: libxml2 alone reading the same bytes into a tree
// with the options the server's reader passes it, nothing looked up.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <string>

#include "BenchSize.h"
#include "QV/papi/HPApiParamsFinder.h"
#include "QV/papi/PApiEnvelope.h"
#include "script/HXPathDocument.h"

namespace {

std::string Envelope(size_t bytes)
{
    std::string items;
    int count = 0;
    const std::string text(200, 'x');
    while (items.size() < bytes) {
        items += "<user_id>" + std::to_string(++count) + "</user_id><note>" + text + "</note>";
    }
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Header>"
           "<Action xmlns=\"http://schemas.xmlsoap.org/ws/2003/03/addressing\">BaseGetUsersById</Action>"
           "<Timestamp xmlns=\"http://schemas.xmlsoap.org/ws/2002/07/utility\"><Expires>2030-01-01T00:00:00Z"
           "</Expires></Timestamp></soap:Header><soap:Body><api:BaseGetUsersById "
           "xmlns:api=\"http://wsdl.tarvex.example/base/2008\"><parameters>" +
           items + "</parameters></api:BaseGetUsersById></soap:Body></soap:Envelope>";
}

void BM_SoapRequestParse(benchmark::State& state)
{
    const std::string body = Envelope(BenchSize<size_t>(1 << 20, 16 << 10));
    for (auto _ : state) {
        HXPathDocument document;
        if (ParseSoapEnvelope(body.data(), static_cast<int>(body.size()), document) != 0) {
            state.SkipWithError("the envelope was refused");
            return;
        }
        HBasicString<> action;
        time_t expires = 0;
        HPApiParamsFinder finder(&document);
        int32_t count = 0;
        uint32_t last = 0;
        if (!ReadSoapAction(document, action) || !ReadSoapExpires(document, expires) ||
            !finder.CountItems(count, "user_id") || !finder.GetItemULong("user_id", count, last)) {
            state.SkipWithError("the request reads wrong");
            return;
        }
        benchmark::DoNotOptimize(last);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_SoapRequestParse)->Unit(benchmark::kMillisecond);

void BM_SoapRequestParseLibxml2Only(benchmark::State& state)
{
    const std::string body = Envelope(BenchSize<size_t>(1 << 20, 16 << 10));
    for (auto _ : state) {
        xmlDocPtr document = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, "utf-8",
                                           XML_PARSE_RECOVER | XML_PARSE_NONET);
        if (!document) {
            state.SkipWithError("libxml2 refused the envelope");
            return;
        }
        benchmark::DoNotOptimize(document);
        xmlFreeDoc(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_SoapRequestParseLibxml2Only)->Unit(benchmark::kMillisecond);

}  // namespace
