// qv with a page runner that answers every page with what the server read of
// the request, as JSON: the parameters with their value kinds, the query
// list, the uploads with their SHA-256, the SOAP and JSON bodies, the cookie header and the base URL. The
// end-to-end tests run it under lighttpd in place of the template language.
#include <picojson.h>

#include <cstdio>

#include "QV/program/ProgramEntry.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HMultiPart.h"
#include "QV/server/HPageScript.h"
#include "QV/server/HServer.h"
#include "TXTools/files/Environment.h"
#include "TXTools/crypto/Sha256.h"
#include "objects/shell/HServerServices.h"

namespace {

// Turns one request, as the server parsed it, into a single JSON object on stdout. RunFile sends
// the content type, gathers arguments, bodies, uploads and environment into the object, and prints
// it in one piece at the end. Parameters and query go through the same list form, an array of
// name, kind tag and text, which keeps the order and any repeated names that an object would
// merge.
picojson::value ListOf(const HCGIArgs& args)
{
    picojson::array items;
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HCGIArgs::ItemAt(position);
        picojson::array entry;
        entry.emplace_back(std::string(item->GetName().GetText()));
        entry.emplace_back(static_cast<double>(item->GetValue().GetTag()));
        entry.emplace_back(std::string(item->GetValue().GetString()));
        items.emplace_back(entry);
    }
    return picojson::value(items);
}

class EchoPage : public HPageScript {
public:
    bool RunCompiled(const char*) override { return false; }
    void RunFile(const char* path) override
    {
        // A server of another type ends the page with std::bad_cast here instead of going on with
        // a null pointer.
        auto& server = dynamic_cast<HServer&>(*GetServer());
        server.WriteContentType();
        picojson::object answer;
        answer["page"] = picojson::value(std::string(path));
        answer["params"] = ListOf(GetRequestArgs());
        answer["query"] = ListOf(server.GetQueryArgs());
        // The length is passed along so that a zero byte in the body does not cut the text short.
        answer["soap"] = picojson::value(std::string(server.GetSoapBody().GetText(), server.GetSoapBody().GetLength()));
        // The parsed body is sent as a string that holds JSON, so a test must parse it a second
        // time; it is empty for other requests.
        answer["json"] = picojson::value(server.IsJsonRequest() ? server.GetJsonBody().serialize() : std::string());
        picojson::array files;
        for (auto position = GetMultiPart().GetHeadPosition(); position; position = position->pNext) {
            const HFileItem* item = HMultiPart::ItemAt(position);
            std::string content;
            // An upload whose file cannot be opened still gets its entry, with empty content and
            // the digest of no bytes, next to the size the server reported.
            if (FILE* file = std::fopen(item->GetPath().GetText(), "rb")) {
                char buffer[4096];
                // A file of 10000 bytes arrives as 4096, 4096 and 1808 bytes; the next read gives
                // 0 and ends the loop.
                for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                    content.append(buffer, got);
                std::fclose(file);
            }
            picojson::object entry;
            entry["name"] = picojson::value(std::string(item->GetName().GetText()));
            entry["value"] = picojson::value(std::string(item->GetValue().GetString()));
            entry["type"] = picojson::value(std::string(item->GetContentType().GetText()));
            entry["size"] = picojson::value(static_cast<double>(item->GetSize()));
            entry["path"] = picojson::value(std::string(item->GetPath().GetText()));
            // Large uploads are answered by their digest only.
            if (content.size() <= (1u << 20))
                entry["content"] = picojson::value(content);
            HBasicString<> digest;
            // Computed over the bytes read back from the file, so it shows what was really stored.
            Sha256HexString(digest, content.data(), static_cast<int>(content.size()), false);
            entry["sha256"] = picojson::value(std::string(digest.GetText()));
            files.emplace_back(entry);
        }
        answer["files"] = picojson::value(files);
        answer["method"] = picojson::value(static_cast<double>(server.GetRequestMethod()));
        HBasicString<> text;
        GetEnv("HTTP_COOKIE", text);
        answer["cookie"] = picojson::value(std::string(text.GetText()));
        server.GetBaseURL(text);
        answer["base"] = picojson::value(std::string(text.GetText()));
        const std::string json = picojson::value(answer).serialize();
        std::fputs(json.c_str(), stdout);
    }
    bool IsBodyStarted() const override { return false; }
    void CompilePending(const char*) override {}
    void EndRequest() override {}
};

} // namespace

int main(int argc, char** argv)
{
    // Must be set before RunProgram handles the request; static storage keeps the pointer valid
    // for the whole run.
    static EchoPage page;
    SetPageScript(&page);
    return RunProgram(argc, argv);
}
