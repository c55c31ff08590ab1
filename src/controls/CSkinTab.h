#pragma once
// A strip of equally wide tabs, each with a normal, hover and selected
// picture and a page widget; clicking a tab shows its page and hides the
// others.  Pictures are drawn over what the parent paints beneath the strip.
// A tab shows only a picture, so its name is its tool tip and what a screen
// reader reads (ControlAccessible.h gives the strip its tab children).
// UI thread only.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "controls/CBitmapEx.h"

class CSkinTab : public QWidget {
  Q_OBJECT
 public:
  explicit CSkinTab(QWidget* parent = nullptr, int id = 0);

  // Appends a tab; pictures that cannot be read stay empty.
  void AddItem(const QString& normalPath, const QString& hoverPath, const QString& selectedPath,
               QWidget* page);
  CBitmapEx& BackgroundBitmap() { return background_; }

  int Count() const { return static_cast<int>(items_.size()); }
  int SelectedIndex() const { return selectedIndex_; }
  // Selects without a click: shows that page, hides the others.
  void SetSelectedIndex(int index);
  // What a click on tab `index` does (also a screen reader's press).
  void ClickTab(int index);
  void SetItemName(int index, const QString& name);
  QString ItemName(int index) const;
  int HoverIndex() const { return hoverIndex_; }
  int IconSize() const { return iconSize_; }
  void SetIconSize(int size) { iconSize_ = size; update(); }
  // (W ÷ n) × H: the size one tab needs.
  QSize HeaderSize() const;
  QRect TabRect(int index) const;
  QRect PictureRect(int index) const;
  int TabAt(const QPoint& point) const;
  int Id() const { return id_; }

 signals:
  void tabSelected(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Item {
    QPointer<QWidget> page;
    QImage normal, hover, selected;
    QString name;
  };
  void SetHover(int index);
  void ShowPages();

  int id_;
  std::vector<Item> items_;
  int selectedIndex_ = 1;  // a new strip shows its second tab selected
  int hoverIndex_ = -1;
  int iconSize_ = 35;
  CBitmapEx background_;
};
