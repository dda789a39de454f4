// The parse tree of a page template: text, embedded names, statement lines
// and blocks, each item owned by the flow that holds it. Run answers what
// the rest of the template must do: go on, exit, continue or abort. Blocks
// nest at most kMaxNesting deep, so neither parsing nor running nor freeing
// a hostile template can exhaust the stack. Save writes an item as a node of
// a compiled template (HCompiledWriter); a page loaded from one runs its
// nodes in place (HCompiledRun.h) with the same meaning as these items.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "TXTools/strings/HBasicString.h"
#include "script/HEvalItems.h"
#include "script/HScriptTokens.h"
#include "script/ScriptVariables.h"

class HArgs;
class HCompiledWriter;
class HScriptReader;
class HScriptSub;

// What running an item asks of the items after it.
enum HScriptResult : int { kRunGoOn = 0, kRunExit = 1, kRunContinue = 2, kRunAbort = 3 };

// Plain template text, written unchanged.
class HScriptItem {
public:
    HScriptItem() = default;
    explicit HScriptItem(HBasicString<> text) : m_text(std::move(text)) {}
    virtual ~HScriptItem() = default;
    HScriptItem(const HScriptItem&) = delete;
    HScriptItem& operator=(const HScriptItem&) = delete;

    virtual int Run();
    virtual bool IsKind(int32_t /*kind*/) const { return false; }
    // Writes the item's node; false when the item has none (a subroutine
    // definition, which is written ahead of the root instead).
    virtual bool Save(HCompiledWriter& writer) const;
    const HBasicString<>& GetText() const { return m_text; }

protected:
    HBasicString<> m_text;
};

// "$name" in text: the value of the name, escaped for the page ("$_name":
// the value of name, unescaped).
class HScriptEmbed : public HScriptItem {
public:
    using HScriptItem::HScriptItem;
    int Run() override;
    bool Save(HCompiledWriter& writer) const override;

private:
    mutable HVariableSlot m_slot;
};

// One statement line.
class HScriptLine : public HScriptItem {
public:
    enum Type : int32_t {
        kNothing = 0,
        kAssign = 1,
        kSet = 2,
        kInit = 3,
        kToggle = 4,
        kInc = 5,
        kOptions = 6,
        kView = 7,
        kCall = 8,
        kExit = 9,
        kContinue = 10,
        kAbort = 11,
        kSortArguments = 12,
        kSortCheck = 13,
        kSortSearchTest = 14,
        kVar = 15,
        kVarSet = 16,
    };

    // Checks the statement's form: HServerException 301 when it is wrong.
    explicit HScriptLine(HScriptTokens tokens);
    // A statement of a compiled template: its checked type, and the group
    // node of its arithmetic value when it has one.
    HScriptLine(HScriptTokens tokens, int32_t type, const uint8_t* sumNode)
        : m_tokens(std::move(tokens)), m_type(type), m_sumNode(sumNode)
    {
    }
    int Run() override;
    bool Save(HCompiledWriter& writer) const override;
    // The index of the first token of the arithmetic value this statement
    // evaluates ("$a = 1 + $b"), or -1 when it has none.
    int32_t SumStart() const;

    int32_t GetType() const { return m_type; }
    const HScriptTokens& GetTokens() const { return m_tokens; }

protected:
    HScriptLine(HScriptTokens tokens, int32_t type) : m_tokens(std::move(tokens)), m_type(type) {}

    // Runs the subroutine with arguments made from the tokens from first on.
    int CallSub(HScriptSub& sub, int32_t first) const;
    // "$object.member args": a list method or the object's own method;
    // "$name args": a subroutine call. The result of a method call.
    HValue CallPath(const HBasicString<>& token, int32_t first) const;
    HValue CallListMethod(HObject* object, const char* method, int32_t first) const;
    // The object a "set" statement assigns: the object the source token at
    // index names, else the result of calling it; null for "null".
    HObject* SourceObject(int32_t index) const;
    void RunAssign() const;
    void RunSet() const;
    void RunInit() const;
    void RunToggle() const;
    void RunInc() const;
    void RunVar() const;
    void RunVarSet() const;
    int RunCall() const;
    void RunOptions() const;
    void RunView() const;
    // The value of an arithmetic expression from token first on; false
    // (no value) when the expression does not parse.
    bool EvaluateSum(int32_t first, HValue& out) const;

