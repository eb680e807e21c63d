#pragma once
// The web page of a wall device in a dialog: CQvMatrixContainer for a web matrix, and
// CZMMatrixContainer for a decoder. A page that fails to load is replaced once by the device's
// login page, which carries its user name and password; a device without a usable port gets a
// message in the view instead. The pages keep nothing on disk.
#include <QDialog>
#include <QUrl>

class QWebEngineView;

class CMatrixPageDialog : public QDialog
{
    Q_OBJECT
public:
    // Sized to the window it opens over (its parent's), at most that screen less 20 by 60
    // pixels, and centred on it; done again at each opening.
    void fitToDesktop();
    // Shows the page of the registered device id; runs the dialog modally.
    virtual void setDevice(const QString &id) = 0;

    QWebEngineView *view() const { return m_view; }
    QString deviceId() const { return m_deviceId; }
    // The address last given to the view (the view keeps its old one when a load is refused).
    QUrl requestedUrl() const { return m_requested; }
    // The login page of a device: user and password percent-encoded as path segments.
    static QUrl loginUrl(const QString &ip, int port, const QString &user, const QString &password);

public slots:
    void onLoadFinished(bool ok);
    void openUrlSlot(const QUrl &url);

protected:
    explicit CMatrixPageDialog(QWidget *parent);
    // Remembers the id, loads the first page and runs the dialog.
    void showPage(const QString &id, const QUrl &first);

private:
    // Shows in the view that the device at host has no page to show: it did not answer, or has
    // no usable port for its page.
    void showUnanswered(const QString &host);

    QWebEngineView *m_view;
    QString m_deviceId;
    bool m_fellBack = false;
    QUrl m_requested;
};

class CQvMatrixContainer : public CMatrixPageDialog
{
    Q_OBJECT
public:
    explicit CQvMatrixContainer(QWidget *parent = nullptr);
    // The matrix's own address and web port first.
    void setDevice(const QString &id) override;
};

class CZMMatrixContainer : public CMatrixPageDialog
{
    Q_OBJECT
public:
    explicit CZMMatrixContainer(QWidget *parent = nullptr);
    // The decoder's port 80 first.
    void setDevice(const QString &id) override;
};
