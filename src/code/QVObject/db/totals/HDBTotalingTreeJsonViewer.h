// The JSON document from which the graph pages draw a finished totaling
// tree under a graph's settings: a table layout for "table" and "pivot"
// graphs, a chart layout (one record per leaf) for the others. The document
// is built with picojson and written by its serializer, so every text is a
// JSON string (quotes, backslashes, control characters and "/" escaped, so
// that "</script>" cannot end a script element the document stands in) and
// malformed UTF-8 of a stored value is repaired first.
#pragma once

#include <cstdint>
#include <string>

#include "objects/model/HObject.h"

class HDBGraph;
class HDBTotalingTree;

// What a stored graph's page passes on as URL parameters.
struct HDBTotalingJsonView {
    std::string vid;
    std::string sid;
    bool reverse = false;
    std::string ssid;
    std::string qid;
    std::string text;  // form-encoded as the page got it
};

class HDBTotalingTreeJsonViewer : public HObject {
public:
    // {"result": ..., "success": true}; view is null for the graph being
    // edited. HServerException 501 for an item field that does not exist.
    static std::string MakeJson(uint32_t did, HDBGraph& graph, HDBTotalingTree& tree,
                                const HDBTotalingJsonView* view);

    void* GetInterface(int kind) override;
    // "View"(did, graph id, tree, vid, sid, reverse, ssid, qid, text) writes
    // the document of a stored graph to the page output and answers null;
    // HServerException 101 without a tree, 501 without the graph.
    // "Preview"(did, tree) writes that of the user's graph being edited.
    const HValue* Call(const char* method, HArgs& args) override;
};

// A group value as the graph shows it: a Boolean by the field's name and
// whether it is checked (0 and empty are unchecked), numbers with the
// field's decimals, commas and unit, dates in the date format text (else
// the field's view format); emptyMark writes "(値なし)" for an empty value.
std::string FormatGroupValue(HObject* inner, const HValue& value, const HValue& groupFID, const char* dateFormat,
                             bool emptyMark);
