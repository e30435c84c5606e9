#pragma once

#include <QPointer>
#include <QWidget>
#include <ui/appcontext.h>
#include <ui/commandtarget.h>

namespace store {
class Table;
}
namespace ui {
class DbEdit;
class DbGrid;
} // namespace ui

namespace dirs {

/// The payers page "p2": six edits over the current row of Firma and the list of all payers.
/// Carries out the row commands on Firma and installs Firma's BeforeDelete and BeforePost
/// handlers in its constructor (removed again when the page goes).
class PayersPage : public QWidget, public ui::CommandTarget
{
    Q_OBJECT
public:
    explicit PayersPage(ui::AppContext& ctx, QWidget* parent = nullptr);
    ~PayersPage() override;

    void newwExecute() override; ///< insert, then focus EditNameFirma
    void redExecute() override;  ///< edit, then focus EditNameFirma
    void savExecute() override;
    void bakExecute() override;
    void dellExecute() override;

    /// Asks "Удалить плательщика?"; any answer but Yes raises store::SilentAbort.
    void FirmaBeforeDelete(store::Table& table);
    /// Informs when the BIK of the row being stored is not 9 characters; the row is stored.
    void FirmaBeforePost(store::Table& table);

private:
    ui::AppContext& ctx_;
    QPointer<store::Table> firma_;
    ui::DbEdit* nameEdit_ = nullptr;
};

} // namespace dirs
