/*
 * Weighs three widths for a column: what its header asks for, what the present rows ask for and
 * what its usual texts would take. Needed takes the largest, and Fit passes these with the
 * preferred widths and the viewport's width to FitColumnWidths, then applies the result.
 * MinimumListWidth leaves the rows out, so it does not change with the data.
 */
#include "platform/ui/report_list.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

#include "platform/column_fit.h"

namespace tessaly::ui {

void StyleReportList(QTreeWidget& list) {
  // An item rule of its own would otherwise leave the selected row with the
  // highlighted text colour on a pale background.
  list.setStyleSheet(
      QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
                     "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
}

ListColumns::ListColumns(QTreeWidget& list, PreferredWidths preferred, std::vector<QStringList> usualTexts)
    : list_(list), preferred_(std::move(preferred)), usualTexts_(std::move(usualTexts)) {}

// Gives 0 for a column without usual texts, so it drops out of the maxima its callers take. With a
// focus margin of 2, `margin` is 2 * 3 + 2 = 8: a 60 pixel text needs 68, or 88 in column 0 with
// 16 pixel icons.
int ListColumns::UsualWidth(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= usualTexts_.size()) return 0;
  // A cell's text margins as the item view draws them, and the grid line.
  const int margin = 2 * (list_.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list_) + 1) + 2;
  const int icon = column == 0 ? list_.iconSize().width() + margin / 2 : 0;
  int widest = 0;
  for (const QString& text : usualTexts_[static_cast<std::size_t>(column)])
    widest = std::max(widest, list_.fontMetrics().horizontalAdvance(text));
  return widest > 0 ? widest + margin + icon : 0;
}

std::vector<int> ListColumns::Needed() const {
  // sizeHintForColumn is public in QAbstractItemView but protected in QTreeView, hence the call
  // through the base class.
  const QAbstractItemView& view = list_;
  std::vector<int> needed;
  for (int column = 0; column < list_.columnCount(); ++column) {
    needed.push_back(
        std::max({list_.header()->sectionSizeHint(column), view.sizeHintForColumn(column), UsualWidth(column)}));
  }
  return needed;
}

void ListColumns::Fit() {
  const std::vector<int> preferred = preferred_ ? preferred_() : std::vector<int>{};
  const std::vector<int> needed = Needed();
  // A column beyond the end of the preferred list keeps 0, and surplus preferred widths are
  // dropped.
  std::vector<int> wanted(needed.size(), 0);
  std::copy_n(preferred.begin(), std::min(preferred.size(), wanted.size()), wanted.begin());
  const std::vector<int> widths = platform::FitColumnWidths(wanted, needed, list_.viewport()->width());
  for (std::size_t column = 0; column < widths.size(); ++column)
    list_.setColumnWidth(static_cast<int>(column), widths[column]);
}

bool ListColumns::CutsText() const {
  const QAbstractItemView& view = list_;
  for (int column = 0; column < list_.columnCount(); ++column) {
    // Usual texts do not count here: a column the user made narrower than those stays while its
    // header and rows still fit.
    const int shown = list_.columnWidth(column);
    if (shown < list_.header()->sectionSizeHint(column) || shown < view.sizeHintForColumn(column)) return true;
  }
  return false;
}

void ListColumns::FitIfCut() {
  if (CutsText()) Fit();
}

int ListColumns::MinimumListWidth() const {
  int columns = 0;
  for (int column = 0; column < list_.columnCount(); ++column)
    columns += std::max(list_.header()->sectionSizeHint(column), UsualWidth(column));
  // The frame on both sides and room for the vertical scroll bar.
  return columns + 2 * list_.frameWidth() + list_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list_);
}

}  // namespace tessaly::ui
