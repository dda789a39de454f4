// Mail at the sizes users send and receive, each beside Python's email
// package on the same input (mail_bench.py beside this file, run as a child;
// the "python_ms" counter is its best run, "vs_python" our time over it; the
// parse takes turns with Python and reports the medians of the pairs):
// reading a 20 MB nested mail down to every decoded leaf, composing and
// sending a 20 MB attachment to an SMTP server on loopback (aiosmtpd, with
// the peak RSS of this process, which must not grow from send to send), and
// classifying every part of 1,000 mails (Python's own email test messages
// and generated Japanese mails).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "LoopbackPort.h"
#include "PythonBaseline.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "QVObject/mailformat/HMailCore.h"
#include "QVObject/mailformat/MimeEntity.h"

namespace {

// The macro has to expand to a string literal, since it is joined to the rest of the path at
// compile time. The sink below needs this full path because it builds its own shell command.
constexpr const char* kScript = QV_BENCH_SOURCE_DIR "/QVObject/mailclient/mail_bench.py";

// Encodes the whole input first, then cuts the text into lines of 76 characters. The last line
// also ends in CRLF, so callers can put a boundary line straight behind the result. 100 bytes
// encode to 136 characters, which become one line of 76 and one of 60.
std::string Base64Lines(const std::string& bytes)
{
    HByteBuffer encoded;
    Base64Encode(encoded, bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::string out;
    for (uint32_t at = 0; at < encoded.length; at += 76)
        out.append(encoded.Text() + at, std::min<uint32_t>(76, encoded.length - at)).append("\r\n");
    return out;
}

// Fills the buffer from position and seed alone, so the same arguments give the same bytes in any
// run and the input stays comparable. With seed 0, position 1 gives 2654435761 >> 13 = 324027, of
// which the cast keeps the low 8 bits, 187.
std::string Bytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t at = 0; at < size; ++at)
        bytes[at] = static_cast<char>((at * 2654435761u + seed) >> 13);
    return bytes;
}

const char kJapaneseText[] = "=1B$BK\\F|$O2q5D$G$9!#=1B(B\r\n";  // ISO-2022-JP, quoted-printable

// A multipart/mixed per level: a quoted-printable text, an HTML
// alternative, three base64 attachments and the next level.
std::string NestedLevel(int depth, size_t attachmentSize)
{
    // The depth keeps the boundaries of nested levels apart. The alternative inside uses the same
    // string plus "a", so "--=_level5a" starts with "--=_level5" and a reader has to compare the
    // whole delimiter line, not just its beginning.
    const std::string boundary = "=_level" + std::to_string(depth);
    std::string text = "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    text += "--" + boundary + "\r\nContent-Type: multipart/alternative; boundary=\"" + boundary + "a\"\r\n\r\n";
    text += "--" + boundary + "a\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + std::string(kJapaneseText) + "\r\n";
    text += "--" + boundary + "a\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n<p>level " + std::to_string(depth) +
            "</p>\r\n--" + boundary + "a--\r\n";
    // The seed depth * 3 + n differs for each attachment of the tree: level 1 uses 3 to 5 and
    // level 5 uses 15 to 17.
    for (int n = 0; n < 3; ++n) {
        text += "--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"part" + std::to_string(n) +
                ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                Base64Lines(Bytes(attachmentSize, static_cast<unsigned>(depth * 3 + n)));
    }
    // The nested level begins with its own Content-Type line, so it can follow the delimiter
    // directly and that line serves as the header of the part. Level 1 adds no further level and
    // ends the recursion.
    if (depth > 1)
        text += "--" + boundary + "\r\n" + NestedLevel(depth - 1, attachmentSize);
    return text + "--" + boundary + "--\r\n";
}

