/*
 * Builds and updates a bar for stepping through frames, with buttons, a slider, a text and an
 * energy curve. setFrames replaces the whole bar and leaves none for fewer than two frames;
 * setCurrent and setPlaying then update what it displays. User actions travel the other way,
 * through signal handlers to the host's callbacks, and the stored frame number changes only when
 * setFrames or setCurrent is called. The widgets are held through QPointer, which turns null when
 * Qt deletes them, so the methods test for that before use.
 */
#include "ui/framebar.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/widgets.h"

namespace {

// The bar's row: over the status bar, right under the panes.
constexpr int kBarRow = 1;
// The energy plot's size and the room around its curve, in pixels.
constexpr int kPlotWidth = 260;
constexpr int kPlotHeight = 40;
constexpr double kPlotMargin = 4.0;
constexpr double kLabelHeight = 12.0;
// A click reaches the frame whose point lies within this many pixels across.
constexpr double kPointReach = 12.0;
const QColor kCurveColor(40, 70, 200);
const QColor kCurrentColor(220, 30, 30);

// An energy difference with the decimals its size needs: the steps at the end of an
// optimisation are hundredths of a kcal/mol.
QString energyNumber(double value) {
    // The magnitude picks the decimals, so the sign has no effect: 0.0456 keeps four, 5.123 three
    // and 25.50 two.
    const double size = std::abs(value);
    return QString::number(value, 'f', size < 1.0 ? 4 : (size < 10.0 ? 3 : 2));
}

QString energyText(double hartree) {
    return energyNumber(hartree * kKcalPerHartree) + QStringLiteral(" kcal/mol, ") +
           energyNumber(hartree * kKjPerHartree) + QStringLiteral(" kJ/mol");
}

// Energy against frame, relative to the lowest; the current frame marked, a click on a point
// goes to its frame.
class EnergyPlot : public QWidget {
public:
    EnergyPlot(std::vector<double> energies, std::function<void(int)> go)
        : energies_(std::move(energies)), go_(std::move(go)) {
        setObjectName(QStringLiteral("energyPlot"));
        setFixedSize(kPlotWidth, kPlotHeight);
        // The extremes start at opposite infinities so that the first finite energy replaces both.
        // If there is none, lowest_ stays infinite, which is what hasEnergies tests.
        lowest_ = std::numeric_limits<double>::infinity();
        highest_ = -lowest_;
        for (double e : energies_)
            if (std::isfinite(e)) {
                lowest_ = std::min(lowest_, e);
                highest_ = std::max(highest_, e);
            }
    }

