// Parsing and running a page-sized template (the work of a request when no
// compiled copy is used) against loading and running its compiled file, and
// a 1,000-row table, parsed and compiled, beside the same table rendered by
// Python's Jinja2 from the same parameters.
// One host serves every benchmark: its templates live in a scratch folder
// with a compiled folder beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSize.h"
#include "PythonBaseline.h"
#include "TXTools/process/HPageOutput.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "script/HScript.h"
#include "script/HScriptHost.h"
#include "script/HTemplateFolder.h"

namespace {

std::string PageTemplate();

// 1,000 rows of three cells, two of them escaped values; its Jinja2 twin is
// bench/script/jinja_table.py.
constexpr const char* kTableTemplate =
    "<table>\n'for $i = 1 to 1000\n<tr><td>$i</td><td>$field1</td><td>$field2</td></tr>\n'next\n</table>\n";

// A page folder holding the page and the table, and its compiled folder.
class PageFolder {
public:
    PageFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvbench.XXXXXX").string();
        m_path = mkdtemp(pattern.data());
        std::filesystem::create_directory(m_path + "/page");
        std::ofstream(m_path + "/page/bench.html", std::ios::binary) << PageTemplate();
        std::ofstream(m_path + "/page/table.html", std::ios::binary) << kTableTemplate;
    }
    ~PageFolder() { std::filesystem::remove_all(m_path); }
    std::string m_path;
};

class DiscardingOutput : public HPageOutput {
public:
    void Write(const char*, int length) override { m_bytes += static_cast<size_t>(length); }
    size_t m_bytes = 0;
};

// The request parameters are field0, field1, ... ("value & <text>"), and
// "rows" (50) when asked for.
class BenchHost : public HScriptHost {
public:
    explicit BenchHost(int fields = 20, bool rows = true)
        : m_loader(m_folder.m_path + "/page", m_folder.m_path + "/binary")
    {
        for (int i = 0; i < fields; ++i) {
            std::string name = "field" + std::to_string(i);
            m_parameters.Add(name.c_str())->GetValue().SetString("value & <text>");
        }
        if (rows)
            m_parameters.Add("rows")->GetValue().SetInt(50);
        SetScriptHost(this);
        SetPageOutput(&m_output);
    }
    ~BenchHost() override
    {
        GetScript().EndRequest();
        SetPageOutput(nullptr);
        SetScriptHost(nullptr);
    }
    HProperties& GetRequestParameters() override { return m_parameters; }
    HObject* GetSystemObject() override { return &m_system; }
    HTemplateLoader& GetTemplateLoader() override { return m_loader; }
    HDate GetToday() override { return HDate{2024, 3, 5}; }

    HProperties m_parameters;
    PageFolder m_folder;
    HObject m_system;
    HTemplateFolder m_loader;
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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_ParsePageTemplate);

void BM_RunPageTemplate(benchmark::State& state)
{
    BenchHost host;
    std::string page = PageTemplate();
    GetScript().Load(page.data(), page.size());
    for (auto _ : state)
        GetScript().Output();
    benchmark::DoNotOptimize(host.m_output.m_bytes);
}
BENCHMARK(BM_RunPageTemplate);


// The table parsed once and run, among 20 parameters; run in alternating
// pairs with its Jinja2 twin.
void BM_RunTable1000Rows(benchmark::State& state)
{
    BenchHost host;
    GetScript().Load(kTableTemplate, std::strlen(kTableTemplate));
    if (!RequirePythonModule(state, "jinja2"))
        return;
    // Best of as many renders as the baseline makes, paired with its runs.
    const int renders = BenchSize(200, 5);
    const auto best = [&] {
        double best = 0;
        for (int render = 0; render < renders; ++render) {
            const double seconds = SecondsOf([] { GetScript().Output(); });
            best = best == 0 ? seconds : std::min(best, seconds);
        }
        return best;
    };
    ComparePythonPaired(state, best, "script/jinja_table.py", std::to_string(renders));
    benchmark::DoNotOptimize(host.m_output.m_bytes);
}
BENCHMARK(BM_RunTable1000Rows)->UseManualTime()->Iterations(BenchSize(5, 1));

// The table as a request runs it: its compiled file read, checked and run,
// and the request ended, among as many parameters as the argument (the
// table's names and the loop variable behind all of them); Jinja2 renders
// from the same parameters.
void BM_RunCompiledTable1000Rows(benchmark::State& state)
{
    const int parameters = static_cast<int>(state.range(0));
    BenchHost host(parameters, false);
    GetScript().LoadPage("table");
    GetScript().CompilePending("table");
    GetScript().EndRequest();
    if (!RequirePythonModule(state, "jinja2"))
        return;
    const int renders = BenchSize(200, 5);
    bool loaded = true;
    const auto best = [&] {
        double best = 0;
        for (int render = 0; render < renders; ++render) {
            const double seconds = SecondsOf([&] {
                loaded = loaded && GetScript().LoadCompiledPage("table");
                if (loaded)
                    GetScript().OutputCompiled();
                GetScript().EndRequest();
            });
            best = best == 0 ? seconds : std::min(best, seconds);
        }
        return best;
    };
    ComparePythonPaired(state, best, "script/jinja_table.py",
                        std::to_string(renders) + " " + std::to_string(parameters));
    if (!loaded)
        state.SkipWithError("no compiled file");
    benchmark::DoNotOptimize(host.m_output.m_bytes);
}
BENCHMARK(BM_RunCompiledTable1000Rows)->Arg(20)->Arg(300)->UseManualTime()->Iterations(BenchSize(5, 1));

// A whole request's page work, parsed: read the template, parse, run.
void BM_RequestParsed(benchmark::State& state)
{
    BenchHost host;
    for (auto _ : state) {
        GetScript().LoadPage("bench");
        GetScript().Output();
        GetScript().EndRequest();
    }
    benchmark::DoNotOptimize(host.m_output.m_bytes);
}
BENCHMARK(BM_RequestParsed);

// The same from the compiled file: read and check it, run it.
void BM_RequestCompiled(benchmark::State& state)
{
    BenchHost host;
    GetScript().LoadPage("bench");
    GetScript().CompilePending("bench");
    GetScript().EndRequest();
    for (auto _ : state) {
        if (!GetScript().LoadCompiledPage("bench")) {
            state.SkipWithError("no compiled file");
            break;
        }
        GetScript().OutputCompiled();
        GetScript().EndRequest();
    }
    benchmark::DoNotOptimize(host.m_output.m_bytes);
}
BENCHMARK(BM_RequestCompiled);

} // namespace
