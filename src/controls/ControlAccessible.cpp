/*
 * Connects windowless controls and skinned tab strips to Qt's accessibility through a factory that
 * is installed once. For a widget that implements IControlHost and has a control list,
 * HostAccessible reports the widget's child widgets first and then the visible interactive
 * controls. Each control is wrapped in a ControlAccessible that is created on first request,
 * registered in Qt's interface cache and remembered by control id. For a CSkinTab,
 * TabStripAccessible does the same with one TabAccessible per tab index. The child interfaces look
 * up their control or tab again on every call, so they turn invalid rather than dangling, and the
 * parent's destroyed handler removes them from the cache. NotifyAccessibleFocus reuses the same
 * cached interface to raise a focus event.
 */
#include "controls/ControlAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "controls/CEditEx.h"
#include "controls/CSkinTab.h"
#include "controls/ControlButtons.h"
#include "controls/ControlHost.h"

namespace {

// The host's controls a screen reader sees, in painting order.
std::vector<CControlBase*> ExposedControls(IControlHost& host) {
  std::vector<CControlBase*> shown;
  // A host whose list is null yields an empty vector, so its interface reports only its child
  // widgets.
  if (CControlList* list = host.HostedControls()) {
    for (const auto& control : list->Controls())
      if (control->IsVisible() && control->IsInteractive()) shown.push_back(control.get());
  }
  return shown;
}

// One windowless control, found again by id on every question so that a
// control removed meanwhile simply stops being valid.
class ControlAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  ControlAccessible(QWidget* widget, IControlHost& host, int id) : widget_(widget), host_(host), id_(id) {}

