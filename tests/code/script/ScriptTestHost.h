// A small stand-in for the program shell in the template tests: request
// parameters, a system object with properties and children, value vectors
// and collections of elements with ids, templates from a folder, and the
// page output collected into a string. Installing it also installs the
// page output; the destructor ends the request and removes both.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TXTools/collections/HHashMapStringToValue.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"
#include "script/HScript.h"
#include "script/HScriptHost.h"
#include "script/HTemplateFolder.h"

// An object with named properties, children and a recorded method call.
class FakeObject : public HObject {
public:
    explicit FakeObject(uint32_t id = 0) : m_id(id)
    {
        // Set before any entry exists, so SetProperty, GetProperty and RemoveProperty meet at the
        // same entry however the name is cased.
        m_properties.SetCaseSensitive(false);
    }
    uint32_t GetID() const override { return m_id; }
    const HValue* GetProperty(const char* name) override
    {
        // FindNode looks without adding, while the [] in SetProperty adds a missing name. A miss
        // gives the shared null value instead of a null pointer, so callers can read the result
        // unchecked. A hit points into the map and is good only while that entry stays.
        auto* node = m_properties.FindNode(name);
        return node ? &node->value : &HValue::GetNullValue();
    }
    int SetProperty(const char* name, const HValue& value) override
    {
        m_properties[name] = value;
        return 1;
    }
    void RemoveProperty(const char* name) override { m_properties.RemoveKey(name); }
    HObject* GetObject(const char* name) override
    {
        // The map orders its keys by exact bytes, so ignoring case takes a walk over all children.
        // Of two names that differ only in case, the first in byte order is found.
        for (auto& [childName, child] : m_children)
            if (StrICmp(childName.c_str(), name) == 0)
                return child;
        return nullptr;
    }
    int SetObject(const char* name, HObject* object) override
    {
        // Keeps the bare pointer: the test owns the child and must keep it alive as long as it can
        // be looked up here.
        m_children[name] = object;
        return 1;
    }
    // The result is the number of entries erased: 1 for a name in its stored spelling, otherwise
    // 0. The child itself is not deleted.
    int RemoveObject(const char* name) override { return static_cast<int>(m_children.erase(name)); }
    // Runs nothing: it notes the name and the argument count and gives the name back as text, so a
    // page's output shows which method was reached. The result lives in m_result, and the next
    // call overwrites it.
    const HValue* Call(const char* method, HArgs& args) override
    {
        m_lastCall = method;
        m_lastCallArgs = args.GetCount();
        m_result.SetString(method);
        return &m_result;
    }

    std::string m_lastCall;
    // Stays -1 until the first call, which tells "never called" from "called with no arguments"
    // (0).
    int32_t m_lastCallArgs = -1;

private:
    uint32_t m_id;
    HHashMapStringToValue m_properties;
    std::map<std::string, HObject*> m_children;
    HValue m_result;
};

// Vector and iterator in one object, with a single position between them, so only one walk can be
// under way at a time. Tests may also fill m_values directly.
class FakeVector : public HObject, public HVector, public HVectorIterator {
public:
    // The cast is needed: with several bases the HVector part has its own address, and a void
    // pointer cannot be adjusted later.
    void* GetInterface(int kind) override { return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : nullptr; }
    int32_t GetCount() override { return static_cast<int32_t>(m_values.size()); }
    int IsEmpty() override { return m_values.empty(); }
    int Add(const HValue& value) override
    {
        m_values.push_back(value);
        return 1;
    }
    int RemoveAt(int32_t index) override
    {
        if (index < 0 || index >= GetCount())
            return 0;
        m_values.erase(m_values.begin() + index);
        return 1;
    }
    // Takes out every equal value, not just the first one.
    void RemoveEqual(const HValue& value) override { std::erase(m_values, value); }
    void RemoveAll() override { m_values.clear(); }
    int Contains(const HValue& value) override
    {
        return std::find(m_values.begin(), m_values.end(), value) != m_values.end();
    }
    const HValue* GetAt(int32_t index) override
    {
        // Indexes start at 0, and one outside the range gives the null value. A valid result
        // points into the vector's storage, so adding or removing values may leave it dangling.
        return index >= 0 && index < GetCount() ? &m_values[static_cast<size_t>(index)] : &HValue::GetNullValue();
    }
    HVectorIterator* GetIterator() override
    {
        // Rewinds the shared position, so asking for an iterator inside a running loop restarts
        // that loop as well.
        m_position = 0;
        return this;
    }
    int HasNext() override { return m_position < m_values.size(); }
    // at() throws std::out_of_range when read past the end, so a loop that skips HasNext fails
    // loudly.
    const HValue* GetNext() override { return &m_values.at(m_position++); }
    void AddText(const char* text)
    {
        HValue value;
        Add(value.SetString(text));
    }
    void AddInt(int32_t number)
    {
        HValue value;
        Add(value.SetInt(number));
    }

