#include "ui/statusbar.h"

#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QToolTip>
#include <QWidget>

#include "platform/widgets.h"

struct StatusBar::Widgets {
    QPointer<QStatusBar> bar;
    QPointer<QLabel> label;
};

StatusBar::StatusBar(HWND window) : widgets_(std::make_unique<Widgets>()) {
    auto* bar = new QStatusBar;
    bar->setSizeGripEnabled(false);
    // The window's own colour under the text: the frame beneath a bar paints nothing.
    bar->setAutoFillBackground(true);
    auto* label = new QLabel(bar);
    label->setTextFormat(Qt::PlainText);
    bar->addWidget(label, 1);
    widgets_->bar = bar;
    widgets_->label = label;
    if (!SetWindowBar(window, bar))
        delete bar;
}

// The bar belongs to the window's frame.
StatusBar::~StatusBar() = default;

void StatusBar::setText(const std::string& text) {
    if (widgets_->label)
        widgets_->label->setText(QString::fromStdString(text));
}

std::string StatusBar::text() const {
    return widgets_->label ? widgets_->label->text().toStdString() : std::string();
}

namespace {

// The text last asked for: a tooltip that is fading out shows nothing.
std::string& askedTip() {
    static std::string text;
    return text;
}

} // namespace

void showTip(HWND window, int x, int y, const std::string& text) {
    QWidget* widget = WindowWidget(window);
    if (!widget || text.empty()) {
        askedTip().clear();
        QToolTip::hideText();
        return;
    }
    askedTip() = text;
    QToolTip::showText(widget->mapToGlobal(QPoint(x, y)), QString::fromStdString(text), widget);
}

std::string tipText() {
    return QToolTip::isVisible() && !askedTip().empty() ? QToolTip::text().toStdString()
                                                        : std::string();
}
