// Requests are built with picojson so that names with backslashes, quotes
// and non-ASCII bytes reach Python exactly.
#include "ZipReference.h"

#include "PythonReference.h"

namespace {

picojson::value Ask(const picojson::object& request)
{
    picojson::value answer;
    const std::string output = RunPythonReference("zip_reference.py", picojson::value(request).serialize());
    if (output.empty() || !picojson::parse(answer, output).empty())
        return picojson::value();
    return answer;
}

picojson::value AskAboutArchive(const char* command, const std::string& path)
{
    picojson::object request;
    request["command"] = picojson::value(command);
    request["path"] = picojson::value(path);
    return Ask(request);
}

}  // namespace

bool MakeZipFixture(const std::string& path, const std::vector<ZipFixtureEntry>& entries, const std::string& damage)
{
    picojson::array list;
    for (const ZipFixtureEntry& entry : entries) {
        picojson::object item;
        item["name"] = picojson::value(entry.name);
        item["data"] = picojson::value(entry.data);
        item["method"] = picojson::value(entry.method);
        item["symlink"] = picojson::value(entry.symlink);
        list.emplace_back(item);
    }
    picojson::object request;
    request["command"] = picojson::value("make");
    request["path"] = picojson::value(path);
    request["entries"] = picojson::value(list);
    request["damage"] = picojson::value(damage);
    return Ask(request).is<picojson::object>();
}

picojson::value DescribeZip(const std::string& path)
{
    return AskAboutArchive("describe", path);
}

picojson::value CountZipEntries(const std::string& path)
{
    return AskAboutArchive("count", path);
}

std::string ShiftJISHexWithReferences(const std::string& text)
{
    picojson::object request;
    request["command"] = picojson::value("encode");
    request["text"] = picojson::value(text);
    const picojson::value answer = Ask(request);
    return answer.is<picojson::object>() ? answer.get("hex").to_str() : std::string();
}

int64_t LocalTimeStamp(int year, int month, int day, int hour, int minute, int second)
{
    picojson::array fields;
    for (int field : {year, month, day, hour, minute, second})
        fields.emplace_back(static_cast<double>(field));
    picojson::object request;
    request["command"] = picojson::value("mktime");
    request["date_time"] = picojson::value(fields);
    const picojson::value answer = Ask(request);
    return answer.is<picojson::object>() ? static_cast<int64_t>(answer.get("time").get<double>()) : -1;
}
