/*
 * Looks a control up by id under the root on each call and keeps no pointer, so controls added or
 * deleted later are handled. Calls that depend on the kind of widget then cast to those they can
 * serve. An unknown id or a widget of another kind makes a setter do nothing and a getter return
 * an empty string or false.
 */
#include "platform/ui/qt_control_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <algorithm>

namespace tessaly::ui {

QString ControlName(int controlId) {
  return QString::number(controlId);
}

// The search goes down through nested widgets but does not match the root itself. Ids must be
// unique in the tree, since one match is returned however many there are.
QWidget* FindControl(const QWidget& root, int controlId) {
  return root.findChild<QWidget*>(ControlName(controlId));
}

void QtControlView::SetText(int controlId, const std::string& text) {
  QWidget* control = FindControl(root_, controlId);
  if (!control) return;
  // Converted up front because the plain text branch below declares its own `text`, hiding the
  // parameter.
  const QString value = QString::fromStdString(text);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(value);
    edit->setCursorPosition(0);  // long status lines show their start
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(value);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(value);
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
    text->setPlainText(value);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // A combo box that is not editable selects the entry with this text, and keeps its selection
    // when there is none.
    combo->setCurrentText(value);
  }
}

std::string QtControlView::Text(int controlId) const {
  const QWidget* control = FindControl(root_, controlId);
  if (!control) return {};
  QString value;
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
    value = edit->text();
  } else if (auto* label = qobject_cast<const QLabel*>(control)) {
    value = label->text();
  } else if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
    value = button->text();
  } else if (auto* group = qobject_cast<const QGroupBox*>(control)) {
    value = group->title();
  } else if (auto* text = qobject_cast<const QPlainTextEdit*>(control)) {
    value = text->toPlainText();
  } else if (auto* combo = qobject_cast<const QComboBox*>(control)) {
    value = combo->currentText();
  }
  return value.toStdString();
}

void QtControlView::SetProgress(int controlId, int percent) {
  if (auto* bar = qobject_cast<QProgressBar*>(FindControl(root_, controlId))) {
    // QProgressBar ignores a value outside its range, so 120 on a 0 to 100 bar would leave the old
    // value; clamped, it shows 100.
    bar->setValue(std::clamp(percent, bar->minimum(), bar->maximum()));
  }
}

void QtControlView::SetVisible(int controlId, bool visible) {
  if (QWidget* control = FindControl(root_, controlId)) control->setVisible(visible);
}

void QtControlView::SetEnabled(int controlId, bool enabled) {
  if (QWidget* control = FindControl(root_, controlId)) control->setEnabled(enabled);
}

void QtControlView::SetToolTip(int controlId, const std::string& text) {
  if (QWidget* control = FindControl(root_, controlId)) control->setToolTip(QString::fromStdString(text));
}

void QtControlView::SetChecked(int controlId, bool checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(FindControl(root_, controlId))) button->setChecked(checked);
}

bool QtControlView::IsChecked(int controlId) const {
  auto* button = qobject_cast<const QAbstractButton*>(FindControl(root_, controlId));
  return button && button->isChecked();
}

}  // namespace tessaly::ui
