/*
 * Lists certificates in a four-column tree and hands back the one picked. The CertSelection member
 * holds the certificates and the focused position, while the tree only shows its rows. The
 * constructor copies the focus from the selection to the tree, and OnOk copies it back before
 * asking for the accepted certificate. Both directions rely on tree positions and selection rows
 * being the same numbers.
 */
#include "dot1x/ui/select_cert_dlg.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ui/widget_builders.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

namespace ids = select_cert_ids;
namespace str = resources::str;

CSelectCertDlg::CSelectCertDlg(std::vector<dot1x::CertDescription> certs,
                               const std::optional<dot1x::CertDescription>& current, resources::Language language,
                               QWidget* parent)
    : QDialog(parent), selection_(std::move(certs), current) {
  setWindowTitle(Str(str::kCertificateSelection, language));
  setModal(true);

  list_ = Named(new QTreeWidget, ids::kList);
  list_->setRootIsDecorated(false);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setHeaderLabels({Str(str::kIssuedTo, language), Str(str::kIssuedBy, language), Str(str::kExpiredOn, language),
                          Str(str::kFriendlyName, language)});
  list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list_->header()->setStretchLastSection(false);
  // The viewport is watched rather than the dialog, because a scroll bar appearing changes the
  // viewport's width without any resize of the window.
  list_->viewport()->installEventFilter(this);
  for (const dot1x::CertLabelValues& row : selection_.Rows()) {
    const QStringList texts = {QString::fromStdString(row.issuedTo), QString::fromStdString(row.issuedBy),
                               QString::fromStdString(row.expiry), QString::fromStdString(row.friendlyName)};
    // Constructing the item with the list as parent appends it and gives the tree ownership. Rows
    // therefore keep the order of Rows(); sorting the tree would make its indexes point at other
    // certificates.
    auto* item = new QTreeWidgetItem(list_, texts);
    // A text cut off by its column is read in the tool tip.
    for (int column = 0; column < texts.size(); ++column) item->setToolTip(column, texts[column]);
  }
  if (const auto focused = selection_.focused()) {
    list_->setCurrentItem(list_->topLevelItem(static_cast<int>(*focused)));
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(MakeOkCancelRow(this, {ids::kOk, Str(str::kOkButton, language)},
                                    {ids::kCancel, Str(str::kCancelButton, language)}, [this] { OnOk(); }));
  resize(560, 260);
}

bool CSelectCertDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::Resize) {
    const int width = dot1x::CertColumnWidth(list_->viewport()->width());
    for (int column = 0; column < 4; ++column) list_->setColumnWidth(column, width);
  }
  // The event is passed on after the columns are set, so the viewport still handles its own
  // resize.
  return QDialog::eventFilter(watched, event);
}

void CSelectCertDlg::OnOk() {
  QTreeWidgetItem* item = list_->currentItem();
  // With no current row the selection's focus is cleared, so that an earlier focus is not accepted
  // by mistake.
  selection_.Focus(item ? std::optional<std::size_t>(list_->indexOfTopLevelItem(item)) : std::nullopt);
  chosen_ = selection_.Accept();
  // No row has the focus: the dialog stays open.
  if (chosen_) accept();
}

}  // namespace tessaly::ui
