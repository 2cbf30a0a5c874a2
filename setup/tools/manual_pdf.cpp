// Prints the manual's HTML page to the printable manual.pdf of the distribution (`make dist`).
// Usage: nv_manual_pdf <manual.html> <manual.pdf>
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

// Exit codes tell the build what happened: 2 for a wrong argument count, 1 when the page cannot be
// read or no PDF exists afterwards, 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: nv_manual_pdf <manual.html> <manual.pdf>\n", stderr);
        return 2;
    }
    // Qt picks its platform plugin while QGuiApplication is constructed, so this must come first;
    // otherwise a machine without a display could not run the tool.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "nv_manual_pdf: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(in.readAll()));
    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setTitle(doc.metaInformation(QTextDocument::DocumentTitle));
    pdf.setCreator("Norvane");
    doc.print(&pdf);
    return QFile::exists(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
