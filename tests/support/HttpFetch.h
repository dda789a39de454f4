// A client for the end-to-end tests: one HTTP request through Python's
// urllib (fixtures/http_request.py of the test program), answered with the
// status, the headers and the body the client saw.
#pragma once

#include <picojson.h>

#include <map>
#include <string>
#include <vector>

#include "PythonReference.h"

struct HttpAnswer {
    int status = 0;
    std::map<std::string, std::string> headers;
    // Every Set-Cookie line's value, in order (headers keeps the last only).
    std::vector<std::string> setCookies;
    std::string body;
};

// The answer a client script printed: status, headers and the body, as text
// or, with hexBody, as the hex of its bytes.
inline HttpAnswer ReadAnswer(const std::string& output, bool hexBody)
{
    picojson::value answer;
    HttpAnswer result;
    if (!picojson::parse(answer, output).empty() || !answer.is<picojson::object>())
        return result;
    const picojson::object& object = answer.get<picojson::object>();
    result.status = static_cast<int>(object.at("status").get<double>());
    for (const picojson::value& pair : object.at("headers").get<picojson::array>()) {
        const std::string& name = pair.get<picojson::array>()[0].get<std::string>();
        const std::string& value = pair.get<picojson::array>()[1].get<std::string>();
        result.headers[name] = value;
        if (name == "Set-Cookie")
            result.setCookies.push_back(value);
    }
    const std::string& body = object.at("body").get<std::string>();
    if (!hexBody)
        result.body = body;
    for (size_t i = 0; hexBody && i + 1 < body.size(); i += 2)
        result.body += static_cast<char>(std::stoi(body.substr(i, 2), nullptr, 16));
    return result;
}

inline HttpAnswer Fetch(const std::string& method, const std::string& url,
                 const std::map<std::string, std::string>& headers = {}, const char* body = nullptr)
{
    picojson::object spec;
    spec["url"] = picojson::value(url);
    spec["method"] = picojson::value(method);
    picojson::object headerObject;
    for (const auto& [name, value] : headers)
        headerObject[name] = picojson::value(value);
    spec["headers"] = picojson::value(headerObject);
    if (body)
        spec["body"] = picojson::value(std::string(body));
    return ReadAnswer(RunPythonReference("http_request.py", picojson::value(spec).serialize()), false);
}
