// Reading, checking and writing compiled template files (see
// HCompiledTemplate.h). The check walks every node once: sizes must tile
// their parent exactly, types and header fields must be ones the writer
// uses, nesting is bounded as in the parser, and every statement and loop
// line must pass the parser's own checks with the type stored for it. What
// passes can be run by HCompiledRun without further checks.
#include "script/HCompiledTemplate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TXTools/process/HException.h"
#include "script/HCompiledNodes.h"
#include "script/HCompiledRun.h"
#include "script/HCompiledWriter.h"
#include "script/HScriptHost.h"
#include "script/HScriptItem.h"
#include "script/HScriptSubMap.h"
#include "script/HTemplateLoader.h"

namespace {

using namespace compiled;

// Larger files are refused unread.
constexpr int64_t kMaxFileBytes = 256 * 1024 * 1024;

class BodyCheck {
public:
    // The node at p, which must end (with its padding) by limit; its type
    // and the node after it. False when it does not fit.
    static bool Fits(const uint8_t* p, const uint8_t* limit, uint16_t& type, const uint8_t*& next)
    {
        if (limit - p < 8)
            return false;
        HBSBase node(p);
        uint32_t size = node.Size();
        type = node.Type();
        uint32_t header = HeaderSize(type);
        uint32_t padding = ReadU16(p + 6);
        if (header == 0 || size < header || size > static_cast<size_t>(limit - p))
            return false;
        if (padding != (type == kString ? (4 - size % 4) % 4 : 0u) || padding > static_cast<size_t>(limit - p) - size)
            return false;
        next = p + size + padding;
        return true;
    }

    // Calls check(child, type) for each child of the node (which fits);
    // false when a child does not fit or check refuses it. count receives
    // the number of children.
    template <class Check>
    static bool Children(const uint8_t* p, size_t& count, Check check)
    {
        HBSBase node(p);
        count = 0;
        for (const uint8_t* child = node.FirstChild(); child < node.End(); ++count) {
            uint16_t type;
            const uint8_t* next;
            if (!Fits(child, node.End(), type, next) || !check(child, type))
                return false;
            child = next;
        }
        return true;
    }

    static bool String(const uint8_t* p)
    {
        uint64_t length = ReadU32(p + 8);
        return length >= 1 && HBSBase(p).Size() == 12 + length && p[12 + length - 1] == 0;
    }

    // A node holding exactly one string.
    static bool OneString(const uint8_t* p)
    {
        size_t count;
        return Children(p, count, [](const uint8_t* child, uint16_t type) { return type == kString && String(child); }) &&
               count == 1;
    }

    static bool Tokens(const uint8_t* p)
    {
        size_t count;
        return ReadU16(p + 8) <= 1 &&
               Children(p, count, [](const uint8_t* child, uint16_t type) { return type == kString && String(child); }) &&
               count == ReadU16(p + 10);
    }

    static bool Group(const uint8_t* p, int depth)
    {
        int16_t op = static_cast<int16_t>(ReadU16(p + 8));
        if (depth > HEvalItems::kMaxDepth + 1 || !(op == -1 || (op >= 1 && op <= 9)) || ReadU16(p + 12) > 2 ||
            ReadU16(p + 14) > 1)
            return false;
        size_t count;
        return Children(p, count,
                        [depth](const uint8_t* child, uint16_t type) {
                            if (type == kGroup)
                                return Group(child, depth + 1);
                            return type == kOperand && child[10] <= 2 && OneString(child);
                        }) &&
               count >= 1 && count == ReadU16(p + 10);
    }

    // A statement: its words must make the same statement for the parser.
    static bool Statement(const uint8_t* p)
    {
        uint16_t statement = ReadU16(p + 8);
        uint16_t hasSum = ReadU16(p + 10);
        if (hasSum > 1)
            return false;
        const uint8_t* tokens = nullptr;
        const uint8_t* sum = nullptr;
        size_t count;
        if (!Children(p, count, [&](const uint8_t* child, uint16_t type) {
                if (!tokens)
                    return type == kTokens && Tokens(tokens = child);
                return !sum && hasSum && type == kGroup && Group(sum = child, 0);
            }) || !tokens || (hasSum != 0) != (sum != nullptr))
            return false;
        HScriptLine line(ReadTokens(tokens));
        return line.GetType() == statement && (line.SumStart() >= 0) == (hasSum != 0);
    }

