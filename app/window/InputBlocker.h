// InputBlocker: keeps the user's input away from the application while a long
// command runs on the user-interface thread, yet lets the windows repaint.
// While it exists, mouse, keyboard, wheel, touch, drag-and-drop and context
// menu events are swallowed; processPending() delivers everything else (paint
// and expose events, timers, and the window system's close requests, which
// the windows answer themselves: the main window stops the command and
// closes once it has stopped).
// It also notes the Escape key's presses and releases seen since it was made,
// for platforms that cannot tell the key's state directly.
#pragma once

#include <QObject>

class InputBlocker : public QObject
{
    Q_OBJECT

  public:
    // Input already queued when the blocker is made is swallowed unseen, so an
    // Escape pressed before the command does not count.
    InputBlocker();
    ~InputBlocker() override;

    // Delivers the pending events that are not user input.
    void processPending();

    // Whether the last Escape key event seen was a press.
    bool escapeDown() const { return escapeDown_; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    bool tracking = false;
    bool escapeDown_ = false;
};
