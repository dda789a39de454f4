// Parsing and running a page-sized template: the work every page request
// does before its first byte of output when no compiled copy is used.
#include <benchmark/benchmark.h>

#include <string>

#include "TXTools/HPageOutput.h"
#include "objects/HObject.h"
#include "objects/HProperties.h"
#include "script/HScript.h"
#include "script/HScriptHost.h"
#include "script/HTemplateLoader.h"

namespace {

// Finds no template under any name and leaves the caller's string as it was, so a benchmark has
// only the text it hands to the script itself.
class NoTemplates : public HTemplateLoader {
public:
    bool Load(const char*, HBasicString<0, char>&) override { return false; }
};

// Adds up the lengths and drops the text, so a run is not charged for storing or sending the page.
class DiscardingOutput : public HPageOutput {
public:
    void Write(const char*, int length) override { m_bytes += static_cast<size_t>(length); }
    size_t m_bytes = 0;
};

class BenchHost : public HScriptHost {
public:
    // Registers this host and its output by address, so the host has to exist before a script is
    // loaded or run and has to outlive both.
    BenchHost()
    {
        // Makes field0 to field19, the names the template's form reads, each with markup
        // characters in its value.
        for (int i = 0; i < 20; ++i) {
            std::string name = "field" + std::to_string(i);
            m_parameters.Add(name.c_str())->GetValue().SetString("value & <text>");
        }
        m_parameters.Add("rows")->GetValue().SetInt(50);
        SetScriptHost(this);
        SetPageOutput(&m_output);
    }
    ~BenchHost() override
    {
        // The request is ended while the host and its output are still registered; only then are
        // the pointers into this object taken back.
        GetScript().EndRequest();
        SetPageOutput(nullptr);
        SetScriptHost(nullptr);
    }
    HProperties& GetRequestParameters() override { return m_parameters; }
    HObject* GetSystemObject() override { return &m_system; }
    HTemplateLoader& GetTemplateLoader() override { return m_loader; }
    HDate GetToday() override { return HDate{2024, 3, 5}; }

    HProperties m_parameters;
    HObject m_system;
    NoTemplates m_loader;
    DiscardingOutput m_output;
};

// About 300 lines: a header, a form of fields, a table built in a loop with
// a subroutine per row, and a footer.
std::string PageTemplate()
{
    std::string page = "'' coding: utf-8\n<html><head><title>$field0</title></head>\n<body>\n";
    page += "'sub Row $n $label\n<tr class=\"row\"><td>$n</td><td>$label</td>\n";
    page += "'if ($n == 1) or ($n == 25)\n<td class=\"mark\">*</td>\n'else\n<td></td>\n'endif\n</tr>\n'endsub\n";
    for (int i = 0; i < 20; ++i) {
        std::string field = "$field" + std::to_string(i);
        page += "<div class=\"field\"><label>項目 " + std::to_string(i) + "</label><input name=\"f" +
                std::to_string(i) + "\" value=\"" + field + "\"></div>\n";
        page += "'if " + field + "\n<span>" + field + "</span>\n'endif\n";
    }
    // With rows at 50 the loop calls Row fifty times, and only rows 1 and 25 take the marked
    // branch. $sum is worked out on every turn, 8 on the first, but is never printed.
    page += "<table>\n'for $i = 1 to $rows\n'$sum = $i + 10 - 3\n'call Row $i $field1\n'next\n</table>\n";
    for (int i = 0; i < 150; ++i)
        page += "<p class=\"text\">Static text of the page, line " + std::to_string(i) + ", with no names.</p>\n";
    page += "</body>\n</html>\n";
    return page;
}

void BM_ParsePageTemplate(benchmark::State& state)
{
    BenchHost host;
    std::string page = PageTemplate();
    for (auto _ : state) {
        GetScript().Load(page.data(), page.size());
        benchmark::DoNotOptimize(GetScript().GetRoot().GetItems().size());
    }
    // The rate is in bytes of template source, not of page output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_ParsePageTemplate);

void BM_RunPageTemplate(benchmark::State& state)
{
    BenchHost host;
    std::string page = PageTemplate();
    // Parsed once ahead of the loop, so the timing covers Output alone.
    GetScript().Load(page.data(), page.size());
    for (auto _ : state)
        GetScript().Output();
    benchmark::DoNotOptimize(host.m_output.m_bytes);
}
BENCHMARK(BM_RunPageTemplate);

} // namespace
