#include "IdleTracker.h"

#include "Tdm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

IdleTracker::IdleTracker(Tdm &dm) : QObject(&dm), m_dm(dm), m_timer(new QTimer(this))
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { m_dm.conOfflineTimerTimer(); });
    m_timer->start();
}

IdleTracker::~IdleTracker()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool IdleTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseMove)
        m_dm.noteUserInput();
    return QObject::eventFilter(watched, event);
}
