/*
 * Draws one thumbnail as two nested widgets: a picture that paints a reduced copy of an image, and
 * around it a frame that paints the bevels. The frame's highlight state sets the picture's inset,
 * so highlighting resizes the picture, which then refits its pixmap at the next paint. The picture
 * reports presses through its pressed and released signals and leaves the frame's highlight alone.
 */
#include "app/window/Thumbnail.h"

#include "app/window/BitmapImage.h"
#include "app/window/Checkerboard.h"
#include "app/window/ThumbnailLayout.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

ThumbnailPicture::ThumbnailPicture(QImage preview, QSize imageSize, QWidget *parent)
    : QWidget(parent), preview_(std::move(preview)), imageSize_(imageSize)
{
}

ThumbnailPicture::~ThumbnailPicture() = default;

QImage ThumbnailPicture::previewOf(const Bitmap &bitmap)
{
    const QImage full = bitmapToImage(bitmap);
    if (full.isNull())
        return full;
    const int side = ThumbnailLayout::frameSize;
    QImage reduced = full;
    // Both steps keep the proportions: 3000 x 2250 is sampled to 400 x 300, then smoothed to 100 x
    // 75. Images within 100 x 100 skip both.
    if (full.width() > side || full.height() > side) {
        // Smoothing a large image is slow: it is first cut down by sampling
        // to four times the frame, which the smoothing then hides.
        if (full.width() > 4 * side || full.height() > 4 * side)
            reduced = full.scaled(4 * side, 4 * side, Qt::KeepAspectRatio, Qt::FastTransformation);
        reduced = reduced.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // A masked image is shown over a checkerboard, as the viewer shows it.
    return reduced.hasAlphaChannel() ? overCheckerboard(reduced) : reduced;
}

void ThumbnailPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!preview_.isNull()) {
        // The fitted pixmap is kept between paints and rebuilt only after a size change, such as
        // the one from 96 to 92 pixels when the frame becomes highlighted.
        if (scaled.isNull() || scaledFor != size()) {
            // Small pictures are enlarged pixel by pixel, large ones smoothed.
            const bool enlarging = preview_.width() < width() && preview_.height() < height();
            const QImage fitted = preview_.scaled(
                size(), Qt::KeepAspectRatio, enlarging ? Qt::FastTransformation : Qt::SmoothTransformation);
            scaled = QPixmap::fromImage(fitted, Qt::DiffuseDither);
            scaledFor = size();
        }
        const QPoint corner((width() - scaled.width()) / 2, (height() - scaled.height()) / 2);
        painter.drawPixmap(corner, scaled);
    }
    if (focusShown) {
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        // drawRect with a 1-pixel pen reaches one pixel past the rectangle's width and height, so
        // the rectangle is shrunk to stay inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ThumbnailPicture::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        event->ignore();
        return;
    }
    focusShown = true;
    update();
    Q_EMIT pressed();
    if (event->button() == Qt::RightButton) {
        // The pop-up menu that follows takes the release: select now.
        focusShown = false;
        update();
        Q_EMIT released();
        event->ignore();
    }
}

void ThumbnailPicture::mouseReleaseEvent(QMouseEvent *event)
{
    // A right press has already emitted released, so its release must not emit it again.
    if (event->button() != Qt::LeftButton)
        return;
    focusShown = false;
    update();
    Q_EMIT released();
}

ThumbnailFrame::ThumbnailFrame(QWidget *parent) : QWidget(parent)
{
    setFixedSize(ThumbnailLayout::frameSize, ThumbnailLayout::frameSize);
}

void ThumbnailFrame::setPicture(ThumbnailPicture *picture)
{
    // picture must not be null. setParent hides the widget, hence the show() at the end.
    picture_ = picture;
    picture_->setParent(this);
    placePicture();
    picture_->show();
}

void ThumbnailFrame::setHighlighted(bool highlighted)
{
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    placePicture();
    update();
}

void ThumbnailFrame::placePicture()
{
    // A resize can arrive before setPicture has been called.
    if (picture_ == nullptr)
        return;
    const int inset = 2 + borderWidth();
    picture_->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
}

void ThumbnailFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor fill = highlighted_ ? QColor::fromRgb(skyBlue) : palette().color(QPalette::Button);
    painter.fillRect(rect(), fill);
    qDrawShadePanel(&painter, rect(), palette(), true, 1);
    // Normally the inner bevel lies at offset 1 and the picture starts at 2; highlighted, they
    // move to 3 and 4, which leaves offsets 1 and 2 as the blue band.
    const int border = 1 + borderWidth();
    qDrawShadePanel(&painter, rect().adjusted(border, border, -border, -border), palette(), true, 1);
}

void ThumbnailFrame::resizeEvent(QResizeEvent *)
{
    placePicture();
}

void ThumbnailFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setHighlighted(true);
}

void ThumbnailFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setHighlighted(false);
}
