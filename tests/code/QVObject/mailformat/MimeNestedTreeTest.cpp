// The part tree of deeply nested mail, awkward delimiters included, read
// down to every decoded body and compared with a dump kept in
// fixtures/nested_mime_tree.txt (the reader's answers before its searches
// were made faster), and, for the well-formed message, with Python's email.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureFile.h"
#include "MailTestSupport.h"
#include "PythonReference.h"

namespace {

std::string Bytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t at = 0; at < size; ++at)
        bytes[at] = static_cast<char>((at * 2654435761u + seed * 40503u) >> 11);
    return bytes;
}

std::string Base64Lines(const std::string& bytes, const char* lineEnd)
{
    HByteBuffer encoded;
    Base64Encode(encoded, bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::string out;
    for (uint32_t at = 0; at < encoded.length; at += 76)
        out.append(encoded.Text() + at, std::min<uint32_t>(76, encoded.length - at)).append(lineEnd);
    return out;
}

// One multipart/mixed per level: an alternative of quoted-printable text and
// HTML, base64 attachments of several lengths and the next level.
std::string WellFormedLevel(int depth)
{
    const std::string b = "=_level" + std::to_string(depth);
    std::string text = "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n";
    text += "--" + b + "\r\nContent-Type: multipart/alternative; boundary=\"" + b + "a\"\r\n\r\n";
    text += "--" + b + "a\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n\r\n=1B$BK\\F|$O2q5D$G$9!#=1B(B\r\n";
    text += "--" + b + "a\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n<p>level " + std::to_string(depth) +
            "</p>\r\n--" + b + "a--\r\n";
    for (int n = 0; n < 3; ++n) {
        text += "--" + b + "\r\nContent-Type: application/octet-stream; name=\"part" + std::to_string(n) +
                ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                Base64Lines(Bytes(1000 + 701 * n + depth, static_cast<unsigned>(depth * 3 + n)), "\r\n");
    }
    if (depth > 1)
        text += "--" + b + "\r\n" + WellFormedLevel(depth - 1);
    return text + "--" + b + "--\r\n";
}

std::string WellFormedMail()
{
    return "From: sender@example.jp\r\nSubject: nested\r\nMIME-Version: 1.0\r\n" + WellFormedLevel(5);
}

// Delimiters in every form the reader meets: in other case, with blanks
// behind, prefixes of longer lines, inside lines, two in a row, an inner
// boundary that repeats the outer one, base64 with foreign characters, a
// missing closing delimiter, and nesting past the reader's bound.
std::string AwkwardLevel(int depth, int last)
{
    const std::string b = "Bd" + std::to_string(depth);
    std::string text = "Content-Type: multipart/mixed;\r\n boundary=" + b + "\r\n\r\npreamble --" + b + "\r\n";
    text += "--" + b + "  \t\r\nContent-Type: text/plain\r\n\r\nline\r\n--" + b + "x\r\nx--" + b + "\r\n";
    text += "--" + std::string(b).replace(0, 2, "bD") + "\r\n\r\nbody after an other-case delimiter\r\n";
    text += "--" + b + "\r\n--" + b + "\r\nContent-Type: text/plain\r\n\r\nafter an empty part";
    text += "\r\n--" + b + "\r\nContent-Transfer-Encoding: BASE64\r\n\r\n" +
            Base64Lines(Bytes(300 + depth, depth), "\r\n").insert(17, "*\t=").insert(90, " ") + "\r\n";
    text += "--" + b + "\r\ncontent-type: MULTIPART/alternative; boundary=\"" + b + "\"\r\n\r\n--" + b +
            "\r\n\r\ninner part of the repeated boundary\r\n--" + b + "--\r\n";
    if (depth < last)
        text += "--" + b + "\r\n" + AwkwardLevel(depth + 1, last);
    if (depth % 3 == 2)
        return text + "--" + b + "\r\n\r\ncut off before the closing delimiter\r\n";
    return text + "--" + b + "--  \r\nepilogue\r\n--" + b + "\r\n";
}

std::string AwkwardMail()
{
    return "Subject: awkward\r\nMIME-Version: 1.0\r\n" + AwkwardLevel(0, MimeEntity::kMaxNesting + 2);
}

uint64_t Fnv1a(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

std::string Printable(const std::string& bytes)
{
    std::string out;
    for (unsigned char byte : bytes.substr(0, 24)) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, byte >= 32 && byte < 127 && byte != '\\' ? "%c" : "\\x%02x", byte);
        out += escaped;
    }
    return out;
}

