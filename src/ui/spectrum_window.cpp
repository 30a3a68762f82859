/*
 * Shows a vibrational spectrum in a Qt window with a plot, a mode list and controls, and writes it
 * out as CSV, PNG or SVG. A changed control leads to recompute, which derives data_ from the modes
 * and the settings; painting, hover text, stick clicks and exports read that same data_. A click
 * on a stick or a list row goes to choose, which marks the mode, tells the host and starts the
 * timer that asks the host for animation steps. Host callbacks may be left empty, so each is
 * tested before its call. The modes are held by reference, so rebuild has to run after they
 * change.
 */
#include "ui/spectrum_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/gdi.h"
#include "platform/ui_seam.h"
#include "ui/spectrum_window_p.h"

namespace {

constexpr int kStepMilliseconds = 50; // the palette's pace
constexpr double kReachPixels = 8.0;  // a stick within this of the mouse is the one meant
constexpr int kPictureWidth = 1200, kPictureHeight = 600;

QString frequencyText(float frequency) {
    return frequency < 0.0f ? QString::number(-frequency, 'f', 2) + "i"
                            : QString::number(frequency, 'f', 2);
}

// Reads the bytes as Latin-1, one character per byte, up to the first null.
QString latin1(const std::string& text) {
    return QString::fromLatin1(text.c_str());
}

// The sticks' file beside the curve's: "name.csv" gives "name-sticks.csv".
std::string sticksPath(const std::string& path) {
    // The extension is matched without regard to case: "a.CSV" gives "a-sticks.csv", while "a.txt"
    // keeps its ending and gives "a.txt-sticks.csv". The length test comes first so that the
    // subtraction in substr cannot wrap; a path of just ".csv" counts as having no extension.
    const std::string csv = ".csv";
    const bool named =
        path.size() > csv.size() && QString::fromStdString(path.substr(path.size() - csv.size()))
                                            .compare(".csv", Qt::CaseInsensitive) == 0;
    return (named ? path.substr(0, path.size() - csv.size()) : path) + "-sticks.csv";
}

// QSaveFile writes to a temporary file and replaces the target only in commit, so a failure leaves
// an existing file as it was.
bool writeText(const std::string& path, const std::string& text) {
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result of write needs no test of its own: commit returns false if an earlier write
    // failed.
    file.write(text.data(), static_cast<qint64>(text.size()));
    return file.commit();
}

QImage plotPicture(const SpectrumData& data, const SpectrumLook& look, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawSpectrum(painter, QRectF(0, 0, width, height), data, look);
    // Painting has to end before the image is handed out, since a painter must not stay active on
    // an image that is being returned.
    painter.end();
    return image;
}

// The steps run in order and stop at the first failure; without a commit the target file is not
// replaced. reason is set only on failure.
bool savePicture(const std::string& path, const QImage& image, std::string& reason) {
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        reason = "The picture cannot be written";
        return false;
    }
    return true;
}

