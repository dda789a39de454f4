// The steps that post SOAP request envelopes through the browser of the
// end-to-end tests.
#pragma once

#include <string>

#include "SoapEnvelope.h"
#include "program/LoginBrowser.h"

namespace soap_requests {

using browser_tests::Step;

inline Step Soap(const std::string& body, const std::string& page = "PApiUtil")
{
    Step step{"POST", "?page=" + page, body};
    step.headers["Content-Type"] = "application/soap+xml; charset=utf-8";
    return step;
}

}  // namespace soap_requests
