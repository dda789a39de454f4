// "oauth.json" is installation data that an administrator edits by hand: any
// text either fills the client settings or is refused with
// HServerException 101, and valid UTF-8 settings written by a JSON writer
// read back unchanged, only the first element of the provider's array counting.
#include <cstdint>
#include <string>

#include <picojson.h>

#include "FuzzSupport.h"
#include "QVObject/mailclient/OAuthClient.h"
#include "TXTools/process/HException.h"

namespace {

bool Parses(const std::string& text, const std::string& provider, HOAuthClientConfig& config)
{
    try {
        ParseOAuthJson(text, provider.c_str(), config);
        return true;
    } catch (const HServerException& error) {
        FUZZ_CHECK(error.GetCode() == 101);
        return false;
    }
}

picojson::value Client(const std::string& id, const std::string& secret)
{
    picojson::object client;
    client["client_id"] = picojson::value(id);
    client["client_secret"] = picojson::value(secret);
    return picojson::value(client);
}

void CheckWritten(FuzzInput& input)
{
    const std::string provider = input.TakePart();
    const std::string id = input.TakePart();
    const std::string secret = input.TakePart();
    const std::string key = input.TakePart();
    picojson::array entry{Client(id, secret), Client(secret, id)};
    picojson::object clients;
    clients[provider + "_quaden"] = picojson::value(entry);
    picojson::object root;
    root["clients"] = picojson::value(clients);
    root["redirector_shared_key"] = picojson::value(key);
    HOAuthClientConfig config;
    // pretty-printed, as a person would keep it: the line ends go, the text stays JSON
    const std::string path = ScratchFolder() + "/oauth.json";
    const std::string text = picojson::value(root).serialize(true);
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const bool parsed = Parses(ReadOAuthJson(path.c_str()), provider, config);
    // the reader repairs malformed UTF-8 first; valid texts come back as they were
    for (const std::string* text : {&provider, &id, &secret, &key})
        if (!IsValidUTF8(text->data(), int(text->size())))
            return;
    FUZZ_CHECK(parsed);
    FUZZ_CHECK(config.clientId == id && config.clientSecret == secret && config.redirectorSharedKey == key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::string provider = input.TakePart();
    HOAuthClientConfig config;
    if (Parses(input.TakePart(), provider, config))
        FUZZ_CHECK(config.tokenEndpoint.empty());  // the endpoints come from the provider table only
    CheckWritten(input);
    return 0;
}