// The plot's canvas over a surface of the platform's drawing calls: painter coordinates, whose
// pixel (i, j) spans i .. i + 1, become the surface's pixel centres.
class SurfaceCanvas final : public PlotCanvas {
public:
    explicit SurfaceCanvas(HDC dc) : dc_(dc) {}
    // Only black or white comes out: a colour of lightness above 127 fills white, any other black.
    // The area is widened to whole pixels, and the null source is enough because these two raster
    // operations read none.
    void fill(const QRectF& area, const QColor& color) override {
        const QRect r = area.toAlignedRect();
        BitBlt(dc_, r.left(), r.top(), r.width(), r.height(), nullptr, 0, 0,
               color.lightness() > 127 ? WHITENESS : BLACKNESS);
    }
    // The smooth flag is left unnamed because it has no effect on this surface.
    void lines(const QVector<QLineF>& lines, const QColor& color, double width, bool) override {
        for (const QLineF& l : lines) {
            MoveTo(dc_, at(l.x1()), at(l.y1()));
            LineToSolid(dc_, at(l.x2()), at(l.y2()), pixels(width), colorOf(color));
        }
    }
    // Moves to the first point, then draws from point to point, each segment starting at the
    // surface's current position. One point alone draws nothing, and an empty polygon makes no
    // call.
    void polyline(const QPolygonF& points, const QColor& color, double width) override {
        for (int i = 0; i < points.size(); ++i) {
            if (i == 0)
                MoveTo(dc_, at(points[i].x()), at(points[i].y()));
            else
                LineToSolid(dc_, at(points[i].x()), at(points[i].y()), pixels(width),
                            colorOf(color));
        }
    }
    void outline(const QRectF& rect, const QColor& color) override {
        // The first corner is repeated at the end so that the outline closes.
        const QPolygonF corners{rect.topLeft(), rect.topRight(), rect.bottomRight(),
                                rect.bottomLeft(), rect.topLeft()};
        polyline(corners, color, 1.0);
    }
    // The parameter at hides the helper of that name, so the position is rounded here without the
    // half-pixel shift that lines get.
    void text(const QPointF& at, const QString& text, const QColor& color) override {
        QString latin = text;
        // The superscript minus has no place in Latin-1 and would be lost in the conversion; the
        // superscript one does have a place and stays.
        latin.replace(QChar(0x207B), QChar('-'));
        const QByteArray bytes = latin.toLatin1();
        SetTextColor(dc_, colorOf(color));
        SetBkMode(dc_, TRANSPARENT);
        // The alignment makes the given point the left end of the baseline, which is what
        // PlotCanvas::text promises; the default would take it as the top left corner.
        SetTextAlign(dc_, TA_LEFT | TA_BASELINE);
        TextOut(dc_, static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y())),
                bytes.constData(), static_cast<int>(bytes.size()));
    }
    // Measures with the application's default font, not with a font asked from dc_.
    QFontMetricsF metrics() const override { return QFontMetricsF(QFont()); }

private:
    // Takes away the half pixel by which painter coordinates lie off the surface's: the centre of
    // pixel 10 is 10.5 for a painter and becomes 10 here.
    static int at(double v) { return static_cast<int>(std::lround(v - 0.5)); }
    // Rounds to whole pixels but never below one, so a thin line stays visible: 0.4 gives 1, 1.6
    // gives 2.
    static int pixels(double width) { return std::max(1, static_cast<int>(std::lround(width))); }
    static COLORREF colorOf(const QColor& c) {
        return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()),
                   static_cast<BYTE>(c.blue()));
    }
    HDC dc_;
};

QString lookTitle(const SpectrumSettings& s) {
    return QString("%1, %2, FWHM %3 cm\u207B\u00B9, scale %4")
        .arg(s.kind == SpectrumKind::Raman ? "Raman" : "IR")
        .arg(s.shape == SpectrumShape::Gaussian ? "Gaussian" : "Lorentzian")
        .arg(s.fwhm)
        .arg(s.scale);
}

// Holds the window through a QPointer because the owner's top-level widget is its Qt parent and
// may delete it first. The pointer is then null, the methods do nothing and the destructor's
// delete has no effect.
class SpectrumViewImpl : public SpectrumView {
public:
    SpectrumViewImpl(HWND owner, const TVibration& modes, SpectrumHost host)
        : window_(new SpectrumWindow(TopLevelWidgetOf(owner), modes, std::move(host))) {}
    ~SpectrumViewImpl() override { delete window_.data(); }
    void show() override {
        if (!window_)
            return;
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    void modesChanged() override {
        if (window_)
            window_->rebuild();
    }
    void currentChanged(int mode) override {
        if (window_)
            window_->markCurrent(mode);
    }

private:
    QPointer<SpectrumWindow> window_;
};

} // namespace

// ------------------------------------------------------------------ plot

SpectrumPlotWidget::SpectrumPlotWidget(SpectrumWindow& window) : QWidget(&window), window_(window) {
    setObjectName("plot");
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setMinimumSize(560, 300);
}

void SpectrumPlotWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawSpectrum(painter, QRectF(rect()), window_.data(), window_.look());
}

