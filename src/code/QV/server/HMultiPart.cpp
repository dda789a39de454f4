// Reading uploads: the multipart reader's parts become temporary files, file
// items and request parameters. Nothing is kept unless the whole body was
// read: until then the items live here, and their files go with them.
#include "QV/server/HMultiPart.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "QV/server/ArgumentLookups.h"
#include "QV/server/HRequestDecoder.h"
#include "QV/server/HServer.h"
#include "QV/server/MultipartReader.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HTempFile.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

constexpr size_t kWriteBuffer = 524288;

class StandardInput : public HByteSource {
public:
    size_t Read(char* buffer, size_t count) override
    {
        while (true) {
            const ssize_t got = read(STDIN_FILENO, buffer, count);
            if (got >= 0)
                return static_cast<size_t>(got);
            if (errno != EINTR)
                return 0;
        }
    }
};

struct ReadPart {
    HRawPair pair;
    std::unique_ptr<HFileItem> item;  // file parts only
};

// Collects the parts; file contents go through a buffer into a temporary
// file that is deleted again unless its item is kept.
class UploadSink : public HMultipartSink {
public:
    explicit UploadSink(int64_t limit) : m_limit(limit) {}
    ~UploadSink() override { DiscardFile(); }

    void BeginPart(const HMultipartHeaders& headers) override
    {
        m_parts.push_back({{headers.name, headers.fileName}, nullptr});
        if (!headers.hasFileName || headers.fileName.empty())
            return;
        auto item = std::make_unique<HFileItem>();
        item->SetContentType(headers.contentType.c_str());
        HBasicString<> folder;
        folder.Format("%stx5/tmp", GetUserDirectory().GetText());
        CreateDirectoryPath(folder.GetText(), true);
        HFileException error;
        if (!m_file.Open(folder.GetText(), 0, &error))
            throw error;
        m_written = 0;
        m_parts.back().item = std::move(item);
    }
    void PartData(const char* bytes, size_t count) override
    {
        if (!m_parts.back().item) {
            m_parts.back().pair.value.append(bytes, count);
            return;
        }
        m_written += static_cast<int64_t>(count);
        if (m_limit != 0 && m_written > m_limit)
            HTHROW(HServerException, 10602);
        m_buffer.append(bytes, count);
        if (m_buffer.size() >= kWriteBuffer)
            WriteBuffer();
    }
    void EndPart() override
    {
        HFileItem* item = m_parts.back().item.get();
        if (!item)
            return;
        WriteBuffer();
        item->SetUploadedFile(m_file.GetFilePath().GetText(), static_cast<int32_t>(m_written));
        m_file.Close();
    }
    std::vector<ReadPart>& Parts() { return m_parts; }

private:
    void WriteBuffer()
    {
        m_file.Write(m_buffer.data(), static_cast<int32_t>(m_buffer.size()));
        m_buffer.clear();
    }
    void DiscardFile()
    {
        if (!m_file.IsOpen())
            return;
        const HBasicString<> path = m_file.GetFilePath();
        m_file.Close();
        DeleteFile(path.GetText());
    }

    int64_t m_limit;
    std::vector<ReadPart> m_parts;
    HTempFile m_file;
    std::string m_buffer;
    int64_t m_written = 0;
};

// The client's file name without folders, quotes escaped by a backslash
// undone, blanks and tabs as '_'.
HBasicString<> CleanFileName(const HBasicString<>& sent)
{
    HBasicString<> name = sent;
    name.Replace("\\\"", "\"");
    HBasicString<> last;
    if (!GetFileName(name.GetText(), last))
        last = name;
    last.ReplaceChar(' ', '_');
    last.ReplaceChar('\t', '_');
    return last;
}

bool HasTypeSuffix(const HBasicString<>& value)
{
    return value.Find(".type") >= 0 || value.Find(".Type") >= 0 || value.Find(".TYPE") >= 0;
}

// A field ".type/<media type>" right after a file part names the type of a
// file sent without extension.
void ExtendFileName(HFileItem& file, HProperty& parameter, const HBasicString<>& value)
{
    HBasicString<> name = file.GetValue().GetString();
    if (name.FindChar('.') >= 0)
        return;
    if (value.GetFirstChar() != '.')
        name += ".";
    const int slash = value.FindChar('/');
    if (slash >= 0) {
        name += value.Left(slash);
        file.SetContentType(value.Mid(slash + 1).GetText());
    } else {
        name += value;
    }
    file.GetValue().SetString(name);
    parameter.GetValue().SetString(name);
}

} // namespace

void HMultiPart::Parse(HServer& server, int64_t length, const std::string& boundary)
{
    StandardInput input;
    UploadSink sink(server.GetSettings().uploadMaxFileBytes);
    ReadMultipart(input, length, boundary, sink);

    HRawPairs fields;
    for (const ReadPart& part : sink.Parts())
        if (!part.item && !part.pair.value.empty())
            fields.push_back(part.pair);
    HBasicString<> encoding;
    server.ChooseEncoding(fields, true, encoding);
    const HRequestDecoder decoder(encoding.GetText());

    HCGIArgs& args = GetRequestArgs();
    HFileItem* lastFile = nullptr;
    HProperty* lastParameter = nullptr;
    for (ReadPart& part : sink.Parts()) {
        HBasicString<> name, value;
        if (!decoder.Decode(part.pair, name, value))
            continue;  // a dropped file part's file goes with the sink
        if (part.item) {
            HFileItem* item = part.item.release();
            AddTail(item);
            item->SetName(name.GetText());
            item->GetValue().SetString(CleanFileName(value));
            lastParameter = args.Add(name.GetText());
            lastParameter->GetValue() = item->GetValue();
            lastFile = item;
            continue;
        }
        if (lastFile && HasTypeSuffix(value)) {
            ExtendFileName(*lastFile, *lastParameter, value);
            lastFile = nullptr;
            continue;
        }
        lastFile = nullptr;
        HProperty* parameter = args.Add(name.GetText());
        if (value.IsEmpty() || IsPasswordArgName(name.GetText()))
            parameter->GetValue().SetString(value);
        else
            server.SetParameterText(*parameter, value);
    }
}

HFileItem* HMultiPart::FindByNumber(uint32_t number) const
{
    char name[16];
    std::snprintf(name, sizeof name, "%u", number);
    return Find(name);
}

HMultiPart& GetMultiPart()
{
    static HMultiPart multiPart;  // destroyed at exit, deleting files not moved away
    return multiPart;
}
