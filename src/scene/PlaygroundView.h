#pragma once

#include <QWidget>

// The settings window's backdrop: a flat, warm off-white, the colour behind the regular pet scene.
class PlaygroundView : public QWidget {
    Q_OBJECT
public:
    explicit PlaygroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
