// The resource tree and its files. File names are the lower-case node names;
// a file is looked up exactly first and then, one folder at a time, without
// regard to case, since the files may come from a system that ignores case.
// Node names never hold a separator, so no name can lead outside the folders.
#include "QV/server/HResourceNode.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HStdioFile.h"
#include "TXTools/collections/HashTableGrowth.h"
#include "TXTools/strings/NoCaseText.h"
#include "TXTools/strings/TextLines.h"
#include "platform/DirectoryEntries.h"

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
const char kEmpty[] = "";

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return lower;
}

bool IsUsableName(std::string_view name)
{
    return !name.empty() && name.find_first_of("/\\") == std::string_view::npos;
}

// The entry of folder whose name equals name without regard to ASCII case.
bool FindNoCase(const std::string& folder, const std::string& name, std::string& found)
{
    std::vector<DirectoryEntry> entries;
    if (ReadDirectoryEntries(folder.c_str(), "*", entries) != 0)
        return false;
    for (const DirectoryEntry& entry : entries) {
        if (CompareNoCase(entry.name.c_str(), name.c_str(), int(entry.name.size()), int(name.size())) == 0) {
            found = entry.name;
            return true;
        }
    }
    return false;
}

// Reads base/relative/fileName, where relative is "" or "a/b": exactly, else
// walking the parts below base, each taken exactly when it exists and else
// without regard to case.
bool ReadResourceFile(const HBasicString<>& base, const HBasicString<>& relative, const std::string& fileName,
                      std::string& bytes)
{
    if (base.IsEmpty())
        return false;
    std::string exact = base.GetText();
    if (!relative.IsEmpty())
        exact += "/" + std::string(relative.GetText());
    if (ReadFileBytes((exact + "/" + fileName).c_str(), bytes))
        return true;
    std::vector<std::string> parts;
    for (std::string_view rest(relative.GetText(), relative.GetLength()); !rest.empty();) {
        const size_t slash = rest.find('/');
        parts.emplace_back(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    parts.push_back(fileName);
    std::string path = base.GetText();
    for (const std::string& part : parts) {
        std::string found = part;
        if (access((path + "/" + part).c_str(), F_OK) != 0 && !FindNoCase(path, part, found))
            return false;
        path += "/" + found;
    }
    return ReadFileBytes(path.c_str(), bytes);
}

void StoreLine(const HBasicString<>& line, HHashMapStringToString& texts)
{
    const char* text = line.GetText();
    if (text[0] == ';')
        return;
    const int equals = line.Find("=");
    if (equals < 0)
        return;
    HBasicString<> key(text, equals);
    key.Trim();
    if (key.IsEmpty())
        return;
    HBasicString<> value(text + equals + 1, line.GetLength() - equals - 1);
    value.Trim();
    texts[key] = value;
    GrowHashTable(texts);
}

}  // namespace

HResourceNode::HResourceNode(HResourceNode* parent, const char* name) : m_parent(parent), m_name(name ? name : "")
{
    m_texts.SetCaseSensitive(false);
    m_children.SetCaseSensitive(false);
    if (!parent)
        return;
    m_folder = parent->m_folder;
    m_alternateFolder = parent->m_alternateFolder;
    m_relative = parent->m_relative;
    if (!parent->m_name.IsEmpty()) {
        if (!m_relative.IsEmpty())
            m_relative.Append("/", 1);
        m_relative.Append(LowerAscii(parent->m_name.GetText()).c_str(), -1);
    }
}

HResourceNode::~HResourceNode()
{
    for (auto* position = m_children.GetStartPosition(); position; position = position->pNext)
        delete static_cast<HResourceNode*>(position->value);
}

void HResourceNode::SetFolders(const char* folder, const char* alternateFolder)
{
    m_folder = folder ? folder : "";
    m_alternateFolder = alternateFolder ? alternateFolder : "";
    m_loaded = false;
}

HResourceNode* HResourceNode::FindChild(const char* name) const
{
    void* child = nullptr;
    return m_children.Lookup(name, child) ? static_cast<HResourceNode*>(child) : nullptr;
}

HResourceNode* HResourceNode::GetNode(const char* path, bool create)
{
    if (!HasFolder() || !path || !*path)
        return nullptr;
    const std::string_view rest(path);
    const size_t dot = rest.find('.');
    const std::string first(rest.substr(0, dot));
    if (!IsUsableName(first) || (dot != std::string_view::npos && dot + 1 == rest.size()))
        return nullptr;
    HResourceNode* child = FindChild(first.c_str());
    if (!child) {
        if (!create)
            return nullptr;
        child = new HResourceNode(this, first.c_str());
        m_children.SetAt(first.c_str(), child);
        GrowHashTable(m_children);
    }
    return dot == std::string_view::npos ? child : child->GetNode(path + dot + 1, create);
}

const char* HResourceNode::GetText(const char* key, bool inherit)
{
    if (!key)
        return kEmpty;
    HResourceNode* node = this;
    const char* finalKey = key;
    if (const char* dot = std::strrchr(key, '.')) {
        finalKey = dot + 1;
        if (!*finalKey)
            return kEmpty;
        node = GetNode(std::string(key, dot).c_str(), true);
        if (!node)
            return kEmpty;
    }
    for (; node; node = inherit ? node->m_parent : nullptr)
        if (const char* text = node->FindOwnText(finalKey))
            return text;
    return kEmpty;
}

const char* HResourceNode::FindOwnText(const char* key)
{
    if (!m_loaded)
        Load();
    auto* node = m_texts.FindNode(key);
    return node ? node->value.GetText() : nullptr;
}

void HResourceNode::Load()
{
    m_loaded = true;
    if (!HasFolder() || m_name.IsEmpty())
        return;
    const std::string fileName = LowerAscii(m_name.GetText()) + ".ini";
    std::string bytes;
    if (ReadResourceFile(m_folder, m_relative, fileName, bytes) ||
        ReadResourceFile(m_alternateFolder, m_relative, fileName, bytes))
        ParseResourceFile(bytes.data(), bytes.size(), m_texts);
}

void HResourceNode::ParseResourceFile(const char* bytes, size_t size, HHashMapStringToString& texts)
{
    const std::string_view text(bytes ? bytes : "", bytes ? size : 0);
    size_t position = 0;
    std::string_view line;
    bool utf8 = false;
    for (bool first = true; NextTextLine(text, position, line); first = false) {
        HBasicString<0, char> raw(line.data(), static_cast<int>(line.size()));
        if (first) {
            utf8 = HStdioFile::IsHeaderCommentLine(raw.GetText(), ";", "coding: utf-8");
            if (utf8 && line.substr(0, 3) == kByteOrderMark)
                raw.Assign(line.data() + 3, static_cast<int>(line.size()) - 3);
        }
        HBasicString<> decoded;
        if (utf8) {
            decoded.Assign(raw.GetText(), raw.GetLength());
            decoded.RepairUTF8();
        } else {
            decoded.DecodeShiftJIS(raw);
        }
        StoreLine(decoded, texts);
    }
}

HResourceNode& GetResourceRoot()
{
    static HResourceNode* root = nullptr;
    if (!root) {
        root = new (std::nothrow) HResourceNode(nullptr, "");
        if (!root)
            HTHROW(HToolsException, 2);
    }
    return *root;
}

bool SetResourceFolders(const char* folder, const char* alternateFolder)
{
    GetResourceRoot().SetFolders(folder, alternateFolder);
    return true;
}

const char* GetResourceText(const char* format, ...)
{
    HBasicString<> key;
    va_list args;
    va_start(args, format);
    key.FormatV(format, args);
    va_end(args);
    return GetResourceRoot().GetText(key.GetText(), true);
}

HResourceNode* GetResourceNode(const char* format, ...)
{
    HBasicString<> path;
    va_list args;
    va_start(args, format);
    path.FormatV(format, args);
    va_end(args);
    return GetResourceRoot().GetNode(path.GetText(), true);
}