    // The items of a flow from its first item on.
    static bool Items(const uint8_t* p, int depth)
    {
        HBSFlow flow(p);
        size_t count = 0;
        for (const uint8_t* child = flow.FirstItem(); child < flow.End(); ++count) {
            uint16_t type;
            const uint8_t* next;
            if (!Fits(child, flow.End(), type, next) || !Item(child, type, depth))
                return false;
            child = next;
        }
        return count == flow.Count();
    }

    static bool Item(const uint8_t* p, uint16_t type, int depth)
    {
        switch (type) {
        case kText:
        case kEmbed:
        case kInclude:
            return OneString(p);
        case kStatement:
            return Statement(p);
        case kFlow:
            return Flow(p, depth + 1);
        default:
            return false;
        }
    }

    // The first child of a flow (which must exist) is of the type and passes.
    template <class Check>
    static bool FirstChild(const HBSFlow& flow, uint16_t wanted, Check check)
    {
        uint16_t type;
        const uint8_t* next;
        return Fits(flow.FirstChild(), flow.End(), type, next) && type == wanted && check(flow.FirstChild());
    }

    // A branch of an if chain or a part of a select: kind and flag fixed,
    // the condition (when flagged) then the items.
    static bool Part(const uint8_t* p, uint16_t type, uint8_t kind, int depth)
    {
        HBSFlow flow(p);
        bool conditional = kind == HScriptFlow::kIf || kind == HScriptFlow::kCase;
        if (type != kFlow || flow.Kind() != kind || flow.HasFirstChild() != conditional)
            return false;
        if (conditional && !FirstChild(flow, kGroup, [](const uint8_t* child) { return Group(child, 0); }))
            return false;
        return Items(p, depth);
    }

    static bool Flow(const uint8_t* p, int depth)
    {
        if (depth > HScriptFlow::kMaxNesting)
            return false;
        HBSFlow flow(p);
        size_t count;
        switch (flow.Kind()) {
        case HScriptFlow::kFor:
        case HScriptFlow::kForEach:
            return flow.HasFirstChild() && FirstChild(flow, kTokens, [&](const uint8_t* child) {
                       return Tokens(child) && LoopLineIsValid(child, flow.Kind());
                   }) && Items(p, depth);
        case HScriptFlow::kIf: {
            bool first = true;
            return !flow.HasFirstChild() &&
                   Children(p, count,
                            [&](const uint8_t* child, uint16_t type) {
                                uint8_t kind = first ? static_cast<uint8_t>(HScriptFlow::kIf) : HBSFlow(child).Kind();
                                first = false;
                                return (kind == HScriptFlow::kIf || kind == HScriptFlow::kElse) &&
                                       Part(child, type, kind, depth);
                            }) &&
                   count >= 1 && count == flow.Count();
        }
        case HScriptFlow::kSelect: {
            if (!flow.HasFirstChild() || !FirstChild(flow, kGroup, [](const uint8_t* child) { return Group(child, 0); }))
                return false;
            bool value = true;
            return Children(p, count,
                            [&](const uint8_t* child, uint16_t type) {
                                if (value) {
                                    value = false;
                                    return true;
                                }
                                uint8_t kind = HBSFlow(child).Kind();
                                return (kind == HScriptFlow::kCase || kind == HScriptFlow::kDefault) &&
                                       Part(child, type, kind, depth);
                            }) &&
                   count - 1 == flow.Count();
        }
        default:
            return false;
        }
    }

    static bool LoopLineIsValid(const uint8_t* tokens, int32_t kind)
    {
        try {
            CheckLoopTokens(ReadTokens(tokens), kind);
            return true;
        } catch (const HToolsException&) {
            return false;
        }
    }

    // A subroutine node: its definition line, then its items.
    static bool Subroutine(const uint8_t* p)
    {
        HBSFlow flow(p);
        return flow.Kind() == HScriptFlow::kSubroutine && flow.HasFirstChild() &&
               FirstChild(flow, kTokens, [](const uint8_t* child) { return Tokens(child); }) && Items(p, 1);
    }

