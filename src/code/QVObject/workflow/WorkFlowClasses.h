// The stored classes of the workflow, registered by their class names so
// that a store re-creates its requests and the request set.
#pragma once

// Registers every workflow class; calling it again changes nothing.
void RegisterWorkFlowClasses();
