/*
 * Stops user input for the whole application while an object of this class lives. The constructor
 * puts it on the application object as an event filter, so eventFilter() sees events before their
 * receivers do; the destructor takes it off again.
 */
#include "app/window/InputBlocker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace
{

// An input type missing from this list passes the filter and reaches the windows.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

InputBlocker::InputBlocker()
{
    QCoreApplication::instance()->installEventFilter(this);
    // Runs with the filter on but tracking still false, so this flush cannot set escapeDown_.
    QCoreApplication::processEvents();
    tracking = true;
}

InputBlocker::~InputBlocker()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void InputBlocker::processPending()
{
    QCoreApplication::processEvents();
}

bool InputBlocker::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!isUserInput(type))
        return false;
    if (tracking && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeat events are left out, so a held key counts as one press until its real
        // release.
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
            escapeDown_ = type == QEvent::KeyPress;
    }
    return true;
}