    std::vector<HValue> m_values;
    size_t m_position = 0;
};

// Holds elements in the order the test put them in, without owning them, and finds them by the id
// each one reports. As in FakeVector, the object is its own iterator and supports one walk at a
// time.
class FakeCollection : public HObject, public HCollection, public HIterator {
public:
    void* GetInterface(int kind) override
    {
        return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
    }
    int32_t GetCount() override { return static_cast<int32_t>(m_elements.size()); }
    HObject* GetHead() override { return m_elements.empty() ? nullptr : m_elements.front(); }
    HObject* GetTail() override { return m_elements.empty() ? nullptr : m_elements.back(); }
    int ContainsID(uint32_t id) override { return GetByID(id) != nullptr; }
    HObject* GetByID(uint32_t id) override
    {
        // With duplicate ids the first element wins, whereas RemoveByID drops all of them and
        // returns how many there were.
        for (HObject* element : m_elements)
            if (element->GetID() == id)
                return element;
        return nullptr;
    }
    int RemoveByID(uint32_t id) override { return static_cast<int>(std::erase_if(m_elements, [id](HObject* e) { return e->GetID() == id; })); }
    HIterator* GetIterator() override
    {
        m_position = 0;
        return this;
    }
    int HasNext() override { return m_position < m_elements.size(); }
    // The index is not checked here, so HasNext must have returned true just before.
    HObject* GetNext() override { return m_elements[m_position++]; }

    std::vector<HObject*> m_elements;
    size_t m_position = 0;
};

class CollectingOutput : public HPageOutput {
public:
    // Appends by the given length, so the text needs no terminating zero and may contain zero
    // bytes.
    void Write(const char* text, int length) override { m_text.append(text, static_cast<size_t>(length)); }
    std::string m_text;
};

// The public members are the switches a test sets before running a page and the results it reads
// afterwards. Keep one host alive at a time: the constructor replaces the installed host and
// output, and the destructor clears them whoever installed them.
class ScriptTestHost : public HScriptHost {
public:
    // With a compiled folder, pages may run from compiled files kept there.
    explicit ScriptTestHost(std::string folder = ".", std::string compiledFolder = {})
        : m_loader(std::move(folder), std::move(compiledFolder))
    {
        // A fixed day keeps pages that use today's date from changing between runs.
        m_today.Set(2024, 3, 5);
        SetScriptHost(this);
        SetPageOutput(&m_output);
    }
    ~ScriptTestHost() override
    {
        // The request ends first, while the host and the output are still installed and the
        // members still exist. Clearing the two pointers afterwards keeps them from outliving this
        // object.
        GetScript().EndRequest();
        SetPageOutput(nullptr);
        SetScriptHost(nullptr);
    }

