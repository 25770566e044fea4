// Thumbnail: one image in the thumbnail column, a picture inside a frame panel.
// The picture keeps a copy of the image reduced to the frame's size (the
// window keeps no full-size image per thumbnail) and draws it scaled to fit,
// keeping its proportions, centred. The frame has lowered inner and outer bevels; when
// highlighted the space between them is 2 pixels wide and sky blue.
#pragma once

#include "filters/Bitmap.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class ThumbnailPicture : public QWidget
{
    Q_OBJECT

  public:
    // preview: the image reduced (see previewOf), null for an entry without
    // image; imageSize: the size of the image it stands for.
    ThumbnailPicture(QImage preview, QSize imageSize, QWidget *parent = nullptr);
    ~ThumbnailPicture() override;

    // bitmap reduced to fit the frame (small ones as they are); null when it
    // cannot be drawn.
    static QImage previewOf(const Bitmap &bitmap);

    const QImage &preview() const { return preview_; }
    QSize imageSize() const { return imageSize_; }

  Q_SIGNALS:
    void pressed();
    void released();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

  private:
    QImage preview_;
    QSize imageSize_;
    QPixmap scaled; // preview fitted to the current size
    QSize scaledFor;
    bool focusShown = false; // the dotted rectangle of a pressed picture
};

class ThumbnailFrame : public QWidget
{
    Q_OBJECT

  public:
    static constexpr QRgb skyBlue = 0xFFA6CAF0;

    explicit ThumbnailFrame(QWidget *parent = nullptr);

    // Takes the picture as the frame's only child, filling it inside the bevels.
    void setPicture(ThumbnailPicture *picture);
    ThumbnailPicture *picture() const { return picture_; }

    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    int borderWidth() const { return highlighted_ ? 2 : 0; }

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

  private:
    void placePicture();

    ThumbnailPicture *picture_ = nullptr;
    bool highlighted_ = false;
};
