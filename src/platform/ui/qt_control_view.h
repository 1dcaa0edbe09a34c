#pragma once
// ControlView over a Qt widget tree: a control is the child widget whose
// objectName is its decimal id. Page logic written against ControlView runs
// unchanged on a real window.
#include <QWidget>
#include <string>

#include "platform/control_view.h"

namespace tessaly::ui {

// The child of `root` named by `controlId`, or nullptr.
QWidget* FindControl(const QWidget& root, int controlId);

// The objectName a control gets: its decimal id.
QString ControlName(int controlId);

class QtControlView final : public platform::ControlView {
 public:
  explicit QtControlView(QWidget& root) : root_(root) {}

  void SetText(int controlId, const std::string& text) override;
  std::string Text(int controlId) const override;
  void SetProgress(int controlId, int percent) override;
  void SetVisible(int controlId, bool visible) override;
  void SetEnabled(int controlId, bool enabled) override;
  void SetChecked(int controlId, bool checked) override;
  bool IsChecked(int controlId) const override;
  void SetToolTip(int controlId, const std::string& text) override;

 private:
  QWidget& root_;
};

}  // namespace tessaly::ui
