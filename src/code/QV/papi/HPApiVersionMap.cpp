// The version difference of the sync actions (see HPApiVersionMap.h).
#include "QV/papi/HPApiVersionMap.h"

#include <memory>

#include "QV/papi/HPApiParamsFinder.h"
#include "QV/papi/PApiConventions.h"
#include "TXTools/process/HException.h"
#include "script/HXmlRpcValue.h"

namespace {

void AppendItem(HXmlRpcValue& result, const HValue& id, uint32_t version, const char* operation)
{
    auto item = std::make_unique<HXmlRpcValue>();
    HBasicString<> idText(id.GetString());
    if (!item->AddStringMember("ID", idText) || !item->AddIntMember("Version", static_cast<int32_t>(version)) ||
        !item->AddStringMember("Operation", HBasicString<>(operation)) || !result.AddArrayItem(item.get()))
        HTHROW(HBadAllocException);
    item.release();
}

}  // namespace

void HPApiVersionMap::Insert(const HValue& id, uint32_t version)
{
    m_entries.emplace(id, version);
}

void WriteVersionDiff(HXmlRpcValue& result, const HPApiVersionMap& request, const HPApiVersionMap& stored)
{
    for (const auto& [id, version] : stored.m_entries) {
        if (!request.Contains(id))
            AppendItem(result, id, version, "add");
    }
    for (const auto& [id, version] : stored.m_entries) {
        const auto sent = request.m_entries.find(id);
        if (sent != request.m_entries.end() && sent->second != version)
            AppendItem(result, id, version, "modify");
    }
    for (const auto& [id, version] : request.m_entries) {
        if (!stored.Contains(id))
            AppendItem(result, id, version, "remove");
    }
}

void ReadItemIdVersions(HPApiParamsFinder& finder, const char* item, HPApiVersionMap& sent, bool countAll)
{
    int32_t count = 0;
    finder.CountItems(count, countAll ? nullptr : item);
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t id = 0, version = 0;
        if (!finder.GetItemId(item, i, id))
            PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
        if (!finder.GetItemVersion(item, i, version))
            PAPI_PARAMETER_ERROR("version", papi::kMissingParameter);
        sent.Insert(HValue().SetInt(static_cast<int32_t>(id)), version);
    }
}
