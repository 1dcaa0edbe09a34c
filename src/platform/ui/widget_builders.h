#pragma once
// Small builders for controls named by their ids, so every window lays out
// its controls the same way and tests find them by id.
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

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

// Lays out a small dialog: `grid` above a right-aligned default OK button
// (id 1) that calls `onOk`.
template <typename OnOk>
void LayOutWithOkButton(QWidget* dialog, QLayout* grid, const QString& okText, OnOk onOk) {
  QPushButton* ok = MakeButton(1, okText);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, onOk);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(grid);
  layout->addLayout(buttons);
}

inline QCheckBox* MakeCheckBox(int controlId) {
  return Named(new QCheckBox, controlId);
}

inline QGroupBox* MakeGroup(int controlId) {
  return Named(new QGroupBox, controlId);
}

}  // namespace tessaly::ui
