#pragma once

#include <QObject>

class QTimer;
class Tdm;

// Watches the user's input for the data module's idle disconnection: every key press or mouse
// move anywhere in the program resets the count, and a timer ticks it once a second.
class IdleTracker : public QObject
{
    Q_OBJECT

public:
    // Installs itself on the application and starts ticking; a child of the data module.
    explicit IdleTracker(Tdm &dm);
    ~IdleTracker() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Tdm &m_dm;
    QTimer *m_timer;
};
