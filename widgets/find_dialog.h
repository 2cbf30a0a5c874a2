#pragma once
// "Find": the text to look for, with its history, and the options "Match whole word only" and "Match
// case". The caller keeps one dialog, so the history lasts the program's run, and reads the text and
// options after Execute.
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;

namespace nv::ui {

class TFindDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    // Modal, the focus in the text; "&Find" puts the text first in the history and returns true.
    bool Execute();

    QString Text() const;
    void SetText(const QString& text);
    bool MatchCase() const;
    bool WholeWord() const;
    void SetOptions(bool matchCase, bool wholeWord);
    QComboBox& FindText() const { return *text_; }

private:
    QComboBox* text_;
    QCheckBox* wholeWord_;
    QCheckBox* matchCase_;
};

}  // namespace nv::ui
