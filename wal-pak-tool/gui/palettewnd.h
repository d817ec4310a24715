#pragma once
// The "Palette" window: the 256 colours of the colour map, bright ones marked.
#include "wal-pak-tool/core/colormap.h"

#include <QDialog>
#include <functional>

class QFrame;

namespace pemrose {

class CPaletteWnd : public QDialog {
    Q_OBJECT
public:
    CPaletteWnd(QWidget* parent, const ColorMap& map);
    // Called when the window closes itself, so the main menu can drop its check mark.
    std::function<void()> onClosed;
    QRect swatchArea() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    std::array<ColorWord, 256> colors_;
    std::array<std::uint8_t, 256> flags_;
    QFrame* frame_;
};

} // namespace pemrose
