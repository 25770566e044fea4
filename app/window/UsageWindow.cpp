/*
 * Shows the usage lines in a frameless dialog that closes at a mouse press on its text. The
 * constructor fills the text widget, picks a font small enough for the fixed window and centres
 * the window on the primary screen. The click and change handlers both end in accept(), so a modal
 * run returns Accepted.
 */
#include "app/window/UsageWindow.h"

#include "app/UsageText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// An 8-point font, made smaller where the lines would not fit the window
// otherwise (the desktop's fonts may be wider than the text was laid out for).
QFont fittingFont(QFont font, const QStringList &lines, QSize area)
{
    constexpr int margin = 12; // the text's own margins and the cursor
    // Tries 8, 7.5 and so on down to 5 points and stops at the first size whose widest line and
    // total height fit. If none fits, the 5-point font is returned.
    for (qreal size = 8.0; size >= 5.0; size -= 0.5) {
        font.setPointSizeF(size);
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        if (widest + margin <= area.width() && lines.size() * metrics.lineSpacing() + margin <= area.height())
            break;
    }
    return font;
}

} // namespace

UsageWindow::UsageWindow(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form2"));
    setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, palette().color(QPalette::Button));
    Memo1->setPalette(memoPalette);
    QStringList lines;
    // The length is passed along because a string_view need not end in a null character.
    for (std::string_view line : usageLines)
        lines << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFont(fittingFont(font(), lines, QSize(CLIENT_WIDTH, CLIENT_HEIGHT)));
    Memo1->setReadOnly(true);
    Memo1->viewport()->setCursor(Qt::ArrowCursor);
    // Mouse events of a scroll area go to its viewport, so the filter watches that widget rather
    // than Memo1.
    Memo1->viewport()->installEventFilter(this);
    // Connected after the text is set: filling it emits textChanged, which would call accept()
    // from the constructor.
    connect(Memo1, &QPlainTextEdit::textChanged, this, &UsageWindow::Memo1Change);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect area = geometry();
        area.moveCenter(screen->geometry().center());
        move(area.topLeft());
    }
}

void UsageWindow::Memo1Click()
{
    accept();
}

void UsageWindow::Memo1Change()
{
    accept();
}

bool UsageWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonPress) {
        Memo1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
