/*
 * Wraps a QTimer: SetEnabled and SetInterval store their value and then Restart, which starts the
 * period anew or stops the timer; Tick guards re-entry.
 */
#include "RunTimer.h"

#include <algorithm>

RunTimer::RunTimer(QObject* parent) : QObject(parent)
{
    // PreciseTimer keeps the period to the millisecond rather than a coarse approximation.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &RunTimer::Tick);
}

void RunTimer::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    Restart();
}

void RunTimer::SetInterval(int milliseconds)
{
    interval_ = std::max(0, milliseconds);
    Restart();
}

void RunTimer::Restart()
{
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}

void RunTimer::Tick()
{
    if (inTick_)
        return;
    inTick_ = true;
    // Clear resets inTick_ however Timer's handlers leave, so ticks resume afterwards.
    struct Clear
    {
        bool& flag;
        ~Clear() { flag = false; }
    } clear {inTick_};
    emit Timer();
}
