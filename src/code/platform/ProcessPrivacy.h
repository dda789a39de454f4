// What the process keeps from other local accounts: the files it makes are
// its owner's only, and a crash leaves no core file with the request's
// secrets (passwords, session keys, mail) in it.
#pragma once

// Sets the file mode mask to 077 and the core file size limit to 0.
void KeepProcessPrivate();
