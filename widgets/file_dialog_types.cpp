#include "widgets/file_dialog_types.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

#include "core/settings/settings_helpers.h"

namespace nv {

namespace {

// A type's patterns: split at ";" (and blanks around them), empty ones dropped.
QStringList PatternsOf(const QString& text) {
    QStringList patterns = text.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
    return patterns;
}

// The length of the description's own trailing "(patterns)" with the blanks before it, when those
// patterns are exactly the type's (in either separated form); 0 otherwise.
qsizetype OwnPatternsLength(const QString& name, const QStringList& patterns) {
    if (!name.endsWith(QLatin1Char(')'))) return 0;
    const qsizetype open = name.lastIndexOf(QLatin1Char('('));
    if (open < 0) return 0;
    if (PatternsOf(name.mid(open + 1, name.size() - open - 2)) != patterns) return 0;
    qsizetype start = open;
    while (start > 0 && name[start - 1].isSpace()) --start;
    return name.size() - start;
}

}  // namespace

std::vector<TFileDialogType> FileDialogTypes(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    std::vector<TFileDialogType> types;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& name = parts[i];
        const QStringList patterns = PatternsOf(parts[i + 1]);
        const qsizetype own = OwnPatternsLength(name, patterns);
        const QString bare = name.left(name.size() - own);
        QStringList effective = patterns;
        // "*.*" stands for every file, also one without a dot in its name.
        for (QString& p : effective)
            if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
        TFileDialogType t;
        t.Shown = own ? name : name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        t.Filter = bare + QStringLiteral(" (") + effective.join(QLatin1Char(' ')) + QLatin1Char(')');
        types.push_back(t);
    }
    return types;
}

QString QtFileFilter(const std::string& filter) {
    QStringList out;
    for (const TFileDialogType& t : FileDialogTypes(filter)) out << t.Filter;
    return out.join(QStringLiteral(";;"));
}

void SetFileDialogTypes(QFileDialog& dialog, const std::string& filter, int selected) {
    const std::vector<TFileDialogType> types = FileDialogTypes(filter);
    if (types.empty()) return;
    QStringList filters;
    for (const TFileDialogType& t : types) filters << t.Filter;
    // The dialog reads a type's patterns from the last parentheses of its filter text, blank-separated,
    // and takes them as they are; its type box shows the filter texts, which then show the description
    // as given. The box's entries are the dialog's own (it reads the patterns by their index).
    dialog.setNameFilters(filters);
    if (auto* box = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < box->count() && i < static_cast<int>(types.size()); ++i) box->setItemText(i, types[i].Shown);
    if (selected >= 1 && selected <= static_cast<int>(types.size()))
        dialog.selectNameFilter(types[static_cast<size_t>(selected) - 1].Shown);
}

void StartFileDialogAt(QFileDialog& dialog, const QString& name) {
    const QFileInfo file(name);
    const bool inFolder = name.contains(QLatin1Char('/')) && file.absoluteDir().exists();
    dialog.setDirectory(inFolder ? file.absolutePath() : QString::fromStdString(ProgramFolder()));
    if (!file.fileName().isEmpty()) dialog.selectFile(file.fileName());
}

QString ExecForFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    if (files.size() <= 1) return files.value(0);
    if (const auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        const QString typed = box->text().trimmed();
        if (!typed.isEmpty()) {
            const QString wanted = QDir::cleanPath(dialog.directory().absoluteFilePath(typed));
            for (const QString& file : files)
                if (QDir::cleanPath(file) == wanted) return file;
        }
    }
    return files.front();
}

}  // namespace nv
