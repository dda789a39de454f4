// The companion products' API tokens against a Python reference written
// from their description (fixtures/txapi_token.py): the encoding, the
// signatures, and every malformed or foreign token refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "PythonReference.h"
#include "QV/system/login/TXApiToken.h"

namespace {

constexpr const char* kKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";
constexpr const char* kInstallation = "QV-20261228-0001";

// Sends all requests to the script in one run and returns its answers in the same order. A request
// is one line with fields parted by tabs, so a text with a line break or a tab in it cannot be
// tested this way.
std::vector<std::string> Reference(const std::vector<std::string>& requests)
{
    std::string input;
    for (const std::string& request : requests)
        input += request + "\n";
    std::istringstream lines(RunPythonReference("txapi_token.py", input));
    std::vector<std::string> answers;
    // An empty line is kept as an empty answer, which the encoding of an empty text may need for
    // the positions to stay in step.
    for (std::string line; std::getline(lines, line);)
        answers.push_back(line);
    return answers;
}

} // namespace

TEST(TXApiToken, EncodingIsPythonsAndDecodesBack)
{
    // The empty text, separators, blanks and a long run are all included, and the third entry is
    // used again below for the lower-case check.
    const std::vector<std::string> plains = {
        "", "1", "1798761600:0123abcdef", "a:b:c", "~~~~", "payload with blanks", std::string(300, '7'),
    };
    std::vector<std::string> requests;
    for (const std::string& plain : plains)
        requests.push_back("encode\t" + plain);
    const std::vector<std::string> expected = Reference(requests);
    // Stops here if the script failed or answered too little, since the loop reads expected by the
    // index of plains.
    ASSERT_EQ(expected.size(), plains.size());
    for (size_t i = 0; i < plains.size(); ++i) {
        EXPECT_EQ(EncodeTXApiToken(plains[i]), expected[i]) << plains[i];
        EXPECT_EQ(DecodeTXApiToken(expected[i]), plains[i]) << plains[i];
    }
    // A decoder takes the hexadecimal digits of "%XX" in either case.
    std::string lower = expected[2];
    // Lowers just the two digits after each percent sign. The other characters must keep their
    // case, because they may be data.
    for (size_t at = lower.find('%'); at != std::string::npos; at = lower.find('%', at + 1))
        for (size_t k = at + 1; k < at + 3; ++k)
            lower[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[k])));
    EXPECT_EQ(DecodeTXApiToken(lower), plains[2]);
}

TEST(TXApiToken, SplittingKeepsEmptyPiecesBeforeASeparatorOnly)
{
    // A separator ends a piece, even an empty one, and what follows the last separator counts only
    // if it is not empty. So "a:b:" gives two pieces and "::" two empty ones. A text without a
    // separator is one piece, also when it is empty.
    const struct {
        const char* text;
        std::vector<std::string> parts;
    } cases[] = {
        {"a:b", {"a", "b"}},  {"a:b:", {"a", "b"}},    {":b", {"", "b"}},   {"a::b", {"a", "", "b"}},
        {"abc", {"abc"}},     {"", {""}},              {":", {""}},         {"::", {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitTXApiToken(c.text), c.parts) << c.text;
}

TEST(TXApiToken, SignaturesArePythonsHmac)
{
    // Both sides sign the same expiry, texts and key, so the tokens must agree character for
    // character. The reading functions then get the script's tokens, not the ones made here.
    const std::vector<std::string> expected = Reference({
        std::string("access\t1798761600\t") + kInstallation + "\t" + kKey,
        std::string("handover\t1798761600\tuser=42&app=report\t") + kKey,
    });
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(MakeTXApiAccessToken(1798761600, kInstallation, kKey), expected[0]);
    EXPECT_EQ(MakeTXApiHandOverToken(1798761600, "user=42&app=report", kKey), expected[1]);

    int64_t expires = 0;
    EXPECT_TRUE(ReadTXApiAccessToken(expected[0], kInstallation, kKey, expires));
    EXPECT_EQ(expires, 1798761600);
    std::string payload;
    EXPECT_TRUE(ReadTXApiHandOverToken(expected[1], kKey, expires, payload));
    EXPECT_EQ(payload, "user=42&app=report");
}

TEST(TXApiToken, ForgedTruncatedAndForeignTokensAreRefused)
{
    const std::string good = MakeTXApiAccessToken(1798761600, kInstallation, kKey);
    // An access token is the expiry, a colon and the digest. The installation's identifier is
    // signed but not carried in the token, so the reader has to supply it.
    const std::string digest = good.substr(good.find(':') + 1);
    std::string upper = good;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string flipped = good;
    // Always a different digit, so the digest is certain to be wrong in one place while its length
    // stays right.
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    // The last field serves twice: null marks the token that must be accepted, and any other text
    // says why the token is refused and is printed when a check fails.
    const struct {
        std::string token;
        const char* installation;
        const char* key;
        const char* why;
    } cases[] = {
        {good, kInstallation, kKey, nullptr},
        {good, "QV-another-installation", kKey, "another installation's identifier"},
        {good, kInstallation, "another key", "another installation's key"},
        {good, kInstallation, "", "no key"},
        {good, "", kKey, "no identifier"},
        {upper, kInstallation, kKey, "the digest in upper case"},
        {flipped, kInstallation, kKey, "one digit changed"},
        {good.substr(0, good.size() - 1), kInstallation, kKey, "one digit short"},
        {good + "0", kInstallation, kKey, "one digit long"},
        {"1798761601:" + digest, kInstallation, kKey, "a later expiry under the old digest"},
        {good + ":x", kInstallation, kKey, "a third part"},
        {digest, kInstallation, kKey, "the digest alone"},
        {"+1798761600:" + digest, kInstallation, kKey, "a sign before the expiry"},
        {"", kInstallation, kKey, "empty"},
    };
    for (const auto& c : cases) {
        int64_t expires = 0;
        // The expiry is covered by the signature, so raising it by one second under the old digest
        // fails. A plus sign before the right number must fail too, although it would read as the
        // same value.
        EXPECT_EQ(ReadTXApiAccessToken(c.token, c.installation, c.key, expires), c.why == nullptr)
            << (c.why ? c.why : "the good token");
    }

    const std::string handOver = MakeTXApiHandOverToken(1798761600, "user=42", kKey);
    // The payload follows the last colon, so this keeps the expiry and the signature. It is then
    // tried with another payload and with none.
    const std::string signature = handOver.substr(0, handOver.rfind(':'));
    std::string payload;
    int64_t expires = 0;
    EXPECT_FALSE(ReadTXApiHandOverToken(signature + ":user=43", kKey, expires, payload)) << "a swapped payload";
    EXPECT_FALSE(ReadTXApiHandOverToken(signature, kKey, expires, payload)) << "two parts";
    EXPECT_FALSE(ReadTXApiHandOverToken(handOver, "another key", expires, payload)) << "another key";
    // A colon in the payload would add a part to the token and make it ambiguous to split, so no
    // token is made and the result is empty.
    EXPECT_TRUE(MakeTXApiHandOverToken(1798761600, "a:b", kKey).empty()) << "a payload with a separator";
    EXPECT_TRUE(MakeTXApiAccessToken(1798761600, kInstallation, "").empty()) << "no key";
}
