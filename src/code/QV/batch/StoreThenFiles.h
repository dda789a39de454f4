// The order in which a job ends a store's changes and their files.
#pragma once

class HDatabase;
class HServerFileActions;

// Commits a store and closes it, which is what ends its transaction in a
// job, and only then runs the file actions queued with its changes; when
// either fails the actions are dropped. A run cut short in between leaves
// every entry the store still lists with its file.
bool CommitStoreThenRunFileActions(HDatabase* store, HServerFileActions& actions);
