// The request reader's cost on hostile bodies, measured: nested entity
// definitions, one big entity referenced many times, elements nested
// 100,000 deep and one tag of 100,000 attributes are each refused as a
// request that cannot be read, within seconds, and the peak memory each
// adds to a fresh process (forked, its peak reset first) stays within what
// a plain 1 MB request takes, far below what an expansion would need.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ChildPeakMemory.h"
#include "QV/papi/PApiEnvelope.h"
#include "SoapEnvelope.h"
#include "script/HXPathDocument.h"

namespace {

using soap_requests::Envelope;

constexpr const char* kProlog = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
constexpr int kUnreadable = 19101;

// A request of the login user id action whose parameters are the given
// text, with a document type declaration (its internal subset) when given.
std::string HostileRequest(const std::string& parameters, const std::string& internalSubset = "")
{
    Envelope envelope;
    envelope.user = "hanako";
    envelope.password = "hana-pw";
    envelope.parameters = parameters;
    std::string text = envelope.Text();
    if (!internalSubset.empty())
        text.insert(std::string(kProlog).size(), "<!DOCTYPE soap:Envelope [" + internalSubset + "]>");
    return text;
}

// Ten levels of ten references each over "lol": 3 GB once expanded.
std::string BillionLaughs()
{
    std::string subset = "<!ENTITY lol0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        subset += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int copy = 0; copy < 10; ++copy)
            subset += "&lol" + std::to_string(level - 1) + ";";
        subset += "\">";
    }
    return HostileRequest("<name>&lol9;</name>", subset);
}

// An entity of 10,000 bytes referenced 100,000 times: 1 GB once expanded.
std::string QuadraticBlowup()
{
    std::string references;
    for (int i = 0; i < 100000; ++i)
        references += "&big;";
    return HostileRequest("<name>" + references + "</name>",
                          "<!ENTITY big \"" + std::string(10000, 'a') + "\">");
}

std::string DeeplyNested()
{
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<d>";
    for (int i = 0; i < 100000; ++i)
        nested += "</d>";
    return HostileRequest(nested);
}

std::string CrowdedTag()
{
    std::string tag = "<item";
    for (int i = 0; i < 100000; ++i)
        tag += " a" + std::to_string(i) + "=\"v\"";
    return HostileRequest(tag + "/>");
}

// A request as large as the hostile ones, of ordinary parameters.
std::string PlainMegabyte()
{
    std::string items;
    for (int i = 0; items.size() < 1000000; ++i)
        items += "<item id=\"" + std::to_string(i) + "\"><name>entry</name><value>some text of the entry</value></item>";
    return HostileRequest(items);
}

struct ReaderRun {
    bool answered = false;  // the reader gave the expected answer
    int64_t growthKiB = -1;
    double seconds = 0;
};

ReaderRun ReadInChild(const std::string& body, int expected)
{
    const auto started = std::chrono::steady_clock::now();
    const ChildPeakResult peak = MeasureChildPeak([&] {
        HXPathDocument document;
        return ParseSoapEnvelope(body.data(), static_cast<int>(body.size()), document) == expected;
    });
    ReaderRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.answered = peak.succeeded;
    run.growthKiB = peak.GrowthKiB();
    return run;
}

bool UnderAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

}  // namespace

class SoapReaderMemory : public ::testing::Test {};

TEST_F(SoapReaderMemory, HostileBodiesAreRefusedInBoundedTimeAndMemory)
{
    const ReaderRun plain = ReadInChild(PlainMegabyte(), 0);
    ASSERT_TRUE(plain.answered) << "a plain 1 MB request must be read";
    EXPECT_LT(plain.seconds, 5.0);
    // The plain request's tree is some ten times its text; twice its growth
    // leaves room for allocator noise yet stays far below the gigabytes an
    // expansion takes (and below the 30 MB the whole crowded tag would).
    const int64_t allowedKiB = 2 * plain.growthKiB + 1024;
    EXPECT_LT(plain.growthKiB, 64 * 1024);
    RecordProperty("plain 1 MB KiB", static_cast<int>(plain.growthKiB));
    const struct {
        const char* label;
        std::string body;
    } cases[] = {
        {"billion laughs", BillionLaughs()},
        {"quadratic blowup", QuadraticBlowup()},
        {"100,000 nested elements", DeeplyNested()},
        {"100,000 attributes on one tag", CrowdedTag()},
    };
    for (const auto& c : cases) {
        ASSERT_LE(c.body.size(), 2000000u) << c.label;
        const ReaderRun run = ReadInChild(c.body, kUnreadable);
        RecordProperty(std::string(c.label) + " KiB", static_cast<int>(run.growthKiB));
        EXPECT_TRUE(run.answered) << c.label << " was not refused as unreadable";
        EXPECT_LT(run.seconds, 3.0) << c.label;
        if (!UnderAddressSanitizer()) {
            // AddressSanitizer keeps freed blocks in quarantine, so its peak
            // says nothing about what the reader holds.
            EXPECT_LT(run.growthKiB, allowedKiB) << c.label << " against " << plain.growthKiB << " KiB for 1 MB";
        }
    }
}
