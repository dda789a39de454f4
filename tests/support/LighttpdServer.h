// A real lighttpd on a free loopback port serving a scratch installation of
// qv as CGI, for end-to-end tests. The installation is made by the project's
// own scripts/new-installation.sh; the server stops (and the folder goes)
// when the object is destroyed.
#pragma once

#include <sys/types.h>

#include <string>

#include "ScratchDirectory.h"

class LighttpdServer {
public:
    // executable: the program that qv.cgi and db.cgi link to; extraConfig:
    // lines added to the installation's lighttpd.conf (a test that serves
    // files of its own allows them there). Throws std::runtime_error when
    // the installation or the server cannot start.
    LighttpdServer(const std::string& sourceRoot, const std::string& executable, const std::string& extraConfig = "");
    ~LighttpdServer();
    LighttpdServer(const LighttpdServer&) = delete;
    LighttpdServer& operator=(const LighttpdServer&) = delete;

    // The installation folder (holds qv.ini, debug.ini, tx5/).
    const std::string& Home() const { return m_home; }
    // "http://127.0.0.1:<port>/"
    std::string BaseURL() const;
    int Port() const { return m_port; }

private:
    ScratchDirectory m_scratch;
    std::string m_home;
    int m_port = 0;
    pid_t m_pid = -1;
};
