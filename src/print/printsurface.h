#pragma once

#include "forms.h"
#include "renderer.h"

#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <functional>
#include <memory>

class QPrintPreviewDialog;
class QWidget;

namespace print {

/// The print dialog, the printer and the preview window: the seam between the dispatch and the
/// desktop. The real one is QtPrintSurface; tests use a double that answers and records.
class PrintSurface
{
public:
    virtual ~PrintSurface() = default;

    /// Runs the print dialog PrintD. True when the user confirms.
    virtual bool execPrintDialog() = 0;
    /// Copies chosen in the dialog; offered again by the next execPrintDialog.
    virtual int copies() const = 0;
    /// Index of the confirmed printer in the printer list; -1 when printing into a file.
    virtual int printerIndex() const = 0;
    /// Generates the report and sends it, in its copies, to its printer before returning.
    /// Raises PrintError when the printer cannot start.
    virtual void print(Report& report) = 0;
    /// Shows the report in a preview window that does not block and returns at once; the window
    /// owns the form and frees it when it closes.
    virtual void preview(std::unique_ptr<ReportForm> form) = 0;
};

/// QPrintDialog over one QPrinter, both kept as long as the main window, and QPrintPreviewDialog
/// windows shown non-modally (each deletes itself, with its form, when closed).
class QtPrintSurface : public PrintSurface
{
public:
    explicit QtPrintSurface(QWidget* window);
    ~QtPrintSurface() override;

    bool execPrintDialog() override;
    int copies() const override;
    int printerIndex() const override;
    void print(Report& report) override;
    void preview(std::unique_ptr<ReportForm> form) override;

    QPrinter& printer() { return printer_; }
    QPrintDialog* dialog() const { return dialog_; }

    /// Called after every generation a preview window makes, with what it drew.
    std::function<void(QPrintPreviewDialog*, const Recording&)> onPreviewRendered;

private:
    QPointer<QWidget> window_;
    QPrinter printer_;
    QPointer<QPrintDialog> dialog_;
};

} // namespace print
