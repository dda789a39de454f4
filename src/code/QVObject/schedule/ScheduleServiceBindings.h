// Binds the schedule's own late-bound hooks to the schedule code that
// answers them: event read times, schedule mail, event comment threads and
// the answer right of event questionnaires. The program calls this at start,
// and tests that want the real services call the same binder.
#pragma once

// The creation, change and reaction hooks of events. Keeps the hooks the
// caller has bound already, so it runs after the program's own schedule
// hooks.
void BindScheduleServices();
