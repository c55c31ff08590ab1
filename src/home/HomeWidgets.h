#pragma once
// Small widgets the home panel is built from: a page that paints a stretched
// background picture, a still picture, and a link-style text.  UI thread only.
#include <QImage>
#include <QLabel>
#include <QWidget>

#include "controls/CBitmapEx.h"

class CImagePage : public QWidget {
  Q_OBJECT
 public:
  CImagePage(QWidget* parent, int id, const QString& backgroundPath);
  int Id() const { return id_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int id_;
  CBitmapEx background_;
};

class CImageStill : public QWidget {
  Q_OBJECT
 public:
  CImageStill(QWidget* parent, int id, const QString& path);
  int Id() const { return id_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int id_;
  QImage image_;
};

class CLinkText : public QLabel {
  Q_OBJECT
 public:
  CLinkText(QWidget* parent, int id, const QString& text);
  int Id() const { return id_; }

 signals:
  void clicked(int id);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int id_;
};
