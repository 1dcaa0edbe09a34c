#pragma once
// Small builders for controls named by their ids, so every window lays out
// its controls the same way and tests find them by id.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "platform/ui/qt_control_view.h"

namespace tessaly::ui {

// Controls without an id of their own (fixed labels) are named "-1".
inline constexpr int kNoControlId = -1;

template <typename Widget>
Widget* Named(Widget* widget, int controlId) {
  widget->setObjectName(ControlName(controlId));
  return widget;
}

inline QLabel* MakeLabel(int controlId, const QString& text = {}) {
  return Named(new QLabel(text), controlId);
}

// A static value: selectable, so a user can copy an address or a version.
inline QLabel* MakeValue(int controlId, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = Named(new QLabel, controlId);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setAlignment(alignment);
  return label;
}

inline QLineEdit* MakeReadOnlyEdit(int controlId) {
  auto* edit = Named(new QLineEdit, controlId);
  edit->setReadOnly(true);
  edit->setFocusPolicy(Qt::ClickFocus);
  return edit;
}

inline QProgressBar* MakeBar(int controlId) {
  auto* bar = Named(new QProgressBar, controlId);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

inline QPushButton* MakeButton(int controlId, const QString& text = {}) {
  return Named(new QPushButton(text), controlId);
}

// A row of buttons at a dialog's foot, right-aligned after a stretch.
inline QHBoxLayout* MakeButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

// Lays out a small dialog: `grid` above a right-aligned default OK button
// (id 1) that calls `onOk`.
template <typename OnOk>
void LayOutWithOkButton(QWidget* dialog, QLayout* grid, const QString& okText, OnOk onOk) {
  QPushButton* ok = MakeButton(1, okText);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, onOk);
  QHBoxLayout* buttons = MakeButtonRow({ok});
  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(grid);
  layout->addLayout(buttons);
}

struct DialogButton {
  int controlId;
  QString text;
};

// The OK and Cancel row of a dialog: OK the default button, calling `onOk`;
// Cancel rejects the dialog. The buttons join the dialog where the row joins
// its layout, so the row added last puts them last in the tab order.
template <typename OnOk>
QHBoxLayout* MakeOkCancelRow(QDialog* dialog, const DialogButton& ok, const DialogButton& cancel, OnOk onOk) {
  QPushButton* okButton = MakeButton(ok.controlId, ok.text);
  okButton->setDefault(true);
  QPushButton* cancelButton = MakeButton(cancel.controlId, cancel.text);
  QObject::connect(okButton, &QPushButton::clicked, dialog, onOk);
  QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
  return MakeButtonRow({okButton, cancelButton});
}

inline QCheckBox* MakeCheckBox(int controlId) {
  return Named(new QCheckBox, controlId);
}

inline QGroupBox* MakeGroup(int controlId) {
  return Named(new QGroupBox, controlId);
}

}  // namespace tessaly::ui
