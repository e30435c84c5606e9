#pragma once
// Report output onto the devices of the program: printers (and their previews), PDF files and
// images. All of them go through Renderer.

#include "renderer.h"

#include <QImage>

class QPrinter;
class QPagedPaintDevice;

namespace print {

/// Sets up a printer or PDF writer for a report: A4 in the report's orientation, zero margins,
/// and (printers) full page, so that the painter's origin is the paper's corner; the paper tray.
void preparePrinter(QPrinter& printer, const PageSettings& settings);
void preparePagedDevice(QPagedPaintDevice& device, const PageSettings& settings);

/// What the user is told when printing onto `printer` cannot start: the file for a PDF that is
/// not named or cannot be made, or the printer that is not there.
QString cannotStartMessage(const QPrinter& printer);

/// Generates the report onto a printer in report.settings().copies copies: the printer makes
/// the copies when it can, otherwise the pages are sent that many times. A report that prints
/// nothing starts no job. Returns the pages of one copy. Raises PrintError.
int printReport(Report& report, QPrinter& printer, Recording* recording = nullptr);

/// Writes the report into a PDF file (one copy). Returns the pages. Raises PrintError.
int writePdf(Report& report, const QString& path, Recording* recording = nullptr);

/// Draws page `page` (0-based) of the report on an image of the paper at `dpi`.
QImage renderPage(Report& report, int page, int dpi, Recording* recording = nullptr);

} // namespace print
