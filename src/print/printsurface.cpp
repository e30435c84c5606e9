/*
 * Runs the print dialog, sends a report to the printer and opens preview windows. The dialog, the
 * getters and print() share one QPrinter, so what the user picks stays in force until it is
 * changed. A preview works on its dialog's own printer and generates the report again at every
 * paint request.
 */
#include "printsurface.h"

#include "output.h"
#include "printerror.h"

#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>

namespace print {

QtPrintSurface::QtPrintSurface(QWidget* window)
    : window_(window), printer_(QPrinter::HighResolution)
{
    printer_.setCopyCount(1);
}

QtPrintSurface::~QtPrintSurface()
{
    // The dialog works on printer_, which goes with this object.
    delete dialog_.data();
}

bool QtPrintSurface::execPrintDialog()
{
    // Built on first use and kept, so a later call reopens with the choices still held in
    // printer_. The QPointer turns null if the parent window deletes the dialog first.
    if (!dialog_) {
        dialog_ = new QPrintDialog(&printer_, window_);
        dialog_->setOptions(QAbstractPrintDialog::PrintToFile |
                            QAbstractPrintDialog::PrintCollateCopies |
                            QAbstractPrintDialog::PrintShowPageSize);
    }
    return dialog_->exec() == QDialog::Accepted;
}

int QtPrintSurface::copies() const
{
    return printer_.copyCount();
}

int QtPrintSurface::printerIndex() const
{
    if (printer_.outputFormat() != QPrinter::NativeFormat)
        return -1;
    // A printer that is not in the list also gives -1, because indexOf finds nothing.
    return int(QPrinterInfo::availablePrinterNames().indexOf(printer_.printerName()));
}

void QtPrintSurface::print(Report& report)
{
    const int index = report.settings().printerIndex;
    const QStringList names = QPrinterInfo::availablePrinterNames();
    // An index outside the list, or output into a file, leaves the printer as it is.
    if (index >= 0 && index < names.size() && printer_.outputFormat() == QPrinter::NativeFormat)
        printer_.setPrinterName(names[index]);
    printReport(report, printer_);
}

void QtPrintSurface::preview(std::unique_ptr<ReportForm> form)
{
    auto* dialog = new QPrintPreviewDialog(window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    if (!form->caption().isEmpty())
        dialog->setWindowTitle(form->caption());
    // The slot's lambda holds the form, so it lives as long as the connection, through any number
    // of repaints.
    std::shared_ptr<ReportForm> owned(std::move(form));
    preparePrinter(*dialog->printer(), owned->report().settings());
    // Copied, so an open window keeps the callback set at this moment and does not reach back into
    // this object.
    auto observer = onPreviewRendered;
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [owned, dialog, observer](QPrinter* printer) {
                         // Runs inside Qt's signal delivery: nothing may escape from here.
                         try {
                             Recording recording;
                             Renderer renderer(owned->report());
                             renderer.setRecording(observer ? &recording : nullptr);
                             preparePrinter(*printer, owned->report().settings());
                             PagedSurface surface(*printer, cannotStartMessage(*printer));
                             renderer.run(surface);
                             surface.end();
                             if (observer)
                                 observer(dialog, recording);
                         } catch (const std::exception& e) {
                             QMessageBox::critical(dialog, QStringLiteral("Ошибка"),
                                                   QString::fromUtf8(e.what()));
                         }
                     });
    dialog->show();
}

} // namespace print