  int Id() const { return id_; }
  // Valid only while the host widget lives and its list still holds an interactive control with
  // this id; once that stops, every query below returns empty values.
  bool isValid() const override { return Control() != nullptr; }
  // A windowless control has no QObject of its own, so the interface is reachable only through its
  // parent and its cache id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return widget_ ? widget_->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(widget_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text t) const override {
    const CControlBase* control = Control();
    if (!control) return QString();
    // Description gives the tool tip, so a control can have both a name and a longer hint.
    if (t == QAccessible::Name) return control->AccessibleName();
    if (t == QAccessible::Description) return control->ToolTip();
    if (t == QAccessible::Value) {
      auto* edit = dynamic_cast<const CEditEx*>(control);
      // GetText is not const, hence the cast; a password-style edit falls through to an empty
      // value, so its typed text is never read out.
      if (edit && !edit->IsPasswordStyle()) return const_cast<CEditEx*>(edit)->GetText();
    }
    return QString();
  }

  QRect rect() const override {
    const CControlBase* control = Control();
    if (!control || !widget_) return QRect();
    const QRect bounds = control->GetBounds();
    // GetBounds is already mirrored for a right-to-left host and is in host client coordinates;
    // only the corner is mapped to the screen, and the size is kept.
    return QRect(widget_->mapToGlobal(bounds.topLeft()), bounds.size());
  }

  QAccessible::Role role() const override {
    const CControlBase* control = Control();
    // The first matching type wins. Any other control, image buttons included, reads as a push
    // button, and so does a removed control, because dynamic_cast of null gives null.
    if (dynamic_cast<const CEditEx*>(control)) return QAccessible::EditableText;
    if (dynamic_cast<const CCheckButton*>(control)) return QAccessible::CheckBox;
    return QAccessible::PushButton;
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    const CControlBase* control = Control();
    if (!control) {
      state.invalid = true;
      return state;
    }
    // Reported as hidden when either the control or the host widget is hidden.
    state.invisible = !control->IsVisible() || !widget_ || !widget_->isVisible();
    state.disabled = control->IsDisabled();
    state.focusable = !state.disabled;
    CControlList* list = host_.HostedControls();
    // Focused only when the list's focus is this id and the host widget itself holds Qt's focus;
    // when the focus sits in a child widget instead, hasFocus is false and so is this.
    state.focused = list && list->FocusId() == id_ && widget_ && widget_->hasFocus();
    if (auto* check = dynamic_cast<const CCheckButton*>(control)) {
      state.checkable = true;
      state.checked = check->IsTicked();
    }
    if (auto* edit = dynamic_cast<const CEditEx*>(control)) {
      state.editable = true;
      state.passwordEdit = edit->IsPasswordStyle();
    }
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override {
    // The action names follow role(): check boxes toggle, edits take focus, everything else is
    // pressed.
    if (role() == QAccessible::CheckBox) return {toggleAction()};
    if (role() == QAccessible::EditableText) return {setFocusAction()};
    return {pressAction()};
  }
  void doAction(const QString& name) override {
    // An unknown name does nothing. Every listed name takes the same path: the list's focus moves
    // here and the list then activates the focused control, as a key press would.
    if (!actionNames().contains(name)) return;
    if (CControlList* list = host_.HostedControls()) {
      list->SetFocus(id_);
      list->ActivateFocused();
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Looked up on each call rather than stored. A control that is not interactive counts as gone,
  // which matches ExposedControls, but a hidden one stays valid and only reports itself as
  // invisible.
  CControlBase* Control() const {
    if (!widget_) return nullptr;
    CControlList* list = host_.HostedControls();
    CControlBase* control = list ? list->Find(id_) : nullptr;
    return control && control->IsInteractive() ? control : nullptr;
  }

  QPointer<QWidget> widget_;
  IControlHost& host_;  // the widget itself; used only while widget_ lives
  int id_;
};

using ChildIds = std::map<int, QAccessible::Id>;  // control id -> Qt's cache id

// The host widget: its child widgets as usual, then its controls.  The
// controls' interfaces belong to Qt's cache and leave it with the widget.
class HostAccessible : public QAccessibleWidget {
 public:
  HostAccessible(QWidget* widget, IControlHost& host)
      : QAccessibleWidget(widget, qobject_cast<QDialog*>(widget) ? QAccessible::Dialog : QAccessible::Client),
        host_(host) {
    // Connected before the cache connects its own removal of this interface,
    // so the children go first and never from inside that removal.
    QObject::connect(widget, &QObject::destroyed, [children = children_] {
      // The lambda holds its own share of the id map, so the ids outlive this interface object;
      // each cached child is deleted by its cache id.
      for (const auto& [id, cacheId] : *children) QAccessible::deleteAccessibleInterface(cacheId);
    });
  }

  int childCount() const override {
    // Recomputed on every call, so indexes shift when a control is shown, hidden or removed.
    return QAccessibleWidget::childCount() + static_cast<int>(ExposedControls(host_).size());
  }

  QAccessibleInterface* child(int index) const override {
    const int widgets = QAccessibleWidget::childCount();
    // Indexes below the widget count, negative ones included, go to the base class.
    if (index < widgets) return QAccessibleWidget::child(index);
    const std::vector<CControlBase*> controls = ExposedControls(host_);
    // Example: with 2 child widgets and 3 exposed controls, index 4 is controls[2], and index 5
    // gives null.
    if (index - widgets >= static_cast<int>(controls.size())) return nullptr;
    return Interface(controls[index - widgets]->Id());
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    auto* control = dynamic_cast<const ControlAccessible*>(child);
    // Only control interfaces are searched here; anything else goes to the base class.
    if (!control) return QAccessibleWidget::indexOfChild(child);
    const std::vector<CControlBase*> controls = ExposedControls(host_);
    for (size_t i = 0; i < controls.size(); ++i)
      if (controls[i]->Id() == control->Id()) return QAccessibleWidget::childCount() + static_cast<int>(i);
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    // A child widget under the point wins over any control.
    if (QAccessibleInterface* found = QAccessibleWidget::childAt(x, y)) return found;
    // Control bounds are in host client coordinates, so the screen point is mapped back first.
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    const std::vector<CControlBase*> controls = ExposedControls(host_);
    // Walked from the end, because later controls are painted over earlier ones, so the topmost
    // control under the point answers.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
      if ((*it)->GetBounds().contains(local)) return Interface((*it)->Id());
    return nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    CControlList* list = host_.HostedControls();
    CControlBase* focused = list ? list->Find(list->FocusId()) : nullptr;
    // When the host lacks focus, or the focused control is hidden or passive, the base class
    // reports whichever child widget holds the focus.
    if (focused && widget()->hasFocus() && focused->IsVisible() && focused->IsInteractive())
      return Interface(focused->Id());
    return QAccessibleWidget::focusChild();
  }

  QAccessibleInterface* Interface(int id) const {
    // One interface per control id for the life of this host interface. A control that is removed
    // and later re-added under the same id gets the same interface back.
    auto found = children_->find(id);
    if (found != children_->end()) return QAccessible::accessibleInterface(found->second);
    // The map keeps the cache id, so later calls return this same object and a screen reader sees
    // a stable identity.
    auto* created = new ControlAccessible(widget(), host_, id);  // owned by Qt's cache
    (*children_)[id] = QAccessible::registerAccessibleInterface(created);
    return created;
  }

 private:
  IControlHost& host_;
  // Shared with the destroyed handler, which may run when this object no longer exists.
  std::shared_ptr<ChildIds> children_ = std::make_shared<ChildIds>();
};

// One tab of a CSkinTab strip, found again by index.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TabAccessible(CSkinTab* strip, int index) : strip_(strip), index_(index) {}
  // Valid while the strip lives and still has a tab at this index.
  bool isValid() const override { return strip_ && index_ < strip_->Count(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return strip_ ? strip_->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(strip_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}
  QString text(QAccessible::Text t) const override {
    // Name and Description both give the tab's name, because a tab shows only a picture.
    return isValid() && (t == QAccessible::Name || t == QAccessible::Description) ? strip_->ItemName(index_) : QString();
  }
  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect tab = strip_->TabRect(index_);
    // TabRect is in strip coordinates; only its corner is mapped to the screen.
    return QRect(strip_->mapToGlobal(tab.topLeft()), tab.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.invisible = !strip_->isVisible();
    state.selectable = true;
    // Because the strip starts with index 1 selected, a new strip reports its second tab as
    // selected.
    state.selected = strip_->SelectedIndex() == index_;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    // Press does what a click does: ClickTab shows that tab's page and hides the others.
    if (name == pressAction() && isValid()) strip_->ClickTab(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<CSkinTab> strip_;
  int index_;
};

// The strip: a page-tab list whose children are its tabs.
class TabStripAccessible : public QAccessibleWidget {
 public:
  explicit TabStripAccessible(CSkinTab* strip) : QAccessibleWidget(strip, QAccessible::PageTabList) {
    // Same cleanup as the host: the lambda holds the id vector and deletes every cached tab
    // interface.
    QObject::connect(strip, &QObject::destroyed, [children = children_] {
      for (QAccessible::Id cacheId : *children) QAccessible::deleteAccessibleInterface(cacheId);
    });
  }
  CSkinTab* Strip() const { return static_cast<CSkinTab*>(widget()); }
  int childCount() const override { return Strip()->Count(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= Strip()->Count()) return nullptr;
    // Interfaces are created in order up to the requested index, so a vector position always
    // equals a tab index. For example, asking first for child 3 creates the interfaces for tabs 0
    // to 3.
    while (static_cast<int>(children_->size()) <= index) {
      auto* created = new TabAccessible(Strip(), static_cast<int>(children_->size()));  // owned by Qt's cache
      children_->push_back(QAccessible::registerAccessibleInterface(created));
    }
    return QAccessible::accessibleInterface((*children_)[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < static_cast<int>(children_->size()); ++i)
      if (QAccessible::accessibleInterface((*children_)[i]) == child) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // child rejects any index outside the tabs, so a point that is off every tab gives null.
    return child(Strip()->TabAt(Strip()->mapFromGlobal(QPoint(x, y))));
  }

 private:
  std::shared_ptr<std::vector<QAccessible::Id>> children_ = std::make_shared<std::vector<QAccessible::Id>>();
};

QAccessibleInterface* HostFactory(const QString&, QObject* object) {
  // Strips are tested first. Then any widget that implements IControlHost and has a control list
  // gets a host interface; null leaves the object to Qt's other factories.
  if (auto* strip = qobject_cast<CSkinTab*>(object)) return new TabStripAccessible(strip);
  auto* widget = qobject_cast<QWidget*>(object);
  auto* host = dynamic_cast<IControlHost*>(object);
  if (!widget || !host || !host->HostedControls()) return nullptr;
  return new HostAccessible(widget, *host);
}

}  // namespace

void InstallControlAccessibility() {
  // A function-local static runs its initializer once, so later calls do nothing.
  static const bool installed = [] {
    QAccessible::installFactory(HostFactory);
    return true;
  }();
  (void)installed;
}

void NotifyAccessibleFocus(IControlHost& host, int id) {
  // Nothing is done unless an assistive client is active, so no interfaces are created needlessly.
  if (!QAccessible::isActive()) return;
  QWidget* widget = host.HostWindow();
  auto* hostInterface = widget ? dynamic_cast<HostAccessible*>(QAccessible::queryAccessibleInterface(widget)) : nullptr;
  if (!hostInterface) return;
  // Interface creates and registers the control's interface if none exists yet, even for a control
  // that is not currently exposed.
  QAccessibleEvent event(hostInterface->Interface(id), QAccessible::Focus);
  QAccessible::updateAccessibility(&event);
}
