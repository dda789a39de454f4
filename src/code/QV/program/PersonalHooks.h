// The personal settings' bindings: thumbnails, stored-file read rules and
// custom databases, as the system object knows them.
#pragma once

void InstallPersonalHooks();
