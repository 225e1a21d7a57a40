/*
 * Gives a copied Call a state of its own; assignment makes the new one before destroying the old.
 */
#include <velt/Call.h>

Call::Call(const Call& other) : CallBase(other), m_state(velt::CopyCallState(other.m_state)) {}

Call& Call::operator=(const Call& other) {
    if (this != &other) {
        velt::CallState* fresh = velt::CopyCallState(other.m_state);
        velt::DestroyCallState(m_state);
        m_state = fresh;
    }
    return *this;
}