const std::string& NestedMailFile()
{
    // The static runs the lambda on the first call and keeps the path, so the file is written once
    // per process however often the benchmark function is entered.
    static const std::string path = [] {
        const std::string file = Folder().File("nested.eml");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the path is handed to a reader or to the Python child. Five levels of three attachments
        // of 1,000,000 bytes are 15 MB raw, a little over 20 MB as base64 with line ends.
        std::ofstream(file, std::ios::binary)
            << "From: sender@example.jp\r\nTo: receiver@example.jp\r\nSubject: =?ISO-2022-JP?B?GyRCRnxLXBsoQg==?=\r\n"
               "MIME-Version: 1.0\r\n"
            << NestedLevel(5, BenchSize(1000 * 1000, 20 * 1000));
        return file;
    }();
    return path;
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the CRLF line ends as they are. A file that cannot be opened yields an
    // empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string RunPython(const std::string& arguments)
{
    return RunPythonBaseline("QVObject/mailclient/mail_bench.py", arguments);
}

double SecondsPerIteration(benchmark::State& state, double total)
{
    return total / static_cast<double>(state.iterations());
}

// Every leaf of the tree read and decoded, every header the views show.
void ReadTree(MimeEntity& entity, int depth)
{
    HByteBuffer scratch;
    entity.GetHeader("Content-Type", scratch, nullptr);
    scratch.Clear();
    // At the nesting limit the parts are not asked for. The entity then counts as a leaf and its
    // body is read as one piece, which bounds the recursion for deeply nested input.
    const uint32_t parts = depth < MimeEntity::kMaxNesting ? entity.GetParts() : 0;
    if (parts == 0) {
        entity.GetBody(scratch, false, nullptr);
        benchmark::DoNotOptimize(scratch.length);
    }
    for (uint32_t i = 0; i < parts; ++i) {
        MimeEntity* child = nullptr;
        // A part that cannot be had is skipped and the walk goes on with its siblings. The
        // children are not freed here; the caller frees the root alone.
        if (entity.GetPart(i, &child))
            ReadTree(*child, depth + 1);
    }
}

void BM_ParseNested20MB(benchmark::State& state)
{
    // Read before the measurement, so disk time stays out of it. The string outlives the entities
    // that are given its pointer and length.
    const std::string message = ReadFile(NestedMailFile());
    ComparePythonPaired(
        state,
        [&] {
            // The measured span runs from the empty entity to its release, so building and freeing
            // the tree count as well as reading it.
            return SecondsOf([&] {
                MimeEntity entity;
                entity.Init();
                entity.SetText(message.data(), static_cast<uint32_t>(message.size()), 257);
                ReadTree(entity, 0);
                entity.Free();
            });
        },
        "QVObject/mailclient/mail_bench.py", "parse " + NestedMailFile() + " 1");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}
// With manual time the library reports the seconds handed to it for an iteration, not its own
// clock, which would also count Python's turns.
BENCHMARK(BM_ParseNested20MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(BenchSize(7, 1));

// aiosmtpd dropping what it receives; stops when its standard input closes.
class SmtpSink {
public:
    SmtpSink() : m_port(FreePort())
    {
        // Opened for writing, so the pipe becomes the child's standard input and holds it alive.
        // Its output is discarded to keep it out of the benchmark's report.
        const std::string command = std::string(kBenchPython) + " " + kScript + " sink " + std::to_string(m_port) + " >/dev/null";
        m_process = popen(command.c_str(), "w");
        // The child needs time to start listening, so the port is tried up to 100 times with
        // pauses of 50 ms, about 5 seconds in total. Running out of tries is not reported here;
        // Ready() tells.
        for (int wait = 0; wait < 100 && !Accepts(m_port); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~SmtpSink()
    {
        // pclose closes the pipe first, which is the child's signal to stop, and then waits for it
        // to exit.
        if (m_process != nullptr)
            pclose(m_process);
    }
    uint16_t Port() const { return m_port; }
    // popen succeeds as soon as the shell starts, even if Python or the script then fails, so a
    // connection has to prove that the server is there.
    bool Ready() const { return m_process != nullptr && Accepts(m_port); }

private:
    uint16_t m_port;
    FILE* m_process = nullptr;
};

// Linux gives ru_maxrss in kilobytes. It is a high-water mark that does not fall when memory is
// released, and RUSAGE_SELF leaves child processes out.
double PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const uint32_t kAttachmentBytes = BenchSize(20 * 1000 * 1000, 200 * 1000);

void BM_Send20MB(benchmark::State& state)
{
    if (!RequirePythonModule(state, "aiosmtpd"))
        return;
    SmtpSink sink;
    if (!sink.Ready()) {
        state.SkipWithError("aiosmtpd cannot start");
        return;
    }
    std::string attachment(kAttachmentBytes, '\0');
    for (size_t at = 0; at < attachment.size(); ++at)
        attachment[at] = static_cast<char>(at);
    const double rssBefore = PeakRssMb();
    double firstRss = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        HSmtpClient client;
        client.SetServer("127.0.0.1", sink.Port(), SmtpClient::Unencrypted);
        client.SetHeloName("bench.example");
        client.timeoutMs = 60000;
        client.SetFrom("sender@example.jp");
        client.AddTo("receiver@example.jp");
        client.SetSubject("20 MB");
        client.SetBody("attached\n", "text/plain", nullptr);
        client.AddAttachment(attachment.data(), kAttachmentBytes, "application/octet-stream", "data.bin", false);
        if (!client.Send(nullptr, nullptr)) {
            state.SkipWithError(("send failed: " + std::to_string(client.error)).c_str());
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Zero marks the first iteration. The peak after one send is the reference: if rss_peak_mb
        // ends up clearly above it, later sends needed more memory than the first. The reading
        // comes after the elapsed time has been added to total.
        if (firstRss == 0)
            firstRss = PeakRssMb();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kAttachmentBytes);
    state.counters["rss_before_mb"] = rssBefore;
    state.counters["rss_after_first_mb"] = firstRss;
    state.counters["rss_peak_mb"] = PeakRssMb();
    // Python sends the same number of bytes to the same sink, so the sink has to live until this
    // call returns.
    const std::string reply = RunPython("send " + std::to_string(sink.Port()) + " " +
                                        std::to_string(kAttachmentBytes) + " " + std::to_string(BenchSize(3, 1)));
    // The second field of the reply is Python's peak: "812.5 96.0" gives 96. Without a space, find
    // returns npos, npos + 1 wraps to 0 and the whole reply is parsed.
    state.counters["python_rss_peak_mb"] = std::atof(reply.substr(reply.find(' ') + 1).c_str());
    ReportPythonBaseline(state, SecondsPerIteration(state, total), reply);
}
BENCHMARK(BM_Send20MB)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(5, 1));

// Mixed Japanese mails as Japanese mail software writes them.
std::string JapaneseMail(int n)
{
    const std::string boundary = "=_jp" + std::to_string(n);
    std::string mail = "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada" + std::to_string(n) +
                       "@example.jp>\r\nTo: suzuki@example.jp\r\nSubject: =?ISO-2022-JP?B?GyRCMnFEIxsoQg==?= " +
                       std::to_string(n) + "\r\nDate: Tue, 1 Feb 2022 10:20:30 +0900\r\nMIME-Version: 1.0\r\n";
    // The remainder picks the shape: 0 is a single plain text, 1 an alternative with a PDF, 2 the
    // same with an inline image between them. Mails 0, 1 and 2 thus show one of each.
    if (n % 3 == 0)
        return mail + "Content-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
                      "\x1b$BK\\F|$O2q5D$G$9!#\x1b(B\r\n";
    mail += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n--" + boundary +
            "\r\nContent-Type: multipart/alternative; boundary=\"" + boundary + "a\"\r\n\r\n--" + boundary +
            "a\r\nContent-Type: text/plain; charset=Shift_JIS\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
            "=96{=93=FA=82=CD=89=EF=8Bc=82=C5=82=B7=81B\r\n--" + boundary +
            "a\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
            Base64Lines("<p>\xe6\x9c\xac\xe6\x97\xa5\xe3\x81\xaf\xe4\xbc\x9a\xe8\xad\xb0</p>") + "--" + boundary + "a--\r\n";
    if (n % 3 == 2)
        mail += "--" + boundary + "\r\nContent-Type: image/png\r\nContent-Disposition: inline; filename=\"a.png\"\r\n"
                "Content-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(Bytes(2000, n)) ;
    // The type carries the name in two numbered pieces, the first percent-encoded with its charset
    // and the second plain, while the disposition has it in one encoded piece. Both forms must be
    // decoded to find the name.
    mail += "--" + boundary + "\r\nContent-Type: application/pdf; name*0*=UTF-8''%E8%B3%87%E6%96%99; name*1=\".pdf\"\r\n"
            "Content-Disposition: attachment; filename*=UTF-8''%E8%B3%87%E6%96%99.pdf\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(Bytes(4000, n)) + "--" + boundary + "--\r\n";
    return mail;
}

const int kCorpusMails = BenchSize(1000, 100);

// Python's email test messages, then generated Japanese mails up to 1,000.
const std::string& CorpusFolder()
{
    static const std::string folder = [] {
        const std::string path = Folder().File("corpus");
        std::filesystem::create_directories(path);
        int count = 0;
        const std::filesystem::path pythonMails = "/usr/lib/python3.11/test/test_email/data";
        std::error_code ignored;
        // With the error code, a missing folder gives an empty iteration instead of an exception,
        // and the corpus then consists of generated mails alone.
        for (const auto& entry : std::filesystem::directory_iterator(pythonMails, ignored)) {
            if (entry.path().filename().string().rfind("msg_", 0) == 0 && count < kCorpusMails)
                std::filesystem::copy_file(entry.path(), path + "/" + std::to_string(10000 + count++) + ".eml", ignored);
        }
        // count carries on from the copied files, so names do not collide: 1,000 mails are
        // 10000.eml to 10999.eml. The comma raises count after the mail has been written.
        while (count < kCorpusMails)
            std::ofstream(path + "/" + std::to_string(10000 + count), std::ios::binary) << JapaneseMail(count), ++count;
        return path;
    }();
    return folder;
}

// The kind and names of every part, as the mail view lists them.
void ClassifyTree(MimeEntity& entity, int depth)
{
    // The core works on the entity it is given and does not descend by itself here, so each part
    // gets its own core, and kind and file name are worked out before the children are visited.
    HMailCore core(&entity);
    core.Classify();
    core.ResolveFileName();
    benchmark::DoNotOptimize(core.GetKind());
    const uint32_t parts = depth < HMailCore::kMaxDepth ? entity.GetParts() : 0;
    for (uint32_t i = 0; i < parts; ++i) {
        MimeEntity* child = nullptr;
        if (entity.GetPart(i, &child))
            ClassifyTree(*child, depth + 1);
    }
}

void BM_ClassifyCorpus(benchmark::State& state)
{
    // The mails are loaded up front, so the loop measures parsing and classifying without file
    // access.
    std::vector<std::string> mails;
    for (const auto& entry : std::filesystem::directory_iterator(CorpusFolder()))
        mails.push_back(ReadFile(entry.path()));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& mail : mails) {
            MimeEntity entity;
            entity.Init();
            entity.SetText(mail.data(), static_cast<uint32_t>(mail.size()), 257);
            ClassifyTree(entity, 0);
            entity.Free();
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Counts single mails, so the rate reads as mails per second, while the time compared with
    // Python is that of one pass over the whole corpus.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * mails.size()));
    const std::string runs = std::to_string(BenchSize(5, 1));
    ReportPythonBaseline(state, SecondsPerIteration(state, total), RunPython("classify " + CorpusFolder() + " " + runs));
}
BENCHMARK(BM_ClassifyCorpus)->Unit(benchmark::kMillisecond);

} // namespace
