#pragma once
// Puts an environment variable back as it was (set to its old value, or unset) when the scope
// ends, also when a check fails or skips on the way.
#include <QByteArray>

namespace clienttest {
class KeepEnv
{
public:
    explicit KeepEnv(const char *name)
        : m_name(name), m_value(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
    }
    ~KeepEnv()
    {
        if (m_wasSet)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }
    KeepEnv(const KeepEnv &) = delete;
    KeepEnv &operator=(const KeepEnv &) = delete;

private:
    const char *m_name;
    QByteArray m_value;
    bool m_wasSet;
};
} // namespace clienttest
