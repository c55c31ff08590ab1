/*
 * Implements a widget that lets mouse events through and shows either a QMovie for a GIF file or a
 * still QImage, never both. Load clears the previous picture first. Draw starts the movie, whose
 * frameChanged signal schedules each repaint. paintEvent and PaintOnto both draw CurrentImage, so
 * an owner can paint the same frame onto its own surface.
 */
#include "controls/CPictureEx.h"

#include <QFile>
#include <QPainter>

#include "controls/Mirroring.h"

CPictureEx::CPictureEx(QWidget* parent, int id, const QRect& rect) : QWidget(parent), id_(id) {
  PlaceWidget(this, rect);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

CPictureEx::~CPictureEx() { Unload(); }

void CPictureEx::Unload() {
  // The movie is stopped before it is destroyed.
  if (movie_) movie_->stop();
  movie_.reset();
  still_ = QImage();
}

bool CPictureEx::Load(const QString& path) {
  Unload();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // peek reads the header without consuming it; the file is closed again because QMovie and QImage
  // open the path themselves.
  const bool gif = file.peek(3) == "GIF";
  file.close();
  if (gif) {
    auto movie = std::make_unique<QMovie>(path);
    if (!movie->isValid()) return false;
    // CacheAll keeps decoded frames, so a looping animation is not decoded again on each pass.
    movie->setCacheMode(QMovie::CacheAll);
    // Decoding the first frame now gives currentImage a size for the resize below.
    movie->jumpToFrame(0);
    connect(movie.get(), &QMovie::frameChanged, this, [this] { update(); });
    resize(movie->currentImage().size());
    movie_ = std::move(movie);
  } else {
    if (!still_.load(path)) return false;
    resize(still_.size());
  }
  update();
  return true;
}

bool CPictureEx::Draw() {
  if (movie_) {
    // A running movie is left alone, so repeated Draw calls do not restart it.
    if (movie_->state() != QMovie::Running) movie_->start();
    return true;
  }
  update();
  return !still_.isNull();
}

void CPictureEx::Stop() {
  if (movie_) movie_->stop();
}

bool CPictureEx::IsPlaying() const { return movie_ && movie_->state() == QMovie::Running; }

// 0 with no picture, 1 for a still, otherwise the movie's own count.
int CPictureEx::FrameCount() const { return movie_ ? movie_->frameCount() : (still_.isNull() ? 0 : 1); }

int CPictureEx::CurrentFrame() const { return movie_ ? movie_->currentFrameNumber() : 0; }

QImage CPictureEx::CurrentImage() const { return movie_ ? movie_->currentImage() : still_; }

void CPictureEx::PaintOnto(QPainter& painter, const QPoint& at) const {
  const QImage image = CurrentImage();
  if (!image.isNull()) painter.drawImage(at, image);
}

void CPictureEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintOnto(painter, QPoint(0, 0));
}
