#pragma once
// How a report list's selected row reads on screen: the row is drawn
// offscreen and the contrast of each cell's text against the cell's
// background is measured as people see it (relative luminance), under the
// looks a user may have: the default style, a dark palette, Traditional
// Chinese texts.
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPalette>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "resources/string_table.h"

namespace tessaly::ui::testing {

struct ListLook {
  const char* name;
  bool dark;
  resources::Language language;
};

inline constexpr ListLook kListLooks[] = {
    {"default style", false, resources::Language::English},
    {"dark palette", true, resources::Language::English},
    {"zh_TW", false, resources::Language::TraditionalChinese},
};

inline QPalette DarkPalette() {
  QPalette p;
  const QColor window(53, 53, 53);
  const QColor base(35, 35, 35);
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button}) p.setColor(role, window);
  for (QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase}) p.setColor(role, base);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(role, QColor(230, 230, 230));
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::black);
  return p;
}

// The application's palette for a scope: dark, or left as it is.
class PaletteScope {
 public:
  explicit PaletteScope(bool dark) : saved_(QApplication::palette()) {
    if (dark) QApplication::setPalette(DarkPalette());
  }
  ~PaletteScope() { QApplication::setPalette(saved_); }
  PaletteScope(const PaletteScope&) = delete;
  PaletteScope& operator=(const PaletteScope&) = delete;

 private:
  QPalette saved_;
};

inline double Luminance(QRgb rgb) {
  const auto linear = [](int value) {
    const double v = value / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

inline double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The cell's background is its most frequent colour; its text is the pixel
// that stands out most from it.
inline double TextContrast(const QImage& image, const QRect& cell) {
  std::map<QRgb, int> counts;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
  if (counts.empty()) return 0.0;
  const QRgb background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                          })->first;
  double best = 1.0;
  for (const auto& [colour, count] : counts) best = std::max(best, Contrast(colour, background));
  return best;
}

// The lowest contrast among the cells of `row` that hold a text, as the list
// draws them now.
inline double SelectedRowContrast(QTreeWidget& list, int row) {
  QTreeWidgetItem* item = list.topLevelItem(row);
  if (!item) return 0.0;
  const QImage image = list.viewport()->grab().toImage();
  const QRect rowRect = list.visualItemRect(item);
  double lowest = std::numeric_limits<double>::max();
  for (int column = 0; column < list.columnCount(); ++column) {
    if (item->text(column).isEmpty()) continue;
    QRect cell(list.header()->sectionViewportPosition(column), rowRect.top(), list.columnWidth(column),
               rowRect.height());
    // Inside the grid lines, right of the icon.
    cell.adjust(2, 2, -3, -3);
    if (!item->icon(column).isNull()) cell.setLeft(cell.left() + list.iconSize().width() + 4);
    cell &= image.rect();
    if (cell.isEmpty()) continue;
    lowest = std::min(lowest, TextContrast(image, cell));
  }
  return lowest == std::numeric_limits<double>::max() ? 0.0 : lowest;
}

// Selected text must read at least this well (the contrast asked of large
// text and of controls; the default highlight with white text has 3.7).
inline constexpr double kReadableContrast = 3.0;

// Every column at least as wide as its header and its rows, all of them
// within the list, so no horizontal scroll bar.
inline void ExpectColumnsShowWhole(QTreeWidget& list) {
  const QAbstractItemView& view = list;
  int total = 0;
  for (int column = 0; column < list.columnCount(); ++column) {
    SCOPED_TRACE(column);
    EXPECT_GE(list.columnWidth(column), list.header()->sectionSizeHint(column));
    EXPECT_GE(list.columnWidth(column), view.sizeHintForColumn(column));
    total += list.columnWidth(column);
  }
  EXPECT_LE(total, list.viewport()->width());
  EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0) << "no horizontal scroll bar";
}

}  // namespace tessaly::ui::testing
