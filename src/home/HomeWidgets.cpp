/*
 * Builds three home-panel widgets: a page that paints a stretched background over its whole area,
 * a still picture sized to its image, and an underlined label that emits its id when clicked.
 */
#include "home/HomeWidgets.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/UiMetrics.h"

CImagePage::CImagePage(QWidget* parent, int id, const QString& backgroundPath) : QWidget(parent), id_(id) {
  // The paint event fills the whole rectangle with either the picture or the title-bar colour, so
  // Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  background_.LoadFromFile(backgroundPath);
}

void CImagePage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!background_.IsLoaded() || !background_.DrawStretched(painter, 0, 0, false, rect()))
    painter.fillRect(rect(), TitleBarColor());
}

CImageStill::CImageStill(QWidget* parent, int id, const QString& path) : QWidget(parent), id_(id) {
  image_.load(path);
  if (!image_.isNull()) resize(image_.size());
}

void CImageStill::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(rect(), image_);
}

CLinkText::CLinkText(QWidget* parent, int id, const QString& text) : QLabel(parent), id_(id) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  QFont font = MakeUiFont(14);
  font.setUnderline(true);
  setFont(font);
  setStyleSheet(QStringLiteral("color: rgb(120, 200, 255);"));
}

void CLinkText::mouseReleaseEvent(QMouseEvent* event) {
  // Fires only for a left-button release inside the label, so a press dragged off the text does
  // nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked(id_);
}
