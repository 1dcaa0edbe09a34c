#pragma once
// A page of a property sheet: a widget told when it becomes the active page
// and when it stops being it (the page logic's timers run only meanwhile).
#include <QWidget>

namespace tessaly::ui {

class SheetPage : public QWidget {
 public:
  explicit SheetPage(QWidget* parent = nullptr) : QWidget(parent) {}
  // The page's tab text.
  virtual QString Caption() const = 0;
  virtual void OnActivate() {}
  virtual void OnDeactivate() {}
  // Only the site survey page keeps the card on a network by itself; the
  // sheet tells it to stop when the user's rights are missing.
  virtual void ForgetTracking() {}
  // The sheet is going away under the page (exit, card lost): end any
  // editor the page has open with the cancel result.
  virtual void CancelEditors() {}
};

}  // namespace tessaly::ui
