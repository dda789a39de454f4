// The operations behind the graph commands: adding, changing, copying and
// deleting a database's stored graphs (HDBTotalings.h), whether a graph's
// fields are still usable and readable, and the graph being edited. Every
// change needs the database's design right and touches the inner object's
// "MTime".
#pragma once

#include <cstdint>

class HDBGraph;
struct HDBGraphParameters;

// The new graph's id; HQVException 13840 when another graph has the name.
// A refused setting leaves no new graph behind.
uint32_t AddGraph(uint32_t did, const HDBGraphParameters& parameters);
// HServerException 501 for no list or no such graph; 13840 as above.
uint32_t ModifyGraph(uint32_t did, uint32_t graphID, const HDBGraphParameters& parameters);
// A copy named as the old one made unique; 501 as above.
uint32_t CopyGraph(uint32_t did, uint32_t graphID);
// 501 when the database has no graph list; an unknown id changes nothing.
void DeleteGraph(uint32_t did, uint32_t graphID);
// The graph exists, every group field and the cross field (unless a record
// property) exists and may group, and every item but a count totals a
// field that exists and may be totaled; any refusal answers false.
bool CheckGraphAlive(uint32_t did, uint32_t graphID);
// CheckGraphAlive, and the logged-in user may read every field the graph
// uses; 501 for no list or no such graph.
bool EnableGraphAccess(uint32_t did, uint32_t graphID);
// The logged-in user's graph being edited ("Draft"/"DB"/"DBGraph" of his
// personal object, made when missing); 501 without a personal object.
HDBGraph* GetGraphDraft();
