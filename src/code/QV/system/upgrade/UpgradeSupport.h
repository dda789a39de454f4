// What every upgrade routine needs: the stored "Config" it counts in, the
// product's root object whose stores it opens, and a step that may be
// unbound.
#pragma once

class HObject;
class HQVSystem;

// "Config"; HServerException 501 without it.
HObject* RequireConfig();
// The root object as the product's; HServerException 101 otherwise.
HQVSystem& RequireQVSystem();
// Runs the step when it is bound.
void RunStep(void (*step)());