    // Drops the callback, which holds a pointer to the bar's Widgets; clicks on a plot that is
    // still alive then do nothing.
    void forget() { go_ = nullptr; }
    void setCurrent(int k) {
        current_ = k;
        update();
    }
    bool hasEnergies() const { return std::isfinite(lowest_); }
    // Where frame k's point lies; false for a frame without an energy.
    bool pointOf(int k, QPointF& at) const {
        if (k < 0 || static_cast<std::size_t>(k) >= energies_.size() ||
            !std::isfinite(energies_[static_cast<std::size_t>(k)]))
            return false;
        // Points are spaced by frame number, not by energy: over the 252 pixels of the curve area,
        // five frames lie 63 apart and frame 2 falls at x = 4 + 126 = 130.
        const QRectF area = curveArea();
        const double n = static_cast<double>(energies_.size());
        const double x = n > 1 ? area.left() + area.width() * k / (n - 1) : area.center().x();
        const double span = highest_ - lowest_;
        // The lowest energy lies on the bottom edge and the highest on the top one. When they are
        // equal the fraction is 0, which avoids a division by zero and draws a flat line at the
        // bottom.
        const double f = span > 0 ? (energies_[static_cast<std::size_t>(k)] - lowest_) / span : 0;
        at = QPointF(x, area.bottom() - f * area.height());
        return true;
    }
    // The frame with an energy whose point lies nearest across to x, within reach; -1 none.
    int frameAt(double x) const {
        int best = -1;
        // The limit starts at the reach and shrinks to the best distance so far. Because of the
        // <=, a tie goes to the later frame: with points at 4 and 16, x = 10 gives the second.
        double distance = kPointReach;
        for (int k = 0; k < static_cast<int>(energies_.size()); ++k) {
            QPointF at;
            if (pointOf(k, at) && std::abs(at.x() - x) <= distance) {
                distance = std::abs(at.x() - x);
                best = k;
            }
        }
        return best;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font = p.font();
        font.setPixelSize(10);
        p.setFont(font);
        p.setPen(Qt::black);
        // Both extremes are finite here, because make keeps a plot only when it has at least one
        // energy.
        p.drawText(QRectF(kPlotMargin, 0, width() - 2 * kPlotMargin, kLabelHeight),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("\u0394E 0 to ") + energyText(highest_ - lowest_));
        QPen pen(kCurveColor, 1.0);
        p.setPen(pen);
        QPointF last;
        bool haveLast = false;
        for (int k = 0; k < static_cast<int>(energies_.size()); ++k) {
            QPointF at;
            // A frame without an energy leaves no gap: last stays at the point before it, so with
            // frame 2 missing the line runs from frame 1 to frame 3.
            if (!pointOf(k, at))
                continue;
            if (haveLast)
                p.drawLine(last, at);
            last = at;
            haveLast = true;
        }
        // Drawn after the curve so that the mark lies on top; a current frame without an energy
        // gets none.
        QPointF at;
        if (pointOf(current_, at)) {
            p.setPen(QPen(kCurrentColor, 1.0));
            p.setBrush(kCurrentColor);
            p.drawEllipse(at, 3.0, 3.0);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        const int k = frameAt(event->position().x());
        if (k >= 0 && go_)
            go_(k);
    }
    // Everything but a tooltip request must reach QWidget::event, which passes painting and mouse
    // presses on to the handlers above.
    bool event(QEvent* event) override {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        auto* help = static_cast<QHelpEvent*>(event);
        const int k = frameAt(help->pos().x());
        if (k < 0) {
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("Energy relative to the lowest frame"), this);
            return true;
        }
        // frameAt returns only frames with an energy, so the index is valid and the difference
        // finite. Frames are counted from 1 for the user, as in the bar's text.
        QToolTip::showText(help->globalPos(),
                           QStringLiteral("Frame %1: ").arg(k + 1) +
                               energyText(energies_[static_cast<std::size_t>(k)] - lowest_) +
                               QStringLiteral(" above the lowest"),
                           this);
        return true;
    }

private:
    // For the fixed size of 260 by 40 this is x from 4 to 256 and y from 14 to 36, below the text
    // line.
    QRectF curveArea() const {
        return QRectF(kPlotMargin, kLabelHeight + 2, width() - 2 * kPlotMargin,
                      height() - kLabelHeight - 2 - kPlotMargin);
    }

    std::vector<double> energies_;
    std::function<void(int)> go_;
    double lowest_ = 0.0, highest_ = 0.0;
    int current_ = 0;
};

// The bar is the button's parent, so the button is deleted with it.
QToolButton* button(QWidget* bar, const char* name, QStyle::StandardPixmap icon, const char* tip) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(bar->style()->standardIcon(icon));
    b->setToolTip(QString::fromUtf8(tip));
    b->setAutoRaise(true);
    // The keys stay with the main window.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// The signal handlers capture a pointer to this object, so it must stay at one address and call
// forget before it is destroyed.
struct FrameBar::Widgets {
    HWND window = nullptr;
    FrameBarHost host;
    QPointer<QWidget> bar;
    QPointer<QSlider> slider;
    QPointer<QLabel> label;
    QPointer<QToolButton> play;
    QPointer<EnergyPlot> plot;
    std::vector<QMetaObject::Connection> connections;
    int count = 0;
    int current = 0;
    bool playing = false;