// Builds the axes afresh from the rectangle and data that paintEvent also uses, so hits follow the
// plot after a resize or a new setting. The result is an index into data().sticks, not a mode
// number.
int SpectrumPlotWidget::stickAt(double x) const {
    return stickNear(axesFor(QRectF(rect()), window_.data()), window_.data(), x, kReachPixels);
}

// Away from any stick, stickAt gives -1 and describe an empty text, which clears the info line.
void SpectrumPlotWidget::mouseMoveEvent(QMouseEvent* event) {
    window_.showInfo(window_.describe(stickAt(event->position().x())));
}

void SpectrumPlotWidget::mousePressEvent(QMouseEvent* event) {
    const int stick = stickAt(event->position().x());
    // The stick's own mode is passed on, not its index: modes left out of the plot make the two
    // differ.
    if (event->button() == Qt::LeftButton && stick >= 0)
        window_.choose(window_.data().sticks[static_cast<std::size_t>(stick)].mode);
}

void SpectrumPlotWidget::leaveEvent(QEvent*) {
    window_.showInfo(QString());
}

// ---------------------------------------------------------------- window

SpectrumWindow::SpectrumWindow(QWidget* parent, const TVibration& modes, SpectrumHost host)
    : QWidget(parent, Qt::Window), modes_(modes), host_(std::move(host)) {
    setObjectName("SpectrumWindow");
    setWindowTitle("Kelvane - Spectrum");
    plot_ = new SpectrumPlotWidget(*this);
    info_ = new QLabel(this);
    info_->setObjectName("info");
    note_ = new QLabel(this);
    note_->setObjectName("note");
    note_->setWordWrap(true);
    list_ = new QTreeWidget(this);
    list_->setObjectName("modes");
    list_->setRootIsDecorated(false);
    list_->setMinimumHeight(140);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(makeSettings());
    layout->addLayout(makeButtons());
    layout->addWidget(plot_, 3);
    layout->addWidget(info_);
    layout->addWidget(note_);
    layout->addWidget(list_, 1);

    // itemClicked comes from the user's clicks only. The setCurrentItem in markCurrent does not
    // raise it, so marking a mode from the program never starts an animation.
    connect(list_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { choose(item->data(0, Qt::UserRole).toInt()); });
    timer_.setInterval(kStepMilliseconds);
    // The timer only gets its pace and its action here; choose starts it.
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (host_.animate)
            host_.animate(true);
    });
    resize(760, 620);
    // Comes last because it reads the controls and fills the list, note and plot made above.
    rebuild();
}

QHBoxLayout* SpectrumWindow::makeSettings() {
    shape_ = new QComboBox(this);
    shape_->setObjectName("shape");
    // settings() and look() go by position in these boxes, so reordering the entries here means
    // changing the index tests there.
    shape_->addItems({"Lorentzian", "Gaussian"});
    fwhm_ = new QDoubleSpinBox(this);
    fwhm_->setObjectName("fwhm");
    fwhm_->setRange(kFwhmMin, kFwhmMax);
    fwhm_->setDecimals(1);
    fwhm_->setValue(10.0);
    scale_ = new QDoubleSpinBox(this);
    scale_->setObjectName("scale");
    scale_->setRange(kScaleMin, kScaleMax);
    scale_->setDecimals(4);
    scale_->setSingleStep(0.01);
    scale_->setValue(1.0);
    ordinate_ = new QComboBox(this);
    ordinate_->setObjectName("ordinate");
    ordinate_->addItems({"Absorbance", "Transmittance"});
    kind_ = new QComboBox(this);
    kind_->setObjectName("kind");
    kind_->addItems({"IR", "Raman"});

    auto* row = new QHBoxLayout;
    auto labelled = [&](const char* text, QWidget* w) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        // The buddy lets the label's "&" shortcut move the focus to the control.
        label->setBuddy(w);
        row->addWidget(label);
        row->addWidget(w);
    };
    labelled("S&hape", shape_);
    labelled("&Width (FWHM, cm\u207B\u00B9)", fwhm_);
    labelled("Sca&le", scale_);
    labelled("&Y", ordinate_);
    labelled("&Kind", kind_);
    row->addStretch();
    // Connected only now, after the starting values are set: recompute reads all five controls,
    // and an earlier signal would reach pointers not yet assigned.
    for (QComboBox* box : {shape_, ordinate_, kind_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { recompute(); });
    for (QDoubleSpinBox* box : {fwhm_, scale_})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { recompute(); });
    return row;
}

