#pragma once
#include "alarmoutputs.h"

// An alarm sound player that plays nothing.
class SilentSounds : public AlarmSoundPlayer
{
public:
    void play(const QString &) override {}
};
