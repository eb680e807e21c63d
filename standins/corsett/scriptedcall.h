// Start and end of an exported call: a scripted result answers it at once, otherwise the engine
// lock is held for the body; either way the call and its result are recorded.
#pragma once

#define SCRIPTED(name, args)                                       \
    Engine &e = Engine::instance();                                \
    const QStringList callArgs = args;                             \
    {                                                              \
        int scripted = 0;                                          \
        if (e.takeScripted(name, &scripted))                       \
            return e.record(name, callArgs, scripted);             \
    }                                                              \
    QMutexLocker lock(&e.mutex)

#define DONE(name, result) return e.record(name, callArgs, (result))