QHBoxLayout* SpectrumWindow::makeButtons() {
    auto* row = new QHBoxLayout;
    auto button = [&](const char* text, const char* name, void (SpectrumWindow::*fn)()) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, fn] { (this->*fn)(); });
        row->addWidget(b);
    };
    button("Export &CSV...", "exportCsv", &SpectrumWindow::exportCsv);
    button("Export &PNG...", "exportPng", &SpectrumWindow::exportPng);
    button("Export S&VG...", "exportSvg", &SpectrumWindow::exportSvg);
    button("&Overlay...", "overlay", &SpectrumWindow::overlay);
    button("&Stop", "stop", &SpectrumWindow::stopAnimation);
    row->addStretch();
    return row;
}

SpectrumWindow::~SpectrumWindow() {
    timer_.stop();
}

SpectrumSettings SpectrumWindow::settings() const {
    SpectrumSettings s;
    s.shape = shape_->currentIndex() == 1 ? SpectrumShape::Gaussian : SpectrumShape::Lorentzian;
    s.fwhm = fwhm_->value();
    s.scale = scale_->value();
    s.kind = kind_->currentIndex() == 1 ? SpectrumKind::Raman : SpectrumKind::Infrared;
    return s;
}

// measured points at the window's own member, or is null when nothing is overlaid, so a look must
// not outlive the window.
SpectrumLook SpectrumWindow::look() const {
    SpectrumLook l;
    l.transmittance = ordinate_->currentIndex() == 1;
    l.current = current_;
    l.measured = measured_.empty() ? nullptr : &measured_;
    l.title = lookTitle(settings());
    return l;
}

// Gives an empty text for -1, for an index past the sticks and for a mode without a frequency.
QString SpectrumWindow::describe(int stick) const {
    if (stick < 0 || static_cast<std::size_t>(stick) >= data_.sticks.size())
        return QString();
    const SpectrumStick& s = data_.sticks[static_cast<std::size_t>(stick)];
    if (static_cast<std::size_t>(s.mode) >= modes_.Frequency.size())
        return QString();
    const bool raman = settings().kind == SpectrumKind::Raman;
    // Modes count from 0 inside and from 1 for the user. The frequency is the unscaled one from
    // the modes; the stick's scaled position is added only if the scale is not 1.
    QString text = QString("Mode %1  %2  %3 cm\u207B\u00B9")
                       .arg(s.mode + 1)
                       .arg(latin1(modeSymmetry(modes_, s.mode)))
                       .arg(frequencyText(modes_.Frequency[static_cast<std::size_t>(s.mode)]));
    if (settings().scale != 1.0)
        text += QString(" (scaled %1)").arg(s.wavenumber, 0, 'f', 2);
    // Sticks of equal height carry no real intensity, so no figure is shown for them.
    if (!data_.equalHeights)
        text += QString("  %1 %2")
                    .arg(s.intensity, 0, 'f', 2)
                    .arg(raman ? "\u00C5\u2074/amu" : "km/mol");
    return text;
}

