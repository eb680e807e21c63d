#include "modalseam.h"

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <QDialog>
#include <QScreen>
#include <QLoggingCategory>
#include <QMutex>
#include <QThread>

Q_DECLARE_LOGGING_CATEGORY(lcBase)

namespace {
QMutex g_lock;
ModalSeam::Answerer g_answerer;
QList<ModalRequest> g_requests;

// Work on this thread that holds boxes.
thread_local int t_holds = 0;

// What waits for the held work to end (GUI thread only).
struct Waiting
{
    bool isBox = false;
    ModalRequest request;
    QPointer<QWidget> asked; // the window the asker named
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    std::function<void()> action;
};
QList<Waiting> g_waiting;
bool g_scheduled = false;
bool g_telling = false;
bool g_standing = false;
ModalRequest g_standingRequest;

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void record(const ModalRequest &r)
{
    QMutexLocker l(&g_lock);
    g_requests.append(r);
}

ModalSeam::Answerer answererNow()
{
    QMutexLocker l(&g_lock);
    return g_answerer;
}

bool answer(const ModalRequest &r, int *result)
{
    record(r);
    const ModalSeam::Answerer a = answererNow();
    if (!a)
        return false;
    *result = a(r);
    return true;
}

// The window a box or dialog stands over: the one the asker names, or, where it names none (the
// facade, a report, a notice told later), the window the operator is in, so that the box comes
// over that window and not in the middle of the screen, away from a window that stands apart (a
// floated window, a window on a second screen).
QWidget *standOver(QWidget *asked)
{
    if (asked || !onGuiThread() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return asked;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// Where a window of that size stands centred over `over`, inside the room of over's screen.
QPoint placedOver(const QWidget *over, const QSize &size)
{
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(over->frameGeometry().center());
    if (const QScreen *screen = over->screen()) {
        const QRect room = screen->availableGeometry();
        placed.moveLeft(qBound(room.left(), placed.left(), qMax(room.left(), room.right() - placed.width() + 1)));
        placed.moveTop(qBound(room.top(), placed.top(), qMax(room.top(), room.bottom() - placed.height() + 1)));
    }
    return placed.topLeft();
}

// A box that its asker gave no window stands over the window the operator is in, placed there
// once its size is known. It is not made that window's child: the window may go while the box
// stands (an alarm window's stay ends), and the box, a question maybe, must not go with it.
class StandingBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;
    QPointer<QWidget> over;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        if (!parentWidget() && over && over->isVisible() && over != this)
            move(placedOver(over, frameGeometry().size()));
    }
};

// Runs a box over its window. The window may go while the box stands (a report run by the box's
// loop closes it), and the box with it: then nothing is deleted twice, and nothing was chosen.
int runBox(const ModalRequest &r, QWidget *parent, QMessageBox::StandardButton defaultButton)
{
    const QPointer<QMessageBox> box(ModalSeam::makeMessageBox(r, parent));
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    const int result = box->exec();
    if (!box)
        return int(QMessageBox::NoButton);
    delete box.data();
    return result;
}

int showBox(const Waiting &w)
{
    // Told later: the window it was to stand over may have gone meanwhile.
    ModalRequest r = w.request;
    if (!r.parent)
        r.parent = standOver(w.asked);
    if (const ModalSeam::Answerer a = answererNow())
        return a(r);
    return runBox(r, w.asked, w.defaultButton);
}

bool sameBox(const ModalRequest &a, const ModalRequest &b)
{
    return a.icon == b.icon && a.title == b.title && a.text == b.text;
}

void tellWaiting()
{
    // A box told earlier stands: its teller goes on once it is closed. Held work running in a
    // nested loop: its end asks again.
    if (g_telling || t_holds > 0)
        return;
    g_telling = true;
    while (!g_waiting.isEmpty() && t_holds == 0) {
        Waiting w = g_waiting.takeFirst();
        if (!w.isBox) {
            w.action();
            continue;
        }
        g_standing = true;
        g_standingRequest = w.request;
        showBox(w);
        g_standing = false;
    }
    g_telling = false;
}

void scheduleTelling()
{
    if (g_scheduled || g_waiting.isEmpty())
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        tellWaiting();
        return;
    }
    g_scheduled = true;
    QMetaObject::invokeMethod(
        app,
        [] {
            g_scheduled = false;
            tellWaiting();
        },
        Qt::QueuedConnection);
}

