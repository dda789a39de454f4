// HDBOnlineDBCommand: the command object "OnlineDB" of the pages that browse
// the online template catalogue and make a database from one of its
// templates. The catalogue, its local copy and the install live in
// db/templates; the command passes the request's values on. Templates are
// numbered from 1 in catalogue order. The catalogue is for users who may
// make databases; guests get 10102.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBOnlineDBCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // Refreshes the local copy when the lock can be taken, then parses it.
    const HValue* Init(HArgs& args);
    const HValue* LoadIfNeeded(HArgs& args);
    // The local pages as the sanitizer rewrites them; empty when unreadable.
    const HValue* GetListPage(HArgs& args);
    // (template number): the template's detail page from the service.
    const HValue* GetDetailPage(HArgs& args);
    const HValue* GetTermsOfUse(HArgs& args);
    // (template number): the draft key under which it was downloaded.
    const HValue* ImportTemplate(HArgs& args);
    // From the request's "SSID" and the particulars: the new database's id;
    // a posted form only (FormPost.h).
    const HValue* AddDBM(HArgs& args);
    const HValue* NeedRefresh(HArgs& args);
    // (condition text): an "Items" object of the matching template numbers.
    const HValue* SearchDBsByCondition(HArgs& args);
    const HValue* GetOnlineDBBaseURL(HArgs& args);
};