// One line per entity, depth-first: where it lies, its header values and
// its decoded body (length, hash, first bytes).
void Dump(MimeEntity& entity, int depth, std::string& out)
{
    HByteBuffer type;
    HByteBuffer encoding;
    HByteBuffer body;
    entity.GetRawHeader("Content-Type", type, nullptr);
    entity.GetRawHeader("Content-Transfer-Encoding", encoding, nullptr);
    entity.GetBody(body, false, nullptr);
    const std::string decoded = BufferText(body);
    const uint32_t parts = depth < MimeEntity::kMaxNesting ? entity.GetParts() : 0;
    char line[160];
    std::snprintf(line, sizeof line, "%*s%u+%u parts=%u body=%zu/%016llx ", depth, "", entity.headerLength,
                  entity.length - entity.headerLength, parts, decoded.size(),
                  static_cast<unsigned long long>(Fnv1a(decoded)));
    out += line + Printable(BufferText(type)) + " | " + Printable(BufferText(encoding)) + " | " +
           Printable(decoded) + "\n";
    for (uint32_t i = 0; i < parts; ++i) {
        MimeEntity* child = nullptr;
        ASSERT_TRUE(entity.GetPart(i, &child));
        Dump(*child, depth + 1, out);
    }
}

std::string DumpOf(const std::string& mail)
{
    TestEntity entity(mail);
    std::string out;
    Dump(entity, 0, out);
    return out;
}

TEST(MimeNestedTree, SameTreeAndBodiesAsTheKeptDump)
{
    const std::string dump = "== well-formed\n" + DumpOf(WellFormedMail()) + "== well-formed, LF lines\n" +
                             DumpOf(WithLfLineEnds(WellFormedMail())) + "== awkward\n" + DumpOf(AwkwardMail()) +
                             "== awkward, LF lines\n" + DumpOf(WithLfLineEnds(AwkwardMail()));
    const std::string expected = FixtureFile("nested_mime_tree.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(dump, expected);
}

void CollectLeaves(MimeEntity& entity, std::vector<MimeEntity*>& leaves)
{
    if (entity.GetParts() == 0)
        leaves.push_back(&entity);
    for (uint32_t i = 0; i < entity.GetParts(); ++i) {
        MimeEntity* child = nullptr;
        ASSERT_TRUE(entity.GetPart(i, &child));
        CollectLeaves(*child, leaves);
    }
}

// Python's email reads the same leaves with the same payloads.
TEST(MimeNestedTree, LeavesAgreeWithPythonEmail)
{
    const std::string mail = WellFormedMail();
    std::istringstream lines(RunPythonReference("mime_leaves.py", Base64Text(mail)));
    TestEntity entity(mail);
    std::vector<MimeEntity*> leaves;
    CollectLeaves(entity, leaves);
    size_t index = 0;
    for (std::string line; std::getline(lines, line); ++index) {
        ASSERT_LT(index, leaves.size());
        HByteBuffer type;
        HByteBuffer body;
        leaves[index]->GetHeader("Content-Type", type, nullptr);
        leaves[index]->GetBody(body, false, nullptr);
        const std::string expectedType = line.substr(0, line.find(' '));
        EXPECT_EQ(BufferText(type).substr(0, expectedType.size()), expectedType) << index;
        EXPECT_EQ(BufferText(body), FromBase64Text(line.substr(line.find(' ') + 1))) << index;
    }
    EXPECT_EQ(index, leaves.size());
    EXPECT_EQ(index, 25u);
}

}  // namespace
