/*
 * The dialog is built lazily: the constructor only starts a clock, and step() creates the dialog
 * at the first call after the delay has passed, then moves its value and pumps events so that a
 * Cancel press is noticed. The delay is the bar's own unless one process-wide override, shared by
 * every bar, is set.
 */
#include "ui/progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QString>
#include <QWidget>

#include "platform/window_seams.h"
#include "ui/progress_seams.h"

namespace {

int& delayOverride() {
    static int milliseconds = -1;
    return milliseconds;
}

} // namespace

void setProgressBarDelay(int milliseconds) {
    delayOverride() = milliseconds;
}

struct ProgressBar::Impl {
    HWND owner = nullptr;
    QString text;
    int total = 0;
    int delay = 0;
    QElapsedTimer clock;
    std::unique_ptr<QProgressDialog> dialog;
};

ProgressBar::ProgressBar(HWND owner, const char* text, int total, int delay)
    : d_(std::make_unique<Impl>()) {
    d_->delay = delay;
    d_->owner = owner;
    d_->text = QString::fromUtf8(text);
    d_->total = total;
    d_->clock.start();
}

ProgressBar::~ProgressBar() = default;

bool ProgressBar::step(int done) {
    // An override of 0 counts as set, so the dialog then appears at the very first step.
    const int delay = delayOverride() >= 0 ? delayOverride() : d_->delay;
    if (!d_->dialog && d_->clock.elapsed() >= delay) {
        QWidget* parent = d_->owner ? FrameWidget(d_->owner) : nullptr;
        d_->dialog = std::make_unique<QProgressDialog>(d_->text, QStringLiteral("Cancel"), 0,
                                                       d_->total, parent);
        d_->dialog->setWindowTitle(QStringLiteral("Kelvane"));
        d_->dialog->setWindowModality(Qt::WindowModal);
        d_->dialog->setMinimumDuration(0);
        // Left on, these two would reset and hide the dialog as soon as done reaches total.
        d_->dialog->setAutoClose(false);
        d_->dialog->setAutoReset(false);
        // Escape rejects the dialog, which only hides it: it cancels as the button does.
        QObject::connect(d_->dialog.get(), &QDialog::rejected, d_->dialog.get(),
                         &QProgressDialog::cancel);
        d_->dialog->show();
    }
    if (!d_->dialog)
        return true;
    d_->dialog->setValue(done);
    // The working caller does not return to the event loop, so clicks are handled during this
    // call; the cancel flag is read after it.
    QCoreApplication::processEvents();
    return !d_->dialog->wasCanceled();
}

bool ProgressBar::shown() const {
    return d_->dialog != nullptr;
}
