// The child waits until the test process sleeps, runs the action and leaves
// with _exit, so that no destructor of the test process (scratch folders)
// runs twice.
#include "LaterInChild.h"

#include <sys/wait.h>
#include <unistd.h>

#include "ProcessState.h"

LaterInChild::LaterInChild(const std::function<bool()>& action)
{
    const pid_t parent = getpid();
    m_child = fork();
    if (m_child == 0)
        _exit(WaitUntilSleeping(parent) && action() ? 0 : 1);
}

LaterInChild::~LaterInChild()
{
    Succeeded();
}

bool LaterInChild::Succeeded()
{
    if (!m_waited && m_child > 0)
        m_waited = waitpid(m_child, &m_status, 0) == m_child;
    return m_waited && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
}