    // A root: a plain flow without a first child, starting with an empty
    // token list (a page's) or with its items (an include's).
    static bool Root(const uint8_t* p)
    {
        HBSFlow flow(p);
        if (flow.Kind() != HScriptFlow::kPlain || flow.HasFirstChild())
            return false;
        const uint8_t* child = flow.FirstChild();
        uint16_t type;
        const uint8_t* next;
        if (child < flow.End() && (!Fits(child, flow.End(), type, next) ||
                                   (type == kTokens && (!Tokens(child) || HBSTokens(child).Count() != 0))))
            return false;
        return Items(p, 0);
    }
};

// Statement checks parse words, which may throw for reasons other than syntax.
bool BodyIsValid(const uint8_t* body, size_t length, const uint8_t*& root)
{
    const uint8_t* end = body + length;
    const uint8_t* node = body;
    try {
        for (;;) {
            uint16_t type;
            const uint8_t* next;
            if (!BodyCheck::Fits(node, end, type, next))
                return false;
            if (type == kSubroutine) {
                if (!BodyCheck::Subroutine(node))
                    return false;
                node = next;
                continue;
            }
            root = node;
            return type == kFlow && next == end && BodyCheck::Root(node);
        }
    } catch (...) {
        return false;
    }
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

bool ReadFully(int fd, uint8_t* into, size_t length)
{
    while (length > 0) {
        ssize_t count = read(fd, into, length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        into += count;
        length -= static_cast<size_t>(count);
    }
    return true;
}

bool WriteFully(int fd, const char* bytes, size_t length)
{
    while (length > 0) {
        ssize_t count = write(fd, bytes, length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        bytes += count;
        length -= static_cast<size_t>(count);
    }
    return true;
}

// The checked body of the file at path (malloc'd, 8 zero bytes after it)
// and its root; null when it is missing, stale (time given) or invalid.
const uint8_t* ReadCompiledFile(const std::string& path, const uint32_t* time, uint8_t*& body, size_t& length)
{
    body = nullptr;
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    uint8_t header[kFileHeaderSize];
    struct stat status;
    if (file.Get() < 0 || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size <= static_cast<off_t>(kFileHeaderSize) || status.st_size > kMaxFileBytes ||
        !ReadFully(file.Get(), header, sizeof header))
        return nullptr;
    if (ReadU32(header) != kMagic || ReadU32(header + 4) != static_cast<uint64_t>(status.st_size) ||
        (time && ReadU32(header + 8) != *time))
        return nullptr;
    length = static_cast<size_t>(status.st_size) - kFileHeaderSize;
    auto* buffer = static_cast<uint8_t*>(std::malloc(length / 8 * 8 + 16));
    const uint8_t* root = nullptr;
    if (!buffer || !ReadFully(file.Get(), buffer, length) || !BodyIsValid(buffer, length, root)) {
        std::free(buffer);
        return nullptr;
    }
    std::memset(buffer + length, 0, 8);
    body = buffer;
    return root;
}

} // namespace

const uint8_t* CheckCompiledBody(const uint8_t* body, size_t length)
{
    const uint8_t* root = nullptr;
    return BodyIsValid(body, length, root) ? root : nullptr;
}

const uint8_t* RegisterCompiledSubs(const uint8_t* first, const uint8_t* end)
{
    const uint8_t* node = first;
    for (; node < end && HBSBase(node).Type() == kSubroutine; node = HBSBase(node).Next())
        GetScriptSubMap().GetOrCreate(ReadTokens(HBSFlow(node).FirstChild()))->SetCompiled(node);
    return node < end ? node : nullptr;
}

const uint8_t* LoadCompiled(const char* name, bool checkTime, uint8_t*& body)
{
    body = nullptr;
    HTemplateLoader& loader = GetScriptHost().GetTemplateLoader();
    std::string path;
    uint32_t time = 0;
    if (!loader.GetCompiledPath(name, path, false) || (checkTime && !loader.GetModificationTime(name, time)))
        return nullptr;
    size_t length = 0;
    if (!ReadCompiledFile(path, checkTime ? &time : nullptr, body, length))
        return nullptr;
    return RegisterCompiledSubs(body, body + length);
}

std::optional<uint32_t> GetSourceTime(const char* name)
{
    uint32_t time = 0;
    if (!GetScriptHost().GetTemplateLoader().GetModificationTime(name, time))
        return std::nullopt;
    return time;
}

int SaveCompiled(const char* name, uint32_t time, const std::function<void(HCompiledWriter&)>& write)
{
    std::string path;
    if (!GetScriptHost().GetTemplateLoader().GetCompiledPath(name, path, true))
        return 0;
    uint8_t* current = nullptr;
    size_t length = 0;
    bool isCurrent = ReadCompiledFile(path, &time, current, length) != nullptr;
    std::free(current);
    if (isCurrent)
        return 0;
    std::string bytes;
    try {
        HCompiledWriter writer(time);
        write(writer);
        bytes = writer.Finish();
    } catch (...) {
        // A value that does not parse, a count too large for its field or
        // no memory: the template stays uncached.
        return 0;
    }
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return 0;
    // mkstemp's mode 0600 stays: like everything qv makes, the owner's only.
    bool written = WriteFully(fd, bytes.data(), bytes.size());
    written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return 0;
    }
    return 1;
}
