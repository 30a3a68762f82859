#pragma once

// The spectrum window's widgets (Qt), seen by the view that owns it and by tests.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ui/spectrum_plot.h"
#include "ui/spectrum_window.h"

class QComboBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QTreeWidget;

class SpectrumWindow;

// The plot: draws through drawSpectrum; hovering names the nearest stick in the window's
// info line, a click makes its mode current.
class SpectrumPlotWidget : public QWidget {
public:
    explicit SpectrumPlotWidget(SpectrumWindow& window);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int stickAt(double x) const;
    SpectrumWindow& window_;
};

class SpectrumWindow : public QWidget {
public:
    SpectrumWindow(QWidget* parent, const TVibration& modes, SpectrumHost host);
    ~SpectrumWindow() override;

    // Settings from the controls, and the spectrum for them.
    SpectrumSettings settings() const;
    const SpectrumData& data() const { return data_; }
    SpectrumLook look() const;
    const TVibration& modes() const { return modes_; }
    // The text naming a stick (index into data().sticks): mode, symmetry, frequency, intensity.
    QString describe(int stick) const;

    void rebuild();             // the modes changed: list and plot again
    void recompute();           // a setting changed: the plot again
    void markCurrent(int mode); // the list's line and the red stick
    void choose(int mode);      // chosen in the plot or the list: current, and animated
    void stopAnimation();
    void showInfo(const QString& text);

    void exportCsv();
    void exportPng();
    void exportSvg();
    void overlay();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QHBoxLayout* makeSettings(); // the line shape, width, scale, ordinate and kind
    QHBoxLayout* makeButtons();  // exports, overlay and Stop
    void fillList();
    void updateNote();

    const TVibration& modes_;
    SpectrumHost host_;
    SpectrumData data_;
    MeasuredSpectrum measured_;
    int current_ = -1;
    QTimer timer_;
    QComboBox* shape_;
    QDoubleSpinBox* fwhm_;
    QDoubleSpinBox* scale_;
    QComboBox* ordinate_;
    QComboBox* kind_;
    SpectrumPlotWidget* plot_;
    QLabel* info_;
    QLabel* note_;
    QTreeWidget* list_;
};
