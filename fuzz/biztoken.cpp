// The business-information access token over any installation id or hosted
// domain (the domain comes from a request header): the token holds only
// Base64 digits, and read back through Base64 and picojson it is one
// object of exactly the six members with the values that went in, so no
// input can add, drop or change a member.
#include <cstdint>
#include <cstring>
#include <string>

#include <picojson.h>

#include "FuzzSupport.h"
#include "QVObject/portal/BizAccessToken.h"
#include "script/TextEncodings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 13)
        return 0;
    HBizTokenFields fields;
    fields.cloud = data[0] & 1;
    std::memcpy(&fields.userId, data + 1, sizeof fields.userId);
    std::memcpy(&fields.expiration, data + 5, sizeof fields.expiration);
    fields.uniqueId.assign(reinterpret_cast<const char*>(data + 13), size - 13);

    const std::string token = MakeBizTokenText(fields);
    FUZZ_CHECK(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
               std::string::npos);
    HBasicString<0, char> json;
    json.Assign(token.data(), static_cast<int>(token.size()));
    Base64DecodeByteString(json);
    const std::string text(json.GetText() ? json.GetText() : "", json.GetLength());
    FUZZ_CHECK(text == MakeBizTokenJson(fields));

    picojson::value read;
    FUZZ_CHECK(picojson::parse(read, text).empty());
    FUZZ_CHECK(read.is<picojson::object>());
    const picojson::object& members = read.get<picojson::object>();
    FUZZ_CHECK(members.size() == 6);
    FUZZ_CHECK(read.get("cloud").is<bool>() && read.get("cloud").get<bool>() == fields.cloud);
    FUZZ_CHECK(read.get("expiration").to_str() == std::to_string(fields.expiration));
    FUZZ_CHECK(read.get("product").to_str() == "quaden");
    FUZZ_CHECK(read.get("uniqueId").is<std::string>() && read.get("uniqueId").get<std::string>() == fields.uniqueId);
    FUZZ_CHECK(read.get("userId").to_str() == std::to_string(fields.userId));
    FUZZ_CHECK(read.get("version").to_str() == "1");
    return 0;
}
