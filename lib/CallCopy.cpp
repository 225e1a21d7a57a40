// Call's copy constructor and assignment. Linked into the runtime library and into the
// programs that export them (echocore, echonest), whose definitions then take precedence
// for every caller; both reach Call's state only through the library's CopyState and
// DropState, so that a program's copy and the library's are the same code.
#include <velt/Call.h>

Call::Call(const Call& other) : CallBase(other), m_state(CopyState(other)) {}

Call& Call::operator=(const Call& other) {
    if (this != &other) {
        velt::CallState* fresh = CopyState(other);
        DropState(m_state);
        m_state = fresh;
    }
    return *this;
}
