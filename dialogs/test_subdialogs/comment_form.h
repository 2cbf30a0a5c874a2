#pragma once
// "Comment": a test's comment as numbered lines, each addressable in alert texts as %CommentLine<n>%,
// with the whole text (%TaskComment%) shown below, also while a line is typed. The grid always ends with
// one empty row to type into. The window keeps its place and size in the settings file.
#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;
class QTableWidget;

namespace nv {

class TCommentForm : public QDialog {
    Q_OBJECT
public:
    explicit TCommentForm(QWidget* parent = nullptr);

    std::vector<std::string> Lines;  // one comment line per item; set before Open, read after OK

    // Fills the grid from Lines (the owner calls it before showing the form).
    void Open();
    // The OK rule: trailing empty rows removed or kept, Lines filled. False keeps the form open.
    bool TryAccept();

    QTableWidget* Grid() const { return grid_; }
    QLineEdit* Preview() const { return preview_; }

    // The grid's editing keys: Insert, Down on the last row, Ctrl+Delete.
    void InsertRowAt(int dataRow);
    void AppendRow();
    void DeleteRowAt(int dataRow);

    static QString MacroName(int line) { return QString("%CommentLine%1%").arg(line); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Keeps the window's place and size for its next opening.
    void done(int result) override;

private:
    void Renumber(int fromDataRow);
    // The rows' texts joined; editedRow (when not -1) shows editedText, typed but not yet taken.
    void RefreshPreview(int editedRow = -1, const QString& editedText = {});
    void WidenTextColumn();
    QString TextAt(int dataRow) const;
    void SetTextAt(int dataRow, const QString& text);

    QTableWidget* grid_;
    QLineEdit* preview_;
};

// The comment editor for a test's comment text: lines split at line ends in, the lines joined by CR LF
// (one trailing CR LF removed) out. True after OK.
bool EditTestComment(std::string& comment, QWidget* parent = nullptr);
// The two conversions on their own.
std::vector<std::string> CommentTextLines(const std::string& comment);
std::string CommentLinesText(const std::vector<std::string>& lines);

}  // namespace nv