void SpectrumWindow::fillList() {
    list_->clear();
    const bool raman = hasIntensities(modes_, SpectrumKind::Raman);
    QStringList header{"Mode", "Symmetry", "Frequency (cm\u207B\u00B9)", "IR (km/mol)"};
    if (raman)
        header << "Raman (\u00C5\u2074/amu)";
    list_->setColumnCount(static_cast<int>(header.size()));
    list_->setHeaderLabels(header);
    const bool ir = hasIntensities(modes_, SpectrumKind::Infrared);
    // The smaller of the two counts keeps the loop within Frequency if nModes claims more.
    const int count = std::min<int>(modes_.nModes, static_cast<int>(modes_.Frequency.size()));
    for (int k = 0; k < count; ++k) {
        const std::size_t j = static_cast<std::size_t>(k);
        // Rows are added in mode order, so row k is mode k. markCurrent finds its row by that
        // position, while clicks read the number from the item's UserRole; sorting the list would
        // break the former.
        auto* item = new QTreeWidgetItem(list_);
        item->setData(0, Qt::UserRole, k);
        item->setText(0, QString::number(k + 1));
        item->setText(1, latin1(modeSymmetry(modes_, k)));
        item->setText(2, frequencyText(modes_.Frequency[j]));
        item->setText(3, ir ? QString::number(modes_.IRIntensity[j], 'f', 2) : QString("-"));
        if (raman)
            item->setText(4, QString::number(modes_.RamanActivity[j], 'f', 2));
        for (int c = 0; c < list_->columnCount(); ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void SpectrumWindow::updateNote() {
    QStringList lines;
    if (data_.equalHeights && !data_.sticks.empty())
        lines << kEqualSticksNote;
    if (!data_.imaginary.empty()) {
        QStringList names;
        for (int k : data_.imaginary)
            names << QString("%1 (%2)").arg(k + 1).arg(
                frequencyText(modes_.Frequency[static_cast<std::size_t>(k)]));
        lines << "Imaginary modes, not plotted: " + names.join(", ");
    }
    if (!data_.error.empty())
        lines << latin1(data_.error);
    note_->setText(lines.join("\n"));
}

// Brings the controls in line with the modes before anything is computed: Raman can be picked only
// if the modes have Raman intensities, and a choice of Raman that no longer holds falls back to
// IR.
void SpectrumWindow::rebuild() {
    const bool raman = hasIntensities(modes_, SpectrumKind::Raman);
    // A combo box cannot disable single entries itself, so this goes through its default item
    // model; entry 1 is Raman.
    auto* model = qobject_cast<QStandardItemModel*>(kind_->model());
    if (model && model->item(1))
        model->item(1)->setEnabled(raman);
    if (!raman && kind_->currentIndex() == 1)
        kind_->setCurrentIndex(0);
    fillList();
    current_ = -1;
    // Needed even though the change of kind above already recomputes through its signal, since
    // that change happens only in the fallback.
    recompute();
    markCurrent(modes_.CurrentMode);
}

// Replaces data_ as a whole, so stick indices taken earlier no longer hold. update() only
// schedules the repaint, which then reads the new data.
void SpectrumWindow::recompute() {
    data_ = computeSpectrum(modes_, settings());
    updateNote();
    plot_->update();
}

void SpectrumWindow::markCurrent(int mode) {
    current_ = mode;
    // A mode with no row, such as -1, gives null here; the list then keeps its selection while the
    // plot still takes the new value. The host is not called, so it can report its current mode
    // without an echo.
    if (QTreeWidgetItem* item = list_->topLevelItem(mode)) {
        list_->setCurrentItem(item);
        list_->scrollToItem(item);
    }
    plot_->update();
}

// Ends a running animation before the host gets the new mode, then asks for a first step at once
// instead of waiting for the timer. A mode outside 0 to nModes - 1 changes nothing, not even a
// running animation.
void SpectrumWindow::choose(int mode) {
    if (mode < 0 || mode >= modes_.nModes)
        return;
    if (timer_.isActive() && host_.animate)
        host_.animate(false);
    markCurrent(mode);
    if (host_.chooseMode)
        host_.chooseMode(mode);
    if (host_.animate)
        host_.animate(true);
    // Restarts the interval if the timer was already running, so the next step comes a full 50 ms
    // later.
    timer_.start();
}

// Does nothing unless the timer runs, so the Stop button and closing can both call it and the host
// hears of the end once. The timer stops first, so no step follows the end.
void SpectrumWindow::stopAnimation() {
    if (!timer_.isActive())
        return;
    timer_.stop();
    if (host_.animate)
        host_.animate(false);
}

void SpectrumWindow::showInfo(const QString& text) {
    info_->setText(text);
}

void SpectrumWindow::exportCsv() {
    std::string path;
    if (!host_.chooseFile || !host_.chooseFile("*.csv", true, path))
        return;
    std::ostringstream curve, sticks;
    writeSpectrumCsv(curve, data_);
    writeSticksCsv(sticks, data_, modes_);
    const std::string sticksFile = sticksPath(path);
    // The sticks' file is tried only after the curve's has been written; one message covers a
    // failure of either.
    if ((!writeText(path, curve.str()) || !writeText(sticksFile, sticks.str())) && host_.tell)
        host_.tell("The spectrum cannot be written\n" + path);
}

void SpectrumWindow::exportPng() {
    std::string path, reason;
    if (!host_.chooseFile || !host_.chooseFile("*.png", true, path))
        return;
    // Drawn anew at the fixed picture size, whatever the window's size, but with its current look,
    // red stick and overlay included.
    if (!savePicture(path, plotPicture(data_, look(), kPictureWidth, kPictureHeight), reason) &&
        host_.tell)
        host_.tell(reason + "\n" + path);
}

void SpectrumWindow::exportSvg() {
    std::string path, reason;
    // writeSvg is tested before the file dialog, so the user is not asked for a path that could
    // not be used.
    if (!host_.chooseFile || !host_.writeSvg || !host_.chooseFile("*.svg", true, path))
        return;
    const SpectrumLook shown = look();
    // Captures by reference, this call's locals among them, so the host has to run draw within
    // writeSvg and not keep it for later.
    const auto draw = [&](HDC dc) {
        SurfaceCanvas canvas(dc);
        drawSpectrum(canvas, QRectF(0, 0, kPictureWidth, kPictureHeight), data_, shown);
    };
    if (!host_.writeSvg(path, kPictureWidth, kPictureHeight, draw, reason) && host_.tell)
        host_.tell("The picture cannot be written\n" + path + "\n" + reason);
}

void SpectrumWindow::overlay() {
    std::string path, reason;
    if (!host_.chooseFile || !host_.chooseFile("*.csv *.jdx *.dx", false, path))
        return;
    // Read into a local and swapped in only on success, so a failed read keeps the overlay shown
    // before. data_ does not depend on the overlay, so a repaint is enough.
    MeasuredSpectrum read;
    if (!readMeasuredSpectrum(path, read, reason)) {
        if (host_.tell)
            host_.tell("The measured spectrum cannot be read\n" + path + "\n" + reason);
        return;
    }
    measured_.swap(read);
    plot_->update();
}

void SpectrumWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides the window, which the view can show again, so the timer would otherwise
    // go on asking for steps.
    stopAnimation();
    QWidget::closeEvent(event);
}

// ------------------------------------------------------------------ view

std::unique_ptr<SpectrumView> SpectrumView::create(HWND owner, const TVibration& modes,
                                                   SpectrumHost host) {
    return std::make_unique<SpectrumViewImpl>(owner, modes, std::move(host));
}

bool writeSpectrumPicture(const std::string& path, const SpectrumData& data,
                          const SpectrumSettings& settings, std::string& reason, int width,
                          int height) {
    // The other fields keep their defaults: absorbance, no red stick and no overlay. settings only
    // supplies the title here, so the caller must pass those that data was computed with.
    SpectrumLook look;
    look.title = lookTitle(settings);
    return savePicture(path, plotPicture(data, look, width, height), reason);
}

void drawSpectrumOn(HDC dc, const SpectrumData& data, const SpectrumSettings& settings, int width,
                    int height) {
    SpectrumLook look;
    look.title = lookTitle(settings);
    // The canvas only borrows dc; creating and releasing it stays with the caller.
    SurfaceCanvas canvas(dc);
    drawSpectrum(canvas, QRectF(0, 0, width, height), data, look);
}
