// The run timer. It is Enabled with an Interval in
// milliseconds and raises Timer every Interval while both hold; with the Interval 0 it never fires
// but still counts as enabled. Setting the Interval or enabling it again starts the period anew.
//
// A tick never re-enters itself: while a Timer handler runs (for example behind a modal message
// box), ticks that fall due are skipped.
#pragma once
#include <QObject>
#include <QTimer>

class RunTimer : public QObject
{
    Q_OBJECT
public:
    // Created enabled with the interval 0.
    explicit RunTimer(QObject* parent = nullptr);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    // A negative interval counts as 0.
    void SetInterval(int milliseconds);

signals:
    void Timer();

private:
    void Restart();
    void Tick();

    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 0;
    bool inTick_ = false;
};
