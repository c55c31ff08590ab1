#pragma once
// The Network page's list of the Wi-Fi networks a camera sees, drawn by
// itself: one 24 px row per network with its signal icon and label, the
// selected row in the skin colour and the row under the mouse in a lighter
// blue.  Each item keeps the network's own SSID next to its label, so that
// joining never has to take the SSID back out of the label text.
//
// Threads: user-interface thread only.
#include <QImage>
#include <QTreeWidget>
#include <array>
#include <string>

#include "camera/IoCtrlAnswers.h"

class CTreeCtrlNetwork : public QTreeWidget {
  Q_OBJECT
 public:
  static constexpr int kId = 1064;
  static constexpr int kRowHeight = 24;
  static constexpr int kIconSize = 20;

  explicit CTreeCtrlNetwork(QWidget* parent = nullptr);

  // Appends a top-level item (or puts it first) for this network.
  // Empties the list.
  void Reset();
  QTreeWidgetItem* Add(const QString& label, const WifiApEntry& entry, bool first = false);
  static QString LabelOf(const QTreeWidgetItem* item);
  static std::string SsidOf(const QTreeWidgetItem* item);
  static int StatusOf(const QTreeWidgetItem* item);
  static int SignalOf(const QTreeWidgetItem* item);
  // Which of the five icons a signal byte shows (the byte is signed: a
  // negative value shows the full icon).
  static int SignalIconIndex(uint8_t signal);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::array<QImage, 5> icons_;
  QTreeWidgetItem* hovered_ = nullptr;
};
