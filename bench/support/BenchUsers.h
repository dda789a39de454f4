// The main store of a benchmark's installation, and what its login reads
// off a page: the users user0 .. user<users - 1>, all with one password,
// written as the stored data of this version; and a form's ticket.
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/crypto/PasswordDigest.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"

// The store at path (tx5/data/quaden.odbx of the installation), made anew;
// firstId, when given, receives user0's id.
inline bool WriteBenchUsers(const std::string& path, int users, const char* password, uint32_t* firstId = nullptr)
{
    HSQLiteDatabase store;
    if (!store.Create(path.c_str(), 3, nullptr))
        return false;
    HPersist* list = store.CreateObject("Users");
    store.SetObject("Users", list);
    store.SetObject("Groups", store.CreateObject("Groups"));
    HBasicString<> digest;
    if (!MakePasswordDigest(digest, password))
        return false;
    for (int i = 0; i < users; ++i) {
        HPersist* user = store.CreateObject("User");
        const std::string account = "user" + std::to_string(i);
        user->SetProperty("Account", account.c_str());
        user->SetProperty("Name", ("利用者" + std::to_string(i)).c_str());
        user->SetProperty("_md5", digest.GetText());
        InterfaceOf<HCollection>(list)->Add(user);
        if (i == 0 && firstId != nullptr)
            *firstId = user->GetID();
    }
    HPersist* config = store.CreateObject("Object");
    store.SetObject("Config", config);
    config->SetProperty("Ver", 10851);
    config->SetProperty("SchemeVer", 12);
    return store.Commit(1) && store.Close(nullptr);
}

// The value of the page's csrf_ticket field, "" without one.
inline std::string FormTicket(const std::string& page)
{
    const std::string field = "name=\"csrf_ticket\" value=\"";
    const size_t at = page.find(field);
    if (at == std::string::npos)
        return "";
    const size_t start = at + field.size();
    return page.substr(start, page.find('"', start) - start);
}
