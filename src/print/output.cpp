/*
 * Runs a report through Renderer onto a printer, a PDF file or an image. The paged outputs first
 * give the device its page layout, then wrap it in a PagedSurface that carries the texts for a
 * failed start, and call end() after the last run to learn whether the output succeeded. The image
 * output draws a single page on a bitmap sized from the paper and the resolution. An optional
 * Recording is handed to the renderer in each case.
 */
#include "output.h"

#include "printerror.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>

namespace print {

namespace {

QPageLayout pageLayout(const PageSettings& s)
{
    return QPageLayout(QPageSize(QPageSize::A4),
                       s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

// Why a file cannot be written where it is to go, as far as the folder and the file tell; empty
// when nothing stands in the way that they show.
QString fileObstacle(const QString& path)
{
    // The folder is looked at before the file, so the message names the outermost obstacle. An
    // existing file needs its own write permission, while a new one needs that of the folder.
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    const QString shownFolder = QDir::toNativeSeparators(folder.filePath());
    if (!folder.exists())
        return QStringLiteral("Папки «%1» нет.").arg(shownFolder);
    if (!folder.isDir())
        return QStringLiteral("«%1» — не папка.").arg(shownFolder);
    if (file.exists() && !file.isWritable())
        return QStringLiteral("Файл «%1» доступен только для чтения.")
            .arg(QDir::toNativeSeparators(path));
    if (!file.exists() && !folder.isWritable())
        return QStringLiteral("В папку «%1» нельзя записывать.").arg(shownFolder);
    return {};
}

// The cause beneath cannotStartMessage(), when there is one to tell.
QString cannotStartCause(const QPrinter& printer)
{
    // Only a PDF with a file name has something on disk to examine; for a real printer the cause
    // stays empty.
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return {};
    return fileObstacle(printer.outputFileName());
}

} // namespace

QString cannotStartMessage(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        const QString file = printer.outputFileName();
        // A trailing slash names a folder even if it does not exist, a case isDir() alone would
        // miss.
        if (file.isEmpty() || file.endsWith(QLatin1Char('/')) || QFileInfo(file).isDir())
            return QStringLiteral("Печать не началась: не задано имя файла для печати в PDF. "
                                  "Укажите имя файла и повторите.");
        return QStringLiteral("Печать не началась: файл «%1» не удалось создать. Укажите другую "
                              "папку или другое имя файла и повторите.")
            .arg(QDir::toNativeSeparators(file));
    }
    if (printer.printerName().isEmpty())
        return QStringLiteral("Печать не началась: принтер не выбран. Выберите принтер или печать "
                              "в файл (PDF) и повторите.");
    return QStringLiteral("Печать не началась: принтер «%1» недоступен. Выберите другой принтер "
                          "или печать в файл (PDF) и повторите.")
        .arg(printer.printerName());
}

void preparePagedDevice(QPagedPaintDevice& device, const PageSettings& settings)
{
    device.setPageLayout(pageLayout(settings));
}

void preparePrinter(QPrinter& printer, const PageSettings& settings)
{
    // Full-page mode comes before the margins, because in the standard mode Qt refuses margins
    // below the printer's minimum, and zero usually is.
    printer.setFullPage(true);
    preparePagedDevice(printer, settings);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setPaperSource(settings.firstTray ? QPrinter::Upper : QPrinter::Auto);
}

int printReport(Report& report, QPrinter& printer, Recording* recording)
{
    preparePrinter(printer, report.settings());
    // Zero or a negative number still prints one copy.
    const int copies = std::max(1, report.settings().copies);
    printer.setCopyCount(copies);
    // For three copies, a printer that can repeat them gets one run and the copy count 3; another
    // gets three runs.
    const int runs = printer.supportsMultipleCopies() ? 1 : copies;
    Renderer renderer(report);
    renderer.setRecording(recording);
    // Both texts are built before the first run, so the cause describes the file and folder as
    // they were before printing.
    PagedSurface surface(printer, cannotStartMessage(printer), cannotStartCause(printer));
    int pages = 0;
    // Overwritten on each pass, not summed, so the result is the page count of one copy. The
    // surface is ended once, after all the runs.
    for (int i = 0; i < runs; ++i)
        pages = renderer.run(surface);
    if (!surface.end())
        throw PrintError(
            QStringLiteral("Принтер сообщил об ошибке: документ мог не напечататься."));
    return pages;
}

int writePdf(Report& report, const QString& path, Recording* recording)
{
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Квиталь"));
    preparePagedDevice(writer, report.settings());
    Renderer renderer(report);
    renderer.setRecording(recording);
    // The obstacle is determined here, ahead of the run, and matters only if the start fails.
    PagedSurface surface(writer,
                         QStringLiteral("Печать в PDF не началась: файл «%1» не удалось создать.")
                             .arg(QDir::toNativeSeparators(path)),
                         fileObstacle(path));
    const int pages = renderer.run(surface);
    if (!surface.end())
        throw PrintError(QStringLiteral("Файл %1 не записан.").arg(path));
    return pages;
}

QImage renderPage(Report& report, int page, int dpi, Recording* recording)
{
    const auto& s = report.settings();
    // An inch is 254 tenths of a millimetre. At 300 dpi that gives about 1.181 dots per tenth, so
    // 2100 tenths of paper width become 2480 pixels.
    const double dotsPerTenth = dpi / 254.0;
    QImage image(qRound(s.paperWidth() * dotsPerTenth), qRound(s.paperHeight() * dotsPerTenth),
                 QImage::Format_RGB32);
    // QImage keeps its resolution in dots per metre: 300 dpi is 300 / 0.0254, rounded to 11811.
    const int dpm = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // A new QImage holds uninitialised pixels, so the paper must be painted before the report is
    // drawn.
    image.fill(Qt::white);
    {
        // The inner block destroys the surface and the renderer before the image is returned, so
        // neither is still attached to it.
        Renderer renderer(report);
        renderer.setRecording(recording);
        SinglePageSurface surface(image, page);
        renderer.run(surface);
    }
    return image;
}

} // namespace print
