// Calls through Python's zeep (fixtures/zeep_calls.py): zeep reads the
// installation's WSDL from lighttpd and makes the calls, each answer read
// under zeep's strict schema and checked by xmllint against the WSDL's.
#pragma once

#include <picojson.h>

#include <string>
#include <vector>

#include "program/LoginBrowser.h"

namespace zeep_calls {

using browser_tests::LoginThroughLighttpd;

struct Call {
    std::string service;
    std::string port;
    std::string operation;
    picojson::object parameters = {};
    std::vector<std::string> credentials = {};
};

class ZeepClientTest : public LoginThroughLighttpd {
protected:
    // One answer object per call.
    static std::vector<picojson::object> Run(const std::vector<Call>& calls)
    {
        picojson::array list;
        for (const Call& call : calls) {
            picojson::object item;
            item["service"] = picojson::value(call.service);
            item["port"] = picojson::value(call.port);
            item["operation"] = picojson::value(call.operation);
            item["parameters"] = picojson::value(call.parameters);
            if (!call.credentials.empty())
                item["credentials"] = picojson::value(picojson::array{picojson::value(call.credentials[0]),
                                                                      picojson::value(call.credentials[1])});
            list.emplace_back(item);
        }
        picojson::object input;
        input["wsdl"] = picojson::value(s_server->BaseURL() + "qv.cgi?WSDL");
        input["calls"] = picojson::value(list);
        const std::string output = RunPythonScript(QV_TEST_SOURCE_DIR "/papi/fixtures/zeep_calls.py",
                                                   picojson::value(input).serialize());
        picojson::value parsed;
        std::vector<picojson::object> answers;
        if (!picojson::parse(parsed, output).empty() || !parsed.is<picojson::array>()) {
            ADD_FAILURE() << output;
            return answers;
        }
        for (const picojson::value& item : parsed.get<picojson::array>())
            answers.push_back(item.get<picojson::object>());
        return answers;
    }
    // A member of the answer's "returns"; zeep hands a "returns" of one
    // member back as that member itself.
    static std::string Member(const picojson::object& answer, const char* name)
    {
        if (!answer.count("result"))
            return "(no result: " + picojson::value(answer).serialize() + ")";
        const picojson::value& result = answer.at("result");
        const picojson::value& value = result.is<picojson::object>() ? result.get(name) : result;
        return value.is<std::string>() ? value.get<std::string>() : value.serialize();
    }
};

}  // namespace zeep_calls
