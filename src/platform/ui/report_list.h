#pragma once
// Report lists (a QTreeWidget of rows and columns): their look, and columns
// kept wide enough for their header, their rows and the texts they usually
// show, within the list where that fits (platform::FitColumnWidths); the
// preferred widths stay each list's own.
#include <QStringList>
#include <functional>
#include <vector>

class QTreeWidget;

namespace tessaly::ui {

// Grid lines between the cells, and a selected row drawn in the palette's
// highlight colours so that its text stays readable in any palette.
void StyleReportList(QTreeWidget& list);

class ListColumns {
 public:
  // The preferred width of each column, asked each time the columns are fitted.
  using PreferredWidths = std::function<std::vector<int>()>;

  // `usualTexts[i]`: texts column i usually shows, so that the list is made
  // wide enough for them before any row is there. Column 0 has room for the
  // list's icons.
  ListColumns(QTreeWidget& list, PreferredWidths preferred, std::vector<QStringList> usualTexts);

  // Every column from its preferred width, fitted.
  void Fit();
  // After rows changed: fits again only when a column cuts its header or a
  // row's text, so widths the user chose stay otherwise.
  void FitIfCut();
  // Whether some column is narrower than its header or a row's text.
  bool CutsText() const;
  // The list width that shows the headers and the usual texts in full.
  int MinimumListWidth() const;

 private:
  std::vector<int> Needed() const;
  int UsualWidth(int column) const;

  QTreeWidget& list_;
  PreferredWidths preferred_;
  std::vector<QStringList> usualTexts_;
};

}  // namespace tessaly::ui