// A box with one button asks nothing: it can be told later.
bool nothingToChoose(QMessageBox::StandardButtons buttons)
{
    const uint bits = uint(buttons);
    return bits != 0 && (bits & (bits - 1)) == 0;
}
} // namespace

ModalSeam::Hold::Hold()
{
    ++t_holds;
}

ModalSeam::Hold::~Hold()
{
    end();
}

void ModalSeam::Hold::end()
{
    if (!m_held)
        return;
    m_held = false;
    if (--t_holds == 0 && onGuiThread())
        scheduleTelling();
}

bool ModalSeam::held()
{
    return t_holds > 0;
}

void ModalSeam::afterHeldWork(std::function<void()> what)
{
    if (!held() || !onGuiThread()) {
        what();
        return;
    }
    Waiting w;
    w.action = std::move(what);
    g_waiting.append(w);
}

int ModalSeam::messageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                          QMessageBox::StandardButtons buttons, QWidget *parent,
                          QMessageBox::StandardButton defaultButton)
{
    ModalRequest r;
    r.kind = ModalRequest::MessageBox;
    r.icon = icon;
    r.title = title;
    r.text = text;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    r.parent = standOver(parent);
    if (held() && onGuiThread()) {
        if (nothingToChoose(buttons)) {
            const auto told = [&r](const Waiting &w) { return w.isBox && sameBox(w.request, r); };
            if (!(g_standing && sameBox(g_standingRequest, r))
                && std::none_of(g_waiting.cbegin(), g_waiting.cend(), told)) {
                record(r);
                Waiting w;
                w.isBox = true;
                w.request = r;
                w.asked = parent;
                w.defaultButton = defaultButton;
                g_waiting.append(w);
            }
            return int(QMessageBox::StandardButton(uint(buttons)));
        }
        qCWarning(lcBase) << "a question is asked inside work that holds boxes:" << text;
    }
    int result = 0;
    if (answer(r, &result))
        return result;
    return runBox(r, parent, defaultButton);
}

QMessageBox *ModalSeam::makeMessageBox(const ModalRequest &request, QWidget *parent)
{
    // The skin's style sheet gives boxes their frame and background ("QMessageBox").
    auto *box = new StandingBox(request.icon, request.title, request.text, request.buttons, parent);
    // Plain text always: a box's text names what the server and the devices call things, and
    // Qt would take a name holding markup for rich text (its lines run together, a tag's name
    // vanishes, a link opens whatever it names).
    box->setTextFormat(Qt::PlainText);
    box->over = request.parent;
    return box;
}

int ModalSeam::exec(QDialog *dialog)
{
    ModalRequest r;
    r.kind = ModalRequest::Dialog;
    r.title = dialog->windowTitle();
    r.objectName = dialog->objectName();
    // A dialog deleted while it stands (with the window it stood on) is rejected, as Qt's own
    // run of it answers.
    const QPointer<QDialog> guard(dialog);
    // A dialog with no window of its own to stand on, not placed by its caller, comes over the
    // window the operator is in (it is not parented there: a dialog on the caller's stack would
    // be deleted twice with a window that goes while it stands).
    if (!dialog->parentWidget() && !dialog->testAttribute(Qt::WA_Moved))
        placeOverWindowInUse(dialog);
    int result = 0;
    if (answer(r, &result)) {
        if (!guard)
            return QDialog::Rejected;
        dialog->setResult(result);
        return result;
    }
    return dialog->exec();
}

void ModalSeam::placeOverWindowInUse(QWidget *window)
{
    QWidget *over = standOver(nullptr);
    if (!over || over == window || !over->isVisible())
        return;
    // The size its showing would give it.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    window->move(placedOver(over, window->frameGeometry().size()));
}

void ModalSeam::setAnswerer(Answerer answerer)
{
    QMutexLocker l(&g_lock);
    g_answerer = std::move(answerer);
}

QList<ModalRequest> ModalSeam::requests()
{
    QMutexLocker l(&g_lock);
    return g_requests;
}

void ModalSeam::clearRequests()
{
    {
        QMutexLocker l(&g_lock);
        g_requests.clear();
    }
    // Boxes asked and not yet told are forgotten with them.
    if (onGuiThread())
        g_waiting.erase(std::remove_if(g_waiting.begin(), g_waiting.end(), [](const Waiting &w) { return w.isBox; }),
                        g_waiting.end());
}
