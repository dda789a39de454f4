// One HTTP/1.0 exchange with a server on a loopback port, for the round-trip
// benchmarks: the request written whole, the answer read to the end of the
// connection. A client of its own rather than a Python one, so that the
// figures are the server's and not an interpreter's start-up.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

struct LoopbackHttpAnswer {
    // 0 when the exchange failed (no connection, no status line).
    int status = 0;
    std::string head;
    std::string body;

    // Every value the Set-Cookie headers give the cookie; the last one
    // counts, "" without.
    std::string Cookie(const std::string& name) const
    {
        const std::string header = "\r\nSet-Cookie: " + name + "=";
        std::string value;
        for (size_t at = head.find(header); at != std::string::npos; at = head.find(header, at + 1)) {
            const size_t start = at + header.size();
            value = head.substr(start, head.find_first_of(";\r\n", start) - start);
        }
        return value;
    }
};

// headers: whole header lines without their line ends.
inline LoopbackHttpAnswer LoopbackHttp(int port, const std::string& method, const std::string& target,
                                       const std::vector<std::string>& headers = {}, const std::string& body = "")
{
    LoopbackHttpAnswer answer;
    std::string request = method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    for (const std::string& header : headers)
        request += header + "\r\n";
    if (method == "POST")
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;

    const int client = socket(AF_INET, SOCK_STREAM, 0);
    if (client < 0)
        return answer;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string received;
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t written = send(client, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (written <= 0)
                break;
            sent += static_cast<size_t>(written);
        }
        char buffer[16384];
        for (ssize_t read; sent == request.size() && (read = recv(client, buffer, sizeof buffer, 0)) > 0;)
            received.append(buffer, static_cast<size_t>(read));
    }
    close(client);

    const size_t end = received.find("\r\n\r\n");
    if (received.rfind("HTTP/1.", 0) != 0 || end == std::string::npos)
        return answer;
    answer.status = std::atoi(received.c_str() + received.find(' ') + 1);
    answer.head = received.substr(0, end);
    answer.body = received.substr(end + 4);
    return answer;
}
