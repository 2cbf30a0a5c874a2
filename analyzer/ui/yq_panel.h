#pragma once
// Panels that the user can drag (the panel itself or its parent) with a rubber band showing where it
// goes, and the semi-transparent panel that darkens what lies behind it: each colour channel times
// TransparentValue / 100, which is black painted with alpha 1 - TransparentValue / 100 over it.
#include <QFrame>
#include <functional>

class QRubberBand;

namespace nv::tessaly {

enum class TMoveMode { mwNone, mwSelf, mwParent };

class TYQPanel : public QFrame {
    Q_OBJECT
public:
    explicit TYQPanel(QWidget* parent = nullptr);

    bool Transparent = false;
    TMoveMode MoveMode = TMoveMode::mwNone;
    // Called after a drag moved the panel.
    std::function<void()> OnMoved;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* Moved() { return MoveMode == TMoveMode::mwParent && parentWidget() ? parentWidget() : this; }
    QRubberBand* band_ = nullptr;
    QPoint start_, current_;
    bool dragging_ = false;
};

class TSemiTransparentPanel : public TYQPanel {
    Q_OBJECT
public:
    explicit TSemiTransparentPanel(QWidget* parent = nullptr);
    int TransparentValue() const { return value_; }
    // 0 paints an ordinary panel, 100 nothing; above 100 counts as 100.
    void SetTransparentValue(int value);
    QColor BorderColor = Qt::white;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int value_ = 0;
};

}  // namespace nv::tessaly