    // The range test lets the buttons ask blindly: "previous" on frame 0 asks for -1 and "next" on
    // the last frame asks for count, and both are dropped.
    void go(int k) {
        if (host.go && k >= 0 && k < count)
            host.go(k);
    }
    void make(const std::vector<double>& energies);
    // Cuts the bar's calls into this object.
    void forget();
};

// Needs count set beforehand, since the slider's range and the label's width come from it.
void FrameBar::Widgets::make(const std::vector<double>& energies) {
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("frameBar"));
    // The window's own colours under the buttons and the text, whatever the frame shows.
    widget->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    QToolButton* first =
        button(widget, "firstFrame", QStyle::SP_MediaSkipBackward, "First frame (Ctrl+Home)");
    QToolButton* previous =
        button(widget, "previousFrame", QStyle::SP_MediaSeekBackward, "Previous frame (Page Up)");
    play = button(widget, "playFrames", QStyle::SP_MediaPlay, "Play");
    QToolButton* next =
        button(widget, "nextFrame", QStyle::SP_MediaSeekForward, "Next frame (Page Down)");
    QToolButton* last =
        button(widget, "lastFrame", QStyle::SP_MediaSkipForward, "Last frame (Ctrl+End)");
    slider = new QSlider(Qt::Horizontal, widget);
    slider->setObjectName(QStringLiteral("frameSlider"));
    slider->setRange(0, count - 1);
    slider->setFocusPolicy(Qt::NoFocus);
    label = new QLabel(widget);
    label->setObjectName(QStringLiteral("frameText"));
    label->setTextFormat(Qt::PlainText);
    // Room for the widest text, so the bar does not move as the frames go by.
    label->setMinimumWidth(
        label->fontMetrics().horizontalAdvance(QStringLiteral("frame %1 of %1").arg(count)) + 4);
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(previous),
                       static_cast<QWidget*>(play.data()), static_cast<QWidget*>(next),
                       static_cast<QWidget*>(last)})
        layout->addWidget(w);
    // The stretch of 1 gives the slider the width that the other widgets leave over.
    layout->addWidget(slider, 1);
    layout->addWidget(label);
    // Created without a parent; addWidget hands it to the bar's widget, and a plot that is not
    // added has no owner and must be deleted here.
    auto* energyPlot = new EnergyPlot(energies, [this](int k) { go(k); });
    if (energyPlot->hasEnergies()) {
        layout->addWidget(energyPlot);
        plot = energyPlot;
    } else {
        delete energyPlot;
    }
    // These connections have no receiver object that would end them with this one, so their
    // handles are kept for forget. The handlers read current and count when clicked, not when
    // built.
    connections.push_back(QObject::connect(first, &QToolButton::clicked, [this] { go(0); }));
    connections.push_back(
        QObject::connect(previous, &QToolButton::clicked, [this] { go(current - 1); }));
    connections.push_back(
        QObject::connect(next, &QToolButton::clicked, [this] { go(current + 1); }));
    connections.push_back(QObject::connect(last, &QToolButton::clicked, [this] { go(count - 1); }));
    connections.push_back(QObject::connect(play, &QToolButton::clicked, [this] {
        if (host.playPause)
            host.playPause();
    }));
    // The test skips a request for the frame that is already current.
    connections.push_back(QObject::connect(slider, &QSlider::valueChanged, [this](int k) {
        if (k != current)
            go(k);
    }));
    bar = widget;
}

FrameBar::FrameBar(HWND window, FrameBarHost host) : widgets_(std::make_unique<Widgets>()) {
    widgets_->window = window;
    widgets_->host = std::move(host);
}

// The bar belongs to the window's frame; it calls nothing of this object once it is gone.
FrameBar::~FrameBar() {
    widgets_->forget();
}

// May run repeatedly: the list is emptied, and disconnecting a handle whose sender Qt has already
// deleted does nothing.
void FrameBar::Widgets::forget() {
    for (const QMetaObject::Connection& c : connections)
        QObject::disconnect(c);
    connections.clear();
    if (plot)
        plot->forget();
}

void FrameBar::setFrames(int count, const std::vector<double>& energies) {
    Widgets& w = *widgets_;
    w.count = count;
    w.current = 0;
    w.playing = false;
    // Cut before the bar is taken down, so that the old widgets can no longer call in while the
    // new state is being set up.
    w.forget();
    if (w.bar)
        SetWindowBar(w.window, nullptr, kBarRow);
    // Cleared by hand because a QPointer turns null only when its widget is really deleted, not
    // when the bar is merely replaced.
    w.bar = nullptr;
    w.slider = nullptr;
    w.label = nullptr;
    w.play = nullptr;
    w.plot = nullptr;
    if (count < 2)
        return;
    w.make(energies);
    // A bar that the window did not take is deleted here; its children go with it, so the pointers
    // turn null and later calls find no bar.
    if (!SetWindowBar(w.window, w.bar, kBarRow)) {
        delete w.bar;
        return;
    }
    setCurrent(0);
}

void FrameBar::setCurrent(int k) {
    Widgets& w = *widgets_;
    // Stored before the test for a bar, so the number is kept even when nothing is displayed.
    w.current = k;
    if (!w.bar)
        return;
    {
        // Showing a frame must not request one. With five frames and k = 7 the slider would clamp
        // to 4, which differs from current, and its handler would call the host.
        const QSignalBlocker quiet(w.slider);
        w.slider->setValue(k);
    }
    w.label->setText(QStringLiteral("frame %1 of %2").arg(k + 1).arg(w.count));
    if (w.plot)
        w.plot->setCurrent(k);
}

// Changes only the display: a click on the button calls the host, and the icon stays as it is
// until this is called. The icon shows what the next click is for, so it is Pause while playing.
void FrameBar::setPlaying(bool playing) {
    Widgets& w = *widgets_;
    w.playing = playing;
    if (!w.play)
        return;
    w.play->setIcon(
        w.play->style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    w.play->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

bool FrameBar::shown() const {
    return widgets_->bar != nullptr;
}

// Gives the label's text, such as "frame 1 of 5", or an empty string when there is no bar.
std::string FrameBar::text() const {
    return widgets_->label ? widgets_->label->text().toStdString() : std::string();
}
