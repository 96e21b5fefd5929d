#pragma once
// The frame trace of the desktop program's reads ("Журнал обмена" of the
// hidden options): with the TraceExchange setting on, a session's link writes
// its frames to ProgramTracePath(). A trace that cannot be written is one
// line in the message log; the read goes on without it.
namespace kelvo {
class TReadThread;
}

namespace kelvo::ui {

class TLogChildForm;

// Call in the GUI thread before the session starts; the trace lives as long
// as the session object.
void attachProgramTrace(kelvo::TReadThread &session, TLogChildForm *log);

} // namespace kelvo::ui
