// Thumbnail: one image in the thumbnail column, a picture inside a frame panel.
// The picture owns the full-size bitmap and draws it scaled to fit, keeping its
// proportions, centred. The frame has lowered inner and outer bevels; when
// highlighted the space between them is 2 pixels wide and sky blue.
#pragma once

#include "filters/Bitmap.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <memory>

class ThumbnailPicture : public QWidget
{
    Q_OBJECT

  public:
    ThumbnailPicture(std::unique_ptr<Bitmap> bitmap, QWidget *parent = nullptr);
    ~ThumbnailPicture() override;

    // The full-size bitmap, or null.
    const Bitmap *bitmap() const { return image.get(); }

  Q_SIGNALS:
    void pressed();
    void released();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

  private:
    std::unique_ptr<Bitmap> image;
    QImage preview; // the bitmap reduced to the frame's size, made on first paint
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
