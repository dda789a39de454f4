// HPApiBaseParamsFinder: the parameters of the Base service's actions.
#pragma once

#include "QV/papi/HPApiParamsFinder.h"

class HPApiBaseParamsFinder : public HPApiParamsFinder {
public:
    using HPApiParamsFinder::HPApiParamsFinder;

    int GetFileId(int32_t& out) { return GetAttrLong("file_id", out); }
    int GetLoginName(int32_t i, HBasicString<>& out) { return GetItemText("login_name", i, out); }
    int GetMyGroupId(int32_t i, uint32_t& out) { return GetItemULong("my_group_id", i, out); }
    int GetOrganizationId(int32_t i, uint32_t& out) { return GetItemULong("organization_id", i, out); }
    int GetUserId(int32_t i, uint32_t& out) { return GetItemULong("user_id", i, out); }
};