    HScriptTokens m_tokens;
    int32_t m_type;
    const uint8_t* m_sumNode = nullptr;
};

// A block: its items, and for if and select the parts that follow.
class HScriptFlow : public HScriptLine {
public:
    enum Kind : int32_t {
        kPlain = 0,
        kInclude = 1,
        kFor = 2,
        kForEach = 3,
        kIf = 4,
        kElse = 5,
        kSelect = 6,
        kCase = 7,
        kDefault = 8,
        kSubroutine = 9,
    };

    static constexpr int kMaxNesting = 256;

    explicit HScriptFlow(int32_t kind = kPlain) : HScriptLine(HScriptTokens(), kind) {}
    // A block opened by a statement line (for, if, select, their parts, sub);
    // checks the line and parses the condition (HServerException 301).
    HScriptFlow(HScriptTokens tokens, int32_t kind);

    int Run() override;
    bool IsKind(int32_t kind) const override { return kind == m_type; }

    // Reads lines into this flow: 1 when it ended at one of its block words,
    // 0 at the end of the template. depth is the nesting of this flow.
    virtual int Parse(HScriptReader& reader, bool allowFiles, int depth);
    void AddText(const char* text, int length, bool reachesLineEnd);
    void Clear();
    int RunItems() const;
    bool Save(HCompiledWriter& writer) const override;
    // Writes the items' nodes into the open flow node at start and sets its count.
    void SaveItems(HCompiledWriter& writer, size_t start) const;
    // Writes every subroutine defined in this flow, nested ones included,
    // as subroutine nodes.
    void SaveSubs(HCompiledWriter& writer) const;

    const std::vector<std::unique_ptr<HScriptItem>>& GetItems() const { return m_items; }
    const HScriptFlow* GetNext() const { return m_next.get(); }
    const std::vector<std::unique_ptr<HScriptFlow>>& GetCases() const { return m_cases; }
    const HEvalItems* GetCondition() const { return m_condition.get(); }

protected:
    // 1 when the line ends this flow (its tokens are then used up).
    virtual int IsBlockEnd(HScriptTokens& tokens, HScriptReader& reader, bool allowFiles, int depth);
    void ParseStatement(HScriptTokens tokens, HScriptReader& reader, bool allowFiles, int depth, int& result);
    void ParseTextLine(const HBasicString<>& line);
    // One include per template of a folder pattern, through the host's loader.
    void AddFolderIncludes(const char* pattern);
    int ParseSelectParts(HScriptTokens tokens, HScriptReader& reader, bool allowFiles, int depth);
    int ParsePart(std::unique_ptr<HScriptFlow>& slot, HScriptTokens tokens, int32_t kind, HScriptReader& reader,
                  bool allowFiles, int depth);
    int RunFor() const;
    int RunForEach() const;
    int RunIf() const;
    int RunSelect() const;
    void SaveIf(HCompiledWriter& writer) const;
    void SaveSelect(HCompiledWriter& writer) const;
    // A branch of an if chain, a case or the default part: its condition
    // node (when it has one) and its items.
    void SaveBranch(HCompiledWriter& writer, uint8_t kind) const;

    std::vector<std::unique_ptr<HScriptItem>> m_items;
    std::unique_ptr<HScriptFlow> m_next;
    std::unique_ptr<HEvalItems> m_condition;
    std::vector<std::unique_ptr<HScriptFlow>> m_cases;
    // The line that ended a case part when it was "case" or "default": the
    // select reads it to open the next part.
    std::unique_ptr<HScriptTokens> m_handedOn;
};

// A subroutine definition; the registry owns it. Its Run does nothing. One
// read from a compiled template runs its node's items instead of its own.
class HScriptSub : public HScriptFlow {
public:
    explicit HScriptSub(HScriptTokens tokens) : HScriptFlow(std::move(tokens), kSubroutine) {}
    int Run() override { return kRunGoOn; }
    // Runs the body in its own scope with the arguments bound.
    int Invoke(HArgs& arguments) const;
    // Writes the definition as a subroutine node.
    void SaveDefinition(HCompiledWriter& writer) const;
    void SetCompiled(const uint8_t* node) { m_compiled = node; }

private:
    const uint8_t* m_compiled = nullptr;
};