    HProperties& GetRequestParameters() override { return m_parameters; }
    HObject* GetSystemObject() override { return &m_system; }
    HTemplateLoader& GetTemplateLoader() override { return m_loader; }
    HDate GetToday() override { return m_today; }
    bool IsHolidayColouringOn() override { return m_holidayColouring; }
    // A marker that shows where in the page the end was written; 8 is its length without the
    // terminating zero.
    void WritePageEnd() override { m_output.Write("[footer]", 8); }
    bool HasDefaultHtmlHeader() override { return m_defaultHeader; }
    void SetErrorLine(int line) override { m_errorLine = line; }
    const char* const* GetProgramNames() override { return m_programNames; }
    bool MakeMailLink(const char* address, HBasicString<>& link) override
    {
        // With mail off, link is left untouched and only the result tells the caller. With mail
        // on, an address "x" gives "[mail x]".
        if (!m_mailInUse)
            return false;
        link = "[mail ";
        link.Append(address);
        link.Append("]");
        return true;
    }
    bool IsNS3() override { return m_ns3; }
    bool IsInternetExplorer() override { return m_msie; }
    bool PutRawLineBreak() override
    {
        // Marks the break visibly, so a test can tell a raw break from a line feed in the page
        // text.
        if (m_rawLineBreaks)
            m_output.Write("[LF]", 4);
        return m_rawLineBreaks;
    }

    void SetParameter(const char* name, const char* text)
    {
        HProperty* parameter = m_parameters.Add(name);
        parameter->GetValue().Parse(text, static_cast<int>(std::strlen(text)));
    }
    const HValue* Parameter(const char* name)
    {
        HProperty* parameter = m_parameters.Find(name);
        // Unlike GetProperty, a missing name gives a null pointer here, so a test can tell an
        // absent parameter from an empty one.
        return parameter ? &parameter->GetValue() : nullptr;
    }
    // What write sends to the page output.
    std::string Written(const std::function<void()>& write)
    {
        // Drops earlier output so that the result holds just what this call wrote.
        m_output.m_text.clear();
        write();
        return m_output.m_text;
    }
    // Parses and runs a page; the page output.
    std::string Run(const std::string& page)
    {
        // The request is not ended here, unlike in Request, so a test can still look at the script
        // after the run; the destructor ends it.
        m_output.m_text.clear();
        GetScript().Load(page.data(), page.size());
        GetScript().Output();
        return m_output.m_text;
    }

    // One request for a named page as the shell runs it: from its compiled
    // file when current, else parsed; then the compiled files are written
    // and the request ends. The page output.
    std::string Request(const char* name, bool* fromCache = nullptr)
    {
        m_output.m_text.clear();
        HScript& script = GetScript();
        // The compiled file is tried first, and the source is loaded only when that fails. If
        // neither loads, no page is run.
        bool compiled = script.LoadCompiledPage(name);
        if (compiled)
            script.OutputCompiled();
        else if (script.LoadPage(name))
            script.Output();
        if (fromCache)
            *fromCache = compiled;
        // Has to come before EndRequest, while the request that used the page is still open.
        script.CompilePending(name);
        script.EndRequest();
        return m_output.m_text;
    }

    HProperties m_parameters;
    FakeObject m_system;
    HTemplateFolder m_loader;
    CollectingOutput m_output;
    HDate m_today;
    bool m_holidayColouring = true;
    bool m_defaultHeader = false;
    bool m_rawLineBreaks = false;
    // GetProgramNames passes no count, so the null pointer at the end is what stops a reader; a
    // further name needs a larger array.
    const char* m_programNames[5] = {"qv.exe", "qv.cgi", "db.exe", "db.cgi", nullptr};
    bool m_mailInUse = false;
    bool m_ns3 = false;
    bool m_msie = false;
    int m_errorLine = -1;
};

// Argument values and a method call with them, for the script object tests.
inline HValue TextArg(const std::string& text)
{
    HValue value;
    // Passes the size along, so a text with zero bytes inside arrives whole.
    return value.SetString(text.data(), static_cast<int>(text.size()));
}

inline HValue IntArg(int32_t number)
{
    HValue value;
    return value.SetInt(number);
}

inline const HValue* CallMethod(HObject& object, const char* method, const std::vector<HValue>& arguments)
{
    // args is gone when this returns, so the method's result must not point into it. FakeObject
    // returns a member of its own, which is good until its next call.
    HArgs args;
    for (const HValue& value : arguments)
        args.Add(value);
    return object.Call(method, args);
}
