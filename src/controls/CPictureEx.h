#pragma once
// A picture control that plays a GIF animation on its own timer (frame
// timing and disposal as the GIF file gives them) and shows any other
// picture still.  Unlike the picture it replaces it needs no playing thread:
// QMovie advances on the UI thread's timers, so Stop never waits.
// UI thread only.
#include <QImage>
#include <QMovie>
#include <QWidget>
#include <memory>

class CPictureEx : public QWidget {
  Q_OBJECT
 public:
  CPictureEx(QWidget* parent, int id, const QRect& rect);
  ~CPictureEx() override;

  // Whether the file could be used; the control takes the picture's size.
  // A file is an animation when its first three bytes are "GIF".
  bool Load(const QString& path);
  // Starts playing an animation (a still picture just shows).
  bool Draw();
  void Stop();
  void ShowPicture() { show(); }
  void HidePicture() { hide(); }

  bool IsAnimation() const { return movie_ != nullptr; }
  bool IsPlaying() const;
  int FrameCount() const;
  int CurrentFrame() const;
  // The picture shown now, for hosts that draw it over their own pixels.
  QImage CurrentImage() const;
  void PaintOnto(QPainter& painter, const QPoint& at) const;
  int Id() const { return id_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Unload();

  int id_;
  std::unique_ptr<QMovie> movie_;
  QImage still_;
};
