// A real JavaScript engine as the reference reader of escaped string
// literals: node evaluates each literal and prints the string's UTF-8 bytes
// in hex, one line per literal. Node is optional (CI may lack it): the
// answer is empty without it, and the callers skip their check.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "EscapeReference.h"

// The program that runs node, or empty when no node is installed.
inline std::string NodeProgram()
{
    for (const char* path : {"/usr/bin/node", "/usr/local/bin/node", "/usr/bin/nodejs"})
        if (access(path, X_OK) == 0)
            return path;
    return {};
}

// What node makes of each text between single quotes as a string literal;
// nullopt when node is missing or the program fails (a literal that is no
// valid JavaScript fails it).
inline std::optional<std::vector<std::string>> EvaluateInNode(const std::vector<std::string>& literals)
{
    const std::string node = NodeProgram();
    if (node.empty())
        return std::nullopt;
    std::string program = "const texts = [\n";
    for (const std::string& literal : literals)
        program += "'" + literal + "',\n";
    program += "];\nfor (const t of texts) process.stdout.write(Buffer.from(t, 'utf8').toString('hex') + '\\n');\n";
    char path[] = "/tmp/qv_node_literals_XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0)
        return std::nullopt;
    const bool written = write(descriptor, program.data(), program.size()) == static_cast<ssize_t>(program.size());
    close(descriptor);
    std::optional<std::vector<std::string>> answers;
    if (written) {
        const std::string command = node + " '" + path + "'";
        if (FILE* pipe = popen(command.c_str(), "r")) {
            std::string output;
            char chunk[4096];
            for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
                output.append(chunk, got);
            if (pclose(pipe) == 0) {
                answers.emplace();
                for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
                    answers->push_back(FromHex(output.substr(start, end - start)));
            }
        }
    }
    unlink(path);
    return answers;
}

// Texts that would end, open or change a script block if written into one
// as they are, with the characters the escapes change around them.
inline const std::vector<std::string> kScriptBreakouts = {
    "</script>",
    "</SCRIPT >",
    "<!--",
    "<!-- <script>",
    "<script>alert(1)</script>",
    "<script",
    "a<b",
    "<<//>>",
    "x</script><script>alert('x')</script>",
    "it's \"quoted\" \\ back\\slash",
    "line\nbreak\r\nand CR\rend",
    "<\\/script>",
    "\\x3C",
    "日本語</script>テキスト",
    "&lt;/script&gt;",
    "\xE2\x80\xA8 and \xE2\x80\xA9 <",
};