// Marks where a subroutine was defined inside a flow; runs nothing.
class HScriptSubEntry : public HScriptFlow {
public:
    explicit HScriptSubEntry(HScriptSub* sub) : HScriptFlow(kPlain), m_sub(sub) {}
    int Run() override { return kRunGoOn; }
    bool IsKind(int32_t kind) const override { return m_sub && m_sub->IsKind(kind); }
    bool Save(HCompiledWriter&) const override { return false; }
    const HScriptSub* GetSub() const { return m_sub; }

private:
    HScriptSub* m_sub;
};

// An included template, read on its first run. Two includes of one written
// name share the tree read first. An include met in a parsed page is parsed
// from its template; one met in a compiled page prefers its own compiled
// file. One parsed from its template is written to its compiled file at the
// end of the request, under the name it was read by.
class HScriptInclude : public HScriptFlow {
public:
    explicit HScriptInclude(HBasicString<> name, bool preferCompiled = false)
        : HScriptFlow(kInclude), m_preferCompiled(preferCompiled)
    {
        m_text = std::move(name);
    }
    ~HScriptInclude() override;
    int Run() override;
    bool Save(HCompiledWriter& writer) const override;
    // Writes the include's own compiled file body: its subroutines, then its
    // items under a root node.
    void SaveAsRoot(HCompiledWriter& writer) const;
    // The name with its first "$name" replaced by that name's value.
    void ResolveName(HBasicString<>& out) const;
    // The resolved name the template was read by (empty before), and the
    // time stamp it had then.
    const HBasicString<>& GetLoadedName() const { return m_loadedName; }
    uint32_t GetSourceTime() const { return m_sourceTime; }

private:
    void Load();
    bool LoadCompiled();

    bool m_loaded = false;
    bool m_preferCompiled;
    HScriptInclude* m_shared = nullptr;
    HBasicString<> m_loadedName;
    uint32_t m_sourceTime = 0;
    // The body of the compiled file this include runs from (malloc'd).
    uint8_t* m_compiledBody = nullptr;
    const uint8_t* m_compiledRoot = nullptr;
};

// Parses a whole template from its bytes into root (emptied first). Without
// allowFiles it is a pure function of the bytes (no file or shell involved),
// the entry point for fuzzing (subroutine definitions still register in
// GetScriptSubMap, which a fuzz target empties between inputs); with it, the
// folder include form asks the host's template loader for its templates. A syntax error is thrown as
// HScriptSyntaxException (code 301) carrying the template line.
void ParseTemplate(HScriptFlow& root, const char* bytes, size_t length, bool allowFiles);

// Forgets the includes loaded so far, as a new page is parsed: an include
// then reads its template again instead of sharing an earlier tree. The
// includes a compiled page made as it ran are freed.
void ForgetLoadedIncludes();
// The include already loaded under the written name, or null.
HScriptInclude* FindLoadedInclude(const char* name);
// Runs the include a compiled page names: the one loaded under that name,
// else a new one that prefers its compiled file (kept until the includes
// are forgotten).
int RunIncludeNamed(const HBasicString<>& name);

// The loops of "for" and "for each" over their line's tokens, running body
// for each step: exit leaves the loop, abort ends it with abort.
int RunForLoop(const HScriptTokens& tokens, const std::function<int()>& body);
int RunForEachLoop(const HScriptTokens& tokens, const std::function<int()>& body);
// Frees the includes a compiled page made as it ran and the compiled files
// they ran from; the subroutines they registered must be gone first.
void FreeCompiledIncludes();

// Writes the value of an embedded name ("_name": unescaped), a plain name's
// parameter found through the slot when one is given.
void WriteEmbedded(const char* name, HVariableSlot* slot = nullptr);

// Checks the line of a for or for each loop as the parser does
// (HServerException 301): its words and its variable and list names.
void CheckLoopTokens(const HScriptTokens& tokens, int32_t kind);

// A statement argument: "$name" its value (or its object), a literal its
// parsed value, and a word with "$name" inside it a text with each name
// replaced by its value's text.
HValue MakeArgument(const HBasicString<>& token);
// "$path.member": the object of path and the member name; null for a token
// without such a path.
HObject* SplitObjectPath(const HBasicString<>& token, HBasicString<>& member);

// Reads a name from text (at most length bytes) at position, which moves
// past it: the long form (letters, digits, "_", ".", and "$" after a dot; a
// "$" elsewhere ends the name and is consumed) or the short form (letters,
// digits, "_").
HBasicString<> ReadEmbedName(const char* text, int length, int& position, bool longForm);
// Whether c may start an embedded name.
bool StartsEmbedName(char c);
