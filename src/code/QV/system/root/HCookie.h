// HCookie: the request's cookies as the page scripts' "System.Cookie". A
// property read gives the cookie's value as a typed value (a short integer
// text an integer, the time forms times, else text; a missing cookie the
// empty text); an assignment writes a browser-session cookie while the
// response headers are still open, and is ignored after that.
#pragma once

#include "objects/model/HObject.h"

class HCookie : public HObject {
public:
    const HValue* GetProperty(const char* name) override;
    int SetProperty(const char* name, const HValue& value) override;
    using HObject::SetProperty;

private:
    HValue m_result;
};
