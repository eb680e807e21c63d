#include "cdeccofingpanel.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSpacerItem>
#include <algorithm>
#include <cstring>
#include <memory>

#include <tinyxml.h>

#include "bramlin.h"
#include "cclient.h"
#include "cdecoderdisplaybox.h"
#include "cdigichannelcfgpanel.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "doubleclickguard.h"
#include "cinputdialog.h"
#include "cloadingwidget.h"
#include "cmatrixpagedialog.h"
#include "cmatrixsdkconnect.h"
#include "decodercall.h"
#include "cmatrixtourconfigpanel.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "cnvddevicehandle.h"
#include "ctvwalltreeview.h"
#include "fancymessagebox.h"
#include "modalseam.h"
#include "savedfile.h"
#include "textroom.h"
#include "qtvwallscene.h"
#include "tvwalllog.h"
#include "xmldecoderdocuments.h"
#include "xmlread.h"
#include "xmlnesting.h"
#include "screenplace.h"

namespace {

const int kMaxSchemes = 10;
const int kDepartmentIdRole = Qt::UserRole + 8;

void setInt(TiXmlElement *e, const char *name, long long value)
{
    e->SetAttribute(name, QByteArray::number(value).constData());
}

void setReal(TiXmlElement *e, const char *name, double value)
{
    e->SetAttribute(name, QString::number(value, 'g', 6).toUtf8().constData());
}

void setRect(TiXmlElement *e, double x1, double y1, double x2, double y2)
{
    setReal(e, "X1", x1);
    setReal(e, "Y1", y1);
    setReal(e, "X2", x2);
    setReal(e, "Y2", y2);
}

TiXmlElement *append(TiXmlNode *parent, const char *name)
{
    return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

// Each server numbers its schemes from 1, and keeps them for each user: a scheme's walls are kept
// under the id, the user, and the address and port of the server logged in to. Entries written
// before carry no server; entries of an earlier version name the server but no user.
struct SchemeServer
{
    QString address;
    QString port;
    QString user;
    bool known() const { return !address.isEmpty(); }
};

SchemeServer loggedServer()
{
    const LocalSettings &login = CClient::instance()->localSettings();
    return {login.ServerIP.trimmed(), login.ServerPort.trimmed(), login.UserName};
}

// Ports as the numbers they give ("09000" is 9000); a text that gives none as it stands.
bool samePort(const QString &a, const QString &b)
{
    bool aRead = false;
    bool bRead = false;
    const uint x = a.trimmed().toUInt(&aRead, 10);
    const uint y = b.trimmed().toUInt(&bRead, 10);
    return aRead && bRead ? x == y : a.trimmed() == b.trimmed();
}

bool writtenBefore(const TiXmlElement *e)
{
    return !e->Attribute("Server") && !e->Attribute("Port");
}

bool ofServer(const TiXmlElement *e, const SchemeServer &server)
{
    const char *address = e->Attribute("Server");
    const char *port = e->Attribute("Port");
    return address && port && QString::fromUtf8(address).trimmed().compare(server.address, Qt::CaseInsensitive) == 0
        && samePort(QString::fromUtf8(port), server.port);
}

// Of the server, written before entries named their user.
bool ofServerNoUser(const TiXmlElement *e, const SchemeServer &server)
{
    return server.known() && !e->Attribute("User") && ofServer(e, server);
}

bool ownEntry(const TiXmlElement *e, const SchemeServer &server)
{
    if (!server.known())
        return writtenBefore(e);
    const char *user = e->Attribute("User");
    return user && QString::fromUtf8(user) == server.user && ofServer(e, server);
}

bool hasId(const TiXmlElement *e, int id)
{
    int value = 0;
    return e->QueryIntAttribute("ID", &value) == TIXML_SUCCESS && value == id;
}

// The login's entry (any element name) for the scheme; without one, the first entry of the id
// of its server written before entries named their user, else the first written before entries
// named their server (*before set), which the login takes over.
TiXmlElement *schemeEntry(TiXmlElement *root, int id, const SchemeServer &server, bool *before)
{
    TiXmlElement *older = nullptr;
    TiXmlElement *serverOnly = nullptr;
    for (TiXmlElement *e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (!hasId(e, id))
            continue;
        if (ownEntry(e, server)) {
            *before = false;
            return e;
        }
        if (!serverOnly && ofServerNoUser(e, server))
            serverOnly = e;
        if (!older && writtenBefore(e))
            older = e;
    }
    TiXmlElement *taken = serverOnly ? serverOnly : older;
    *before = taken != nullptr;
    return taken;
}

QByteArray printed(const TiXmlElement *e)
{
    TiXmlPrinter printer;
    e->Accept(&printer);
    return QByteArray(printer.CStr(), int(printer.Size()));
}

void nameServer(TiXmlElement *scheme, const SchemeServer &server)
{
    if (!server.known())
        return;
    scheme->SetAttribute("Server", server.address.toUtf8().constData());
    scheme->SetAttribute("Port", server.port.toUtf8().constData());
    scheme->SetAttribute("User", server.user.toUtf8().constData());
}

using SchemeFile = XmlRead::State;

// Loads the scheme file through the shared reader. A file that is there but does not parse,
// nests deeper than the guard allows or has no root element is unreadable (why says how).
SchemeFile loadSchemeFile(TiXmlDocument &doc, const QString &path, QString *why)
{
    return XmlRead::load(doc, path, why);
}

// The window a box of the panel stands over: the panel's own while it is shown, else the main
// window (the used scheme is applied while the page is built, before it is shown).
QWidget *boxParent(QWidget *panel)
{
    if (panel->window()->isVisible())
        return panel;
    if (auto *main = qobject_cast<QWidget *>(CGlobalRegistry::findObject(QStringLiteral("MainWindow"))))
        return main;
    return panel;
}

std::unique_ptr<TiXmlElement> copyOf(const TiXmlElement *e)
{
    if (!e)
        return nullptr;
    TiXmlNode *copy = e->Clone();
    return std::unique_ptr<TiXmlElement>(copy ? copy->ToElement() : nullptr);
}

// The row of scheme buttons: as wide as its buttons where the page has the room, narrower with a
// sideways scroll bar under them where it has not, so that the page never needs more width for
// more schemes (or longer names) and its own buttons stay in sight.
class SchemeStrip : public QScrollArea
{
public:
    explicit SchemeStrip(QWidget *parent)
        : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("SchemeStrip"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("SchemeRow"));
        m_row = new QHBoxLayout(row);
        m_row->setContentsMargins(0, 0, 0, 0);
        setWidget(row);
        viewport()->setAutoFillBackground(false);
        // The bar's room is taken under the buttons while it shows.
        horizontalScrollBar()->installEventFilter(this);
        // The button kept in sight is found again where the row lays it out, and where the row's
        // width or the strip's room changes.
        row->installEventFilter(this);
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &SchemeStrip::showKept);
    }

    QHBoxLayout *row() const { return m_row; }

    // The button is scrolled into sight now and whenever the row's room or width changes, until
    // another one is given.
    void keepInSight(QWidget *button)
    {
        m_kept = button;
        showKept();
    }

    QSize sizeHint() const override
    {
        const QSize buttons = widget()->sizeHint();
        return QSize(buttons.width(), buttons.height() + barHeight());
    }
    QSize minimumSizeHint() const override
    {
        const QSize buttons = widget()->minimumSizeHint();
        return QSize(qMin(buttons.width(), kLeastWidth), buttons.height() + barHeight());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == horizontalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            updateGeometry();
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            // As wide as its buttons: the page's row gives it room again as they come and go.
            updateGeometry();
            QMetaObject::invokeMethod(this, &SchemeStrip::showKept, Qt::QueuedConnection);
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    void showKept()
    {
        if (m_kept && m_kept->parentWidget() == widget() && !m_kept->isHidden())
            ensureWidgetVisible(m_kept, 0, 0);
    }

    static constexpr int kLeastWidth = 80;
    QPointer<QWidget> m_kept;
    int barHeight() const
    {
        return horizontalScrollBar()->isVisibleTo(this) ? horizontalScrollBar()->sizeHint().height() : 0;
    }
    QHBoxLayout *m_row;
};

} // namespace

// ---- CSchemeButton ----

CSchemeButton::CSchemeButton(const QString &text, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("CSchemeButton"));
    setCheckable(true);
    setFixedWidth(80);
    m_name = text;
    fitName();
    keepTextRoom(this, Qt::Horizontal);
    connect(this, &QToolButton::clicked, this, &CSchemeButton::onBtnClicked);
}

bool CSchemeButton::event(QEvent *event)
{
    // Measured again in the font the button takes (the skin's, at the screen's DPI), before the
    // room for its text is.
    if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitName();
    return QToolButton::event(event);
}

// A name of up to 160 px (at 96 DPI) shows whole; a longer one ends in an ellipsis and shows
// whole as the button's tip, so that one button never needs more than the scheme row has.
void CSchemeButton::fitName()
{
    const QString shown = fontMetrics().elidedText(m_name, Qt::ElideRight, fontScaled(this, 160));
    // The name is the document's text: an "&" in it is shown, not taken for a shortcut key that
    // would choose (and apply) the scheme.
    setText(QString(shown).replace(QLatin1Char('&'), QLatin1String("&&")));
    setToolTip(shown == m_name ? QString() : plainTip(m_name));
}

void CSchemeButton::onBtnClicked()
{
    emit sig_clicked(this);
}

// ---- CDecCofingPanel ----

CDecCofingPanel::CDecCofingPanel(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
    m_createLayoutPanel->hide();
    m_tourEdiorPanel->hide();
    m_programs = CClient::instance()->preProgramManager();

    buildDeviceTrees();
    m_drawer->setFixedWidth(175);
    m_drawer->addItem(CInitLanguage::text(LANGKEY("Title.Decoder")), m_orgTree);
    m_drawer->addItem(CInitLanguage::text(LANGKEY("Title.TVWall")), m_deviceList);
    m_drawer->setCurrentItem(1);

    m_scene = new QTVWallScene;
    m_scene->setSceneRect(0, 0, 2000, 1000);
    view->setScene(m_scene);
    // The view has no scroll bars: it keeps the scene's top-left corner, where the boxes are.
    view->setTransformationAnchor(QGraphicsView::NoAnchor);
    view->setResizeAnchor(QGraphicsView::NoAnchor);
    for (QScrollBar *bar : {view->horizontalScrollBar(), view->verticalScrollBar()})
        connect(bar, &QScrollBar::rangeChanged, bar, [bar](int min, int) { bar->setValue(min); });
    auto *strip = new SchemeStrip(TVWallTop);
    m_schemeStrip = strip;
    m_schemeRow = strip->row();
    horizontalLayout_3->addWidget(strip);
    m_spacer = new QSpacerItem(100, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_3->addSpacerItem(m_spacer);

    CClient *client = CClient::instance();
    client->loadDecoderPreProgram();
    loadSchemeButtons();
    m_sentPrograms = programsText();

    m_lbScheme->setText(CInitLanguage::text(LANGKEY("Decoder.Scheme")));
    m_btnNew->setText(CInitLanguage::text(LANGKEY("Decoder.New")));
    m_btnModify->setText(CInitLanguage::text(LANGKEY("Decoder.Modify")));
    m_btnDelete->setText(CInitLanguage::text(LANGKEY("Decoder.Delete")));
    m_btnSave->setText(CInitLanguage::text(LANGKEY("Decoder.save")));
    for (QPushButton *button : {m_btnNew, m_btnModify, m_btnDelete, m_btnSave})
        keepTextRoom(button);

    connect(m_btnNew, &QPushButton::clicked, this, &CDecCofingPanel::onNewScheme);
    connect(m_btnModify, &QPushButton::clicked, this, [this] { onModify(true); });
    connect(m_btnDelete, &QPushButton::clicked, this, &CDecCofingPanel::onRemoveScheme);
    DoubleClickGuard::install(m_btnDelete);
    connect(m_btnSave, &QPushButton::clicked, this, [this] {
        const QList<PreProgramWnd> start = m_editStart;
        const bool wasUnsaved = m_unsaved;
        if (onSavePreProgram(true) != CClient::PreProgramHeldBack)
            return;
        // Kept here by the operator (another workstation changed the scheme too): still edited.
        onModify(true);
        m_editStart = start;
        m_unsaved = wasUnsaved;
    });
    if (auto *save = m_createLayoutPanel->findChild<QToolButton *>(QStringLiteral("m_btnSave")))
        connect(save, &QToolButton::clicked, this, &CDecCofingPanel::onSaveLayout);
    connect(m_scene, &QTVWallScene::doubleClicked, this, &CDecCofingPanel::onBoxDoubleClicked);
    connect(m_scene, &QTVWallScene::rightClicked, this, &CDecCofingPanel::onBoxRightClicked);
    connect(client, &CClient::deviceStatusChanged, m_scene, &QTVWallScene::onDecoderStatusChanged);
    connect(client, &CClient::matrixDeviceTitleChanged, m_scene, &QTVWallScene::onTitleChanged);
    connect(client, &CClient::matrixDeviceRemoved, m_scene, &QTVWallScene::onMatrixDeviceRemoved);
    // A box's decoder may come with the organisation later (a department loaded when expanded).
    connect(client, &CClient::organisationChanged, m_scene, &QTVWallScene::refreshTitles);
    // An upload put this page's edits onto another workstation's: the bar shows what went up.
    connect(client, &CClient::preProgramsAboutToMerge, this, [this] { m_mergedShown = dropSchemeBar(); });
    // The scheme in use is the document's as merged (asked where both sides chose one).
    connect(client, &CClient::preProgramsMerged, this, [this] {
        int32_t inUse = m_mergedShown;
        for (const DecoderPreProgram *program : m_programs->Programs())
            if (program->used) {
                inUse = program->id;
                break;
            }
        showSchemeBar(inUse);
    });
    // The scheme file keeps a scheme's walls by its id.
    connect(client, &CClient::preProgramRenumbered, this, &CDecCofingPanel::moveSchemeFile);
    // Logged in again: the pre-programs that could not be fetched are fetched now.
    connect(client, &CClient::cmsServerStatus, this, [this](int status) {
        if (status != 0)
            refetchUnreadPrograms(isVisible());
    });
}

CDecCofingPanel::~CDecCofingPanel()
{
    view->setScene(nullptr);
    delete m_scene;
}

QString CDecCofingPanel::schemeFilePath()
{
    return CInitLanguage::instance()->appPath() + QStringLiteral("/MatrixScheme.xml");
}

bool CDecCofingPanel::multiScheme() const
{
    return CClient::instance()->localSettings().MatrixMultiScheme;
}

void CDecCofingPanel::buildDeviceTrees()
{
    m_orgTree = new CMyFilterTreeView(this);
    // The decoders of the organisation (devices with digital channels), placed on the scene
    // and opened in the display box from here.
    m_orgTree->setModel(CClient::instance()->decoderDeviceModel());
    m_orgTree->viewport()->installEventFilter(this);
    m_orgTree->expand();
    m_orgTree->setDragEnabled(true);
    m_orgTree->setDragDropMode(QAbstractItemView::DragOnly);
    m_deviceList = new CTVWallTreeView(m_drawer);
    tipCutTexts(m_orgTree);
    tipCutTexts(m_deviceList->list());
    connect(m_orgTree, &CMyFilterTreeView::namesWidthChanged, this, &CDecCofingPanel::fitDrawerWidth);
    connect(m_deviceList->list(), &CMyFilterTreeView::namesWidthChanged, this, &CDecCofingPanel::fitDrawerWidth);
}

void CDecCofingPanel::fitDrawerWidth()
{
    // 175 px, or as wide as the names of either list need up to half as wide again (a longer
    // name is cut, its whole text the row's tip), or as the add button's text needs.
    const int width = std::max({boundedNamesWidth(m_orgTree, 175, m_orgTree->namesWidth()),
                                boundedNamesWidth(m_deviceList->list(), 175, m_deviceList->list()->namesWidth()),
                                30 + m_deviceList->addButton()->sizeHint().width()});
    m_drawer->setFixedWidth(width);
    m_deviceList->list()->setFixedWidth(width);
}

void CDecCofingPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (!event->spontaneous()) {
        // Shown as a page of the window as well as on its own: a fetch that failed is made again.
        refetchUnreadPrograms(true);
        // A bar built again while the page was away is laid out now.
        showChosenButton();
        if (m_digiDialog && m_channelDialogWasVisible) {
            m_channelDialogWasVisible = false;
            m_digiDialog->show();
        }
    }
    fitDrawerWidth();
}

CSchemeButton *CDecCofingPanel::addSchemeButton(DecoderPreProgram *program)
{
    auto *button = new CSchemeButton(program->name, this);
    button->setData(program);
    m_buttons.append(button);
    connect(button, &CSchemeButton::sig_clicked, this, &CDecCofingPanel::onSchemeButtonClicked);
    return button;
}

void CDecCofingPanel::insertSchemeButton(CSchemeButton *button)
{
    m_schemeRow->addWidget(button);
    if (button == m_selected)
        showChosenButton();
}

// The chosen scheme's button is kept in the row's sight, also as the row lays out its buttons.
void CDecCofingPanel::showChosenButton()
{
    static_cast<SchemeStrip *>(m_schemeStrip)->keepInSight(m_buttons.contains(m_selected) ? m_selected : nullptr);
}

void CDecCofingPanel::loadSchemeButtons(bool apply)
{
    const QList<DecoderPreProgram *> programs = m_programs->Programs();
    if (programs.isEmpty()) {
        m_btnNew->show();
        m_btnModify->hide();
        m_btnSave->hide();
        m_btnDelete->hide();
        return;
    }
    for (DecoderPreProgram *program : programs) {
        CSchemeButton *button = addSchemeButton(program);
        insertSchemeButton(button);
        // One scheme is in use: of a document that marks more (another writer's), the first,
        // and only it goes to the wall.
        if (program->used && m_current)
            program->used = false;
        if (program->used) {
            m_scene->loadProgram(program);
            if (apply) {
                selectScheme(button);
            } else {
                button->setChecked(true);
                m_selected = button;
            }
            m_current = program;
        }
    }
    showChosenButton();
    onModify(false);
}

void CDecCofingPanel::holdRefetch()
{
    ++m_refetchHold;
}

void CDecCofingPanel::releaseRefetch()
{
    if (--m_refetchHold > 0 || !m_refetchWanted)
        return;
    m_refetchWanted = false;
    // After the step that held it has returned to its caller (a button's click, a menu).
    QMetaObject::invokeMethod(
        this, [this] { refetchUnreadPrograms(isVisible()); }, Qt::QueuedConnection);
}

int CDecCofingPanel::refetchUnreadPrograms(bool tell)
{
    CClient *client = CClient::instance();
    if (client->preProgramRead() || m_editMode || m_unsaved)
        return 0;
    // A step of the page holds a program across a wait (a scheme applied, a box): the fetch,
    // which frees the programs and their buttons, comes when it has ended.
    if (m_refetchHold > 0) {
        m_refetchWanted = true;
        return 0;
    }
    const int32_t shown = dropSchemeBar();
    const int fetched = client->loadDecoderPreProgram();
    showSchemeBar(shown);
    m_sentPrograms = programsText();
    if (client->preProgramRead())
        return 0;
    // Told at once, not first at a Save: the bar shows none of the server's schemes.
    if (tell)
        FancyMessageBox::showMessage(
            QStringLiteral("%1 (%2)").arg(CInitLanguage::text(LANGKEY("TvWall.Schemes not fetched"))).arg(fetched));
    return fetched < 0 ? fetched : -1;
}

int32_t CDecCofingPanel::dropSchemeBar()
{
    const int32_t shown = m_current ? m_current->id : -1;
    // The buttons and the scene hold the programs a new read replaces: they go first.
    for (CSchemeButton *button : qAsConst(m_buttons))
        retireButton(button);
    m_buttons.clear();
    m_selected = nullptr;
    m_current = nullptr;
    m_beforeNew = nullptr;
    m_scene->clear();
    return shown;
}

void CDecCofingPanel::showSchemeBar(int32_t shown)
{
    // Shown, not applied: the wall keeps what it shows until a scheme is chosen.
    loadSchemeButtons(false);
    // The scheme chosen before stays chosen when the document still holds it.
    markShown(shown);
}

void CDecCofingPanel::markShown(int32_t shown)
{
    for (CSchemeButton *button : qAsConst(m_buttons)) {
        DecoderPreProgram *program = button->data();
        if (!program || program->id != shown || program == m_current)
            continue;
        // Shown only: which scheme is in use stays as the document holds it, to be chosen by
        // the operator.
        if (m_selected)
            m_selected->setChecked(false);
        button->setChecked(true);
        m_selected = button;
        m_current = program;
        m_scene->loadProgram(program);
        showChosenButton();
    }
}

// The chosen scheme's button leaves the bar.
void CDecCofingPanel::dropSelectedButton()
{
    if (m_selected) {
        m_buttons.removeOne(m_selected);
        retireButton(m_selected);
    }
    m_selected = nullptr;
}

// A button leaves the bar at once, and is deleted once the event that reached here is over: the
// click of a scheme button can be the one that drops the bar (a merge inside its settle), and
// the button's own release handler goes on after its click.
void CDecCofingPanel::retireButton(CSchemeButton *button)
{
    m_schemeRow->removeWidget(button);
    button->hide();
    button->disconnect(this);
    button->setData(nullptr);
    button->deleteLater();
}

// The one question about a scheme's edits not saved, with the answers the caller offers.
int CDecCofingPanel::askSchemeUnsaved(QMessageBox::StandardButtons buttons, QWidget *parent)
{
    return ModalSeam::messageBox(
        QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
        CInitLanguage::text(LANGKEY("Tip.Current Scheme has not been saved, do you want to save it or not?")), buttons,
        parent);
}

bool CDecCofingPanel::selectScheme(CSchemeButton *button)
{
    holdRefetch();
    const auto release = qScopeGuard([this] { releaseRefetch(); });
    // The scheme shown but not in use (shown after a Delete or a read) is chosen by its click,
    // outside edit mode.
    if (button == m_selected && (!button || !button->data() || button->data()->used || m_editMode)) {
        if (button)
            button->setChecked(true);
        return true;
    }
    // Edits of the scheme left (a new scheme too) are saved or let go before the switch, as at
    // the quit; cancelled, or not saved, the page stays on the scheme with its edits.
    const int32_t wanted = button && button->data() ? button->data()->id : -1;
    if (!settleSchemeEdits(this)) {
        for (CSchemeButton *b : qAsConst(m_buttons))
            b->setChecked(b == m_selected);
        return false;
    }
    // The save may have put this page's schemes onto another workstation's: the bar was shown
    // again with new buttons and programs. The scheme chosen is found again by its id; gone
    // there, the page shows what the bar shows now.
    if (!m_buttons.contains(button)) {
        button = nullptr;
        for (CSchemeButton *b : qAsConst(m_buttons))
            if (b->data() && b->data()->id == wanted)
                button = b;
        if (!button || button == m_selected) {
            for (CSchemeButton *b : qAsConst(m_buttons))
                b->setChecked(b == m_selected);
            return true;
        }
    }
    for (CSchemeButton *b : qAsConst(m_buttons))
        b->setChecked(false);
    button->setChecked(true);
    m_selected = button;
    showChosenButton();

    if (DecoderPreProgram *program = button->data()) {
        // The one scheme in use, whichever the document marked before.
        for (DecoderPreProgram *other : m_programs->Programs())
            other->used = other == program;
        m_scene->loadProgram(program);
        m_current = program;
        onModify(m_newSchemeInEdit);
    } else {
        m_scene->clear();
        m_current = nullptr;
        m_newSchemeInEdit = false;
        onModify(false);
    }
    applyScheme(m_current);
    return true;
}

void CDecCofingPanel::onSchemeButtonClicked(CSchemeButton *pButton)
{
    if (pButton)
        selectScheme(pButton);
}

void CDecCofingPanel::onNewScheme()
{
    if (m_buttons.size() >= kMaxSchemes) {
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Scheme can not more than %1")).arg(kMaxSchemes));
        return;
    }
    // The scheme edited now is saved or let go first: the new one takes its place.
    if (!settleSchemeEdits(this))
        return;
    bool ok = false;
    const QString name = CInputDialog::getText(this, CInitLanguage::text(LANGKEY("New Scheme")), CInitLanguage::text(LANGKEY("Scheme Name:")),
                                               QLineEdit::Normal, CInitLanguage::text(LANGKEY("New Scheme")), &ok);
    if (!ok || name.isEmpty())
        return;
    DecoderPreProgram *program = m_programs->Add(name);
    if (!program)
        return;
    m_newSchemeInEdit = true;
    // A new scheme's edits that are let go take the scheme with them, back to this one.
    m_beforeNew = m_current;
    m_inUseBeforeNew = -1;
    for (const DecoderPreProgram *other : m_programs->Programs())
        if (other->used && m_inUseBeforeNew == -1)
            m_inUseBeforeNew = other->id;
    CSchemeButton *button = addSchemeButton(program);
    selectScheme(button);
    insertSchemeButton(button);
    m_unsaved = true;
}

void CDecCofingPanel::onModify(bool bModify)
{
    if (bModify && !m_editMode) {
        m_editStart.clear();
        if (m_current)
            for (const PreProgramWnd *w : qAsConst(m_current->windows))
                if (w)
                    m_editStart.append(*w);
    }
    m_btnNew->setVisible(!bModify);
    m_btnDelete->setVisible(!bModify);
    m_btnModify->setVisible(!bModify);
    m_btnSave->setVisible(bModify);
    m_scene->setEditable(bModify);
    m_editMode = bModify;
}

int CDecCofingPanel::onSavePreProgram(bool bHandle)
{
    holdRefetch();
    const auto release = qScopeGuard([this] { releaseRefetch(); });
    m_btnNew->show();
    m_btnModify->show();
    m_btnDelete->show();
    m_btnSave->hide();
    m_newSchemeInEdit = false;
    m_editMode = false;
    m_unsaved = false;
    m_scene->setEditable(false);

    // The scheme saved, by its id: a merge shows the bar again with new programs and the scheme
    // the server holds in use (maybe another workstation's choice), and a scheme added here may
    // go up under another id.
    CClient *client = CClient::instance();
    const bool saving = m_current != nullptr;
    int32_t savedId = saving ? m_current->id : 0;
    // The scheme's boxes that found their decoders by an address changed here since go up with
    // the address each has now.
    if (saving && bHandle)
        for (PreProgramWnd *entry : qAsConst(m_current->windows))
            if (entry)
                CDecoderItem::takeCurrentAddress(*entry);
    const QMetaObject::Connection renumbered =
        connect(client, &CClient::preProgramRenumbered, this, [&savedId](int from, int to) {
            if (from == savedId)
                savedId = to;
        });
    const int result = client->saveDecoderPreProgram();
    disconnect(renumbered);
    qCDebug(lcTvWall) << "pre-programs uploaded" << result;
    // Cancelled at the merge question: nothing is saved, the file neither.
    if (result == CClient::PreProgramHeldBack)
        return result; // the operator kept the edits here
    // The file records the walls of the scheme the operator saved, whichever the bar shows now.
    if (saving)
        saveSchemeFile(m_programs->FindById(savedId));
    if (result >= 0)
        m_sentPrograms = programsText();
    if (result == CClient::PreProgramNotRead) {
        // Also after a removal: the operator learns that the server keeps its schemes.
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(QStringLiteral(LANGKEY("TvWall.Schemes not read whole"))), QMessageBox::Ok);
        return result;
    }
    // A removal's upload is silent when it succeeds; its failure is told like the save's.
    if (!bHandle && result >= 0)
        return result;
    // The server held the schemes as they are here: nothing went up, and nothing is told, as
    // when the page is left with nothing to send.
    if (result == CClient::PreProgramUnchanged)
        return result;
    if (result < 0) {
        ModalSeam::messageBox(QMessageBox::Critical, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Upload Failed!")) + CInitLanguage::text(LANGKEY("error:%1")).arg(result), QMessageBox::Ok);
    } else {
        ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Upload successfully!")), QMessageBox::Ok | QMessageBox::Cancel);
    }
    return result;
}

bool CDecCofingPanel::hasUnsavedScheme() const
{
    if (!m_editMode || !m_current)
        return false;
    if (m_unsaved)
        return true;
    QList<PreProgramWnd> now;
    for (const PreProgramWnd *w : qAsConst(m_current->windows))
        if (w)
            now.append(*w);
    if (now.size() != m_editStart.size())
        return true;
    for (int i = 0; i < now.size(); ++i)
        if (now.at(i).devID != m_editStart.at(i).devID || now.at(i).rect != m_editStart.at(i).rect)
            return true;
    return false;
}

bool CDecCofingPanel::hasUnsavedWork() const
{
    return hasUnsavedScheme() || (m_digiDialog && m_digiDialog->hasUnsavedEdits());
}

int CDecCofingPanel::saveSchemeEdits()
{
    const QList<PreProgramWnd> start = m_editStart;
    const bool wasUnsaved = m_unsaved;
    const int result = onSavePreProgram(true);
    if (result < 0) {
        // Not on the server: the edits stay pending, to be saved or let go.
        onModify(true);
        m_editStart = start;
        m_unsaved = wasUnsaved;
    }
    return result;
}

void CDecCofingPanel::discardSchemeEdits()
{
    if (!m_current)
        return;
    if (m_unsaved) {
        // Never saved: the new scheme goes, and the scheme current before it is shown again.
        m_scene->clear();
        m_programs->RemoveNew(m_current->id);
        m_current = nullptr;
        dropSelectedButton();
        DecoderPreProgram *before = m_programs->Programs().contains(m_beforeNew) ? m_beforeNew : nullptr;
        for (CSchemeButton *b : qAsConst(m_buttons)) {
            b->setChecked(before && b->data() == before);
            if (before && b->data() == before)
                m_selected = b;
        }
        // The scheme in use before the new one took its mark is in use again.
        bool marked = false;
        for (const DecoderPreProgram *program : m_programs->Programs())
            marked = marked || program->used;
        if (!marked)
            if (DecoderPreProgram *was = m_programs->FindById(m_inUseBeforeNew))
                was->used = true;
        if (before) {
            m_scene->loadProgram(before);
            m_current = before;
            showChosenButton();
        }
    } else {
        m_scene->clear();
        qDeleteAll(m_current->windows);
        m_current->windows.clear();
        for (const PreProgramWnd &w : qAsConst(m_editStart))
            m_current->windows.append(new PreProgramWnd(w));
        m_scene->loadProgram(m_current);
    }
    m_unsaved = false;
    m_newSchemeInEdit = false;
    m_beforeNew = nullptr;
    onModify(false);
    if (m_buttons.isEmpty()) {
        m_btnModify->hide();
        m_btnDelete->hide();
    }
}

void CDecCofingPanel::askAboutSchemeEdits()
{
    if (isVisible() || !hasUnsavedScheme())
        return;
    const int answer = askSchemeUnsaved(QMessageBox::Apply | QMessageBox::Discard, window());
    if (answer == QMessageBox::Apply)
        saveSchemeEdits();
    else
        discardSchemeEdits();
}

bool CDecCofingPanel::settleEditsBeforeQuit()
{
    if (m_digiDialog && !m_digiDialog->settleEditsBeforeQuit()) {
        bringForward(m_digiDialog);
        return false;
    }
    return settleSchemeEdits(window());
}

bool CDecCofingPanel::settleSchemeEdits(QWidget *parent)
{
    if (!hasUnsavedScheme())
        return true;
    const int answer = askSchemeUnsaved(QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel, parent);
    if (answer == QMessageBox::Apply)
        return saveSchemeEdits() >= 0;
    if (answer == QMessageBox::Discard) {
        discardSchemeEdits();
        return true;
    }
    return false;
}

void CDecCofingPanel::onRemoveScheme()
{
    if (!m_current)
        return;
    holdRefetch();
    const auto release = qScopeGuard([this] { releaseRefetch(); });
    // The scheme is every workstation's: nothing brings it back once the server lets it go. The
    // programs are not fetched again while this is asked.
    const int answer = ModalSeam::messageBox(QMessageBox::Question, CInitLanguage::text(LANGKEY("System.Prompt")),
                                             CInitLanguage::text(LANGKEY("Tip.Really delete?")),
                                             QMessageBox::Yes | QMessageBox::No, this, QMessageBox::No);
    if (answer != QMessageBox::Yes || !m_current)
        return;
    const int32_t removed = m_current->id;
    // Out of the document for the upload, deleted once the server has let it go.
    std::unique_ptr<DecoderPreProgram> taken(m_programs->Take(removed));
    m_current = nullptr;
    dropSelectedButton();
    // The scene still shows the removed program's boxes: let it forget them first.
    m_scene->clear();
    // The scheme's walls go with it once the server has let it go: its id is not given again.
    // Another workstation's change of it, kept at the merge question, keeps it on the server,
    // on the bar and in the scheme file.
    const int result = onSavePreProgram(false);
    if (result >= 0) {
        if (m_programs->FindById(removed)) {
            markShown(removed);
            return;
        }
        forgetSchemeFile(removed);
    } else if (m_programs->FindById(removed)) {
        // Not stored, after an answer that kept the other workstation's scheme: the page holds
        // it again, and shows it chosen, as the wall does.
        markShown(removed);
        return;
    } else if (taken && m_programs->GiveBack(taken.get())) {
        // Refused (told): the server keeps the scheme, and so does the page, selected in its place.
        DecoderPreProgram *program = taken.release();
        CSchemeButton *button = addSchemeButton(program);
        // In its place by id, as the bar is built: the save may have shown the bar again with
        // another workstation's schemes, so the place it had before says nothing now.
        int place = 0;
        while (place < m_buttons.size() - 1 && m_buttons.at(place)->data()
               && m_buttons.at(place)->data()->id < program->id)
            ++place;
        if (place < m_buttons.size() - 1) {
            m_buttons.move(m_buttons.size() - 1, place);
            m_schemeRow->insertWidget(m_schemeRow->indexOf(m_buttons.at(place + 1)), button);
        } else {
            insertSchemeButton(button);
        }
        for (CSchemeButton *b : qAsConst(m_buttons))
            b->setChecked(b == button);
        m_selected = button;
        m_current = program;
        m_scene->loadProgram(program);
        showChosenButton();
        return;
    }
    if (m_buttons.isEmpty()) {
        m_newSchemeInEdit = false;
        onModify(false);
        m_btnModify->hide();
        m_btnDelete->hide();
    } else if (!m_current) {
        // The page shows the scheme the server holds in use (another workstation's choice), or
        // else the first one: shown, not chosen, so that it goes neither to the wall nor, at the
        // page's leave, to the server over another workstation's choice.
        int32_t shown = m_buttons.first()->data() ? m_buttons.first()->data()->id : -1;
        for (const DecoderPreProgram *program : m_programs->Programs())
            if (program->used) {
                shown = program->id;
                break;
            }
        markShown(shown);
    }
}

void CDecCofingPanel::onSaveLayout() {}

QByteArray CDecCofingPanel::programsText() const
{
    QByteArray text(1 << 20, '\0');
    int printed = 0;
    if (m_programs->Serialize(text.data(), text.size(), &printed) < 0 || printed < 0 || printed > text.size())
        return QByteArray();
    text.truncate(printed);
    return text;
}

// ---- The scheme file ----

void CDecCofingPanel::saveSchemeFile(DecoderPreProgram *program)
{
    if (!program || !multiScheme())
        return;
    // The walls first (replies of the decoders, a box about a wall not read): the file is read
    // after them, at the write, so that what another program of this folder wrote into it
    // meanwhile stays.
    const SchemeWalls walls = readWalls(program);
    const QString file = schemeFilePath();
    TiXmlDocument doc;
    QString why;
    SchemeFile state = loadSchemeFile(doc, file, &why);
    if (state == SchemeFile::Unreadable) {
        // Set aside rather than overwritten or left to refuse every save.
        qCWarning(lcTvWall) << "cannot read" << file << "-" << why;
        // An older copy set aside earlier, holding other bytes, stays as it is.
        const QString aside = SavedFile::asidePath(file, damagedSchemeFilePath());
        // A box the operator closes, not a fading line: the upload's own box follows at once and
        // would cover it.
        if (!SavedFile::keepAside(file, damagedSchemeFilePath())) {
            qCWarning(lcTvWall) << "cannot set" << file << "aside";
            ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                                  CInitLanguage::text(QStringLiteral(LANGKEY("TvWall.Scheme file not saved"))), QMessageBox::Ok);
            return;
        }
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(QStringLiteral(LANGKEY("TvWall.Scheme file set aside")))
                                  .arg(QFileInfo(aside).fileName()),
                              QMessageBox::Ok);
        // Another program may have written the file while the box stood.
        doc = TiXmlDocument();
        if (loadSchemeFile(doc, file, &why) == SchemeFile::Loaded)
            state = SchemeFile::Loaded;
    }
    const SchemeServer server = loggedServer();
    if (state != SchemeFile::Loaded) {
        TiXmlDocument fresh;
        fresh.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
        TiXmlElement *root = append(&fresh, "Schemes");
        TiXmlElement *scheme = append(root, "Scheme");
        setInt(scheme, "ID", program->id);
        nameServer(scheme, server);
        writeScheme(walls, scheme);
        m_writtenEntries.insert(program->id, printed(scheme));
        writeSchemeFile(fresh, file);
        return;
    }
    TiXmlElement *root = doc.RootElement();
    bool before = false;
    TiXmlElement *scheme = schemeEntry(root, program->id, server, &before);
    std::unique_ptr<TiXmlElement> previous;
    if (scheme) {
        previous = copyOf(scheme);
        scheme->Clear();
        if (before)
            nameServer(scheme, server);
    } else {
        scheme = append(root, "Scheme");
        setInt(scheme, "ID", program->id);
        nameServer(scheme, server);
    }
    writeScheme(walls, scheme, previous.get());
    m_writtenEntries.insert(program->id, printed(scheme));
    writeSchemeFile(doc, file);
}

QString CDecCofingPanel::readSchemeFileToEdit(TiXmlDocument &doc) const
{
    if (!multiScheme())
        return QString();
    const QString file = schemeFilePath();
    QString why;
    return loadSchemeFile(doc, file, &why) == SchemeFile::Loaded ? file : QString();
}

void CDecCofingPanel::forgetSchemeFile(int32_t programId)
{
    TiXmlDocument doc;
    const QString file = readSchemeFileToEdit(doc);
    if (file.isEmpty())
        return;
    // This login's entries only: another user's or server's scheme of the id keeps its walls,
    // and so does an entry written before entries named their user or server (the scheme shown
    // was given it when it was selected, unless another login had it first).
    const SchemeServer server = loggedServer();
    bool found = false;
    for (TiXmlElement *e = doc.RootElement()->FirstChildElement(); e;) {
        TiXmlElement *next = e->NextSiblingElement();
        if (hasId(e, programId) && ownEntry(e, server)) {
            doc.RootElement()->RemoveChild(e);
            found = true;
        }
        e = next;
    }
    m_writtenEntries.remove(programId);
    if (found)
        writeSchemeFile(doc, file);
}

void CDecCofingPanel::moveSchemeFile(int32_t from, int32_t to)
{
    if (from == to)
        return;
    TiXmlDocument doc;
    const QString file = readSchemeFileToEdit(doc);
    if (file.isEmpty())
        return;
    // The entry this program wrote for its scheme, as it wrote it: one of the old id that another
    // program of this folder wrote (for the scheme the server gave that id) is that scheme's and
    // stays. This login's entries only: another user's or server's scheme of either id keeps its
    // walls.
    // An entry of the new id here is left from a scheme gone since: the moved one replaces it.
    const auto written = m_writtenEntries.constFind(from);
    if (written == m_writtenEntries.constEnd())
        return;
    const SchemeServer server = loggedServer();
    TiXmlElement *moved = nullptr;
    QList<TiXmlElement *> stale;
    for (TiXmlElement *e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (!ownEntry(e, server))
            continue;
        if (!moved && hasId(e, from) && printed(e) == *written)
            moved = e;
        else if (hasId(e, to))
            stale << e;
    }
    m_writtenEntries.remove(from);
    if (!moved)
        return;
    for (TiXmlElement *e : qAsConst(stale))
        doc.RootElement()->RemoveChild(e);
    setInt(moved, "ID", to);
    m_writtenEntries.insert(to, printed(moved));
    writeSchemeFile(doc, file);
}

void CDecCofingPanel::writeSchemeFile(const TiXmlDocument &doc, const QString &file)
{
    TiXmlPrinter printer;
    doc.Accept(&printer);
    if (SavedFile::write(file, QByteArray(printer.CStr(), int(printer.Size()))))
        return;
    qCWarning(lcTvWall) << "cannot write" << file;
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), SavedFile::failureText(file),
                          QMessageBox::Ok);
}

CDecCofingPanel::SchemeWalls CDecCofingPanel::readWalls(DecoderPreProgram *program)
{
    SchemeWalls walls;
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    // Every decoder placed in the scheme, and those whose wall can be read now.
    QStringList &placed = walls.placed;
    QStringList &ids = walls.ids;
    for (const PreProgramWnd *entry : qAsConst(program->windows)) {
        // The decoder the entry names here (found by its address under another id, or none
        // where its id names a device of another address here: that device's wall is not its).
        const QString here = entry ? CDecoderItem::deviceHere(*entry) : QString();
        const QString id = !here.isEmpty() || !entry || registry->HasDevice(entry->devID) ? here : entry->devID;
        if (id.isEmpty() || placed.contains(id))
            continue;
        placed << id;
        // A web matrix has no wall: its page is all there is of it.
        const CMatrixDevice *device = registry->GetDevice(id);
        if (device && !device->IsWebMatrix())
            ids << id;
    }
    QStringList unread;
    const auto tellUnread = qScopeGuard([&] {
        if (unread.isEmpty())
            return;
        qCWarning(lcTvWall) << "walls not read for the scheme:" << unread;
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(QStringLiteral(LANGKEY("TvWall.Scheme wall not read"))).arg(unread.join(QStringLiteral(", "))),
                              QMessageBox::Ok, boxParent(this));
    });
    QMap<QString, std::shared_ptr<TiXmlElement>> &written = walls.written;
    for (const QString &id : qAsConst(ids)) {
        // Read off the GUI thread, each decoder in its own turn.
        HdCanvasCopy canvas;
        HdTourListCopy tours;
        bool toursRead = false;
        HdWindowStateCopy windowStates;
        awaitDecoderCall(id, [&] {
            canvas = registry->GetWindowConfigCopy(id);
            if (canvas) {
                tours = registry->CreateTourConfigCopy(id, &toursRead);
                windowStates = registry->GetWindowsStateCopy(id);
            }
        });
        // A tour file that was not read is no wall without tours: applied, it would delete them.
        if (!canvas || !toursRead) {
            // The decoder's wall as saved before stays in the scheme, rather than none.
            CMatrixDevice *device = registry->GetDevice(id);
            unread << (device ? device->GetTitle() : id);
            continue;
        }
        auto matrix = std::make_shared<TiXmlElement>("Matrix");
        written.insert(id, matrix);
        matrix->SetAttribute("ID", id.toUtf8().constData());
        // "Height" holds the width and "Width" the height: files in use depend on it.
        TiXmlElement *c = append(matrix.get(), "Canvas");
        setInt(c, "Height", canvas->width);
        setInt(c, "Width", canvas->height);
        setInt(c, "Row", canvas->rows);
        setInt(c, "Col", canvas->cols);
        setInt(c, "Mode", canvas->mode);
        setInt(c, "Resolution", canvas->flag);
        for (const HdScreen *s = canvas->screens; s; s = s->next) {
            TiXmlElement *screen = append(c, "Screen");
            setInt(screen, "ID", s->id);
            setInt(screen, "State", s->st);
            setInt(screen, "Click", s->cl);
            setRect(screen, s->x1, s->y1, s->x2, s->y2);
            setInt(screen, "JointX", s->jointCols);
            setInt(screen, "JointY", s->jointRows);
            for (const HdWindow *w = s->windows; w; w = w->next) {
                TiXmlElement *window = append(screen, "Window");
                setInt(window, "ID", w->id);
                setInt(window, "Number", w->num);
                setRect(window, w->x1, w->y1, w->x2, w->y2);
            }
            for (const HdPipWindow *p = s->pips; p; p = p->next) {
                TiXmlElement *pip = append(screen, "PipWindow");
                setInt(pip, "ID", p->id);
                setInt(pip, "Number", p->num);
                setRect(pip, p->x1, p->y1, p->x2, p->y2);
                int32_t layer = 0;
                static_assert(sizeof p->reserved >= sizeof layer, "the layer sits in the reserved field");
                std::memcpy(&layer, p->reserved, sizeof layer);
                setInt(pip, "Layer", layer);
            }
        }

        TiXmlElement *tour = append(matrix.get(), "Tour");
        for (const HdWinListNode *w = tours.get(); w; w = w->next) {
            TiXmlElement *window = append(tour, "Window");
            setInt(window, "ID", w->outputId);
            for (const HdInputTurningNode *n = w->turningList; n; n = n->next) {
                TiXmlElement *step = append(window, "TourNode");
                setInt(step, "InputID", n->inputId);
                setInt(step, "StayTime", n->longTime);
                if (n->beginTime && n->endTime) {
                    step->SetAttribute("BeginTime", n->beginTime);
                    step->SetAttribute("EndTime", n->endTime);
                }
                setInt(step, "Channel", n->gn);
            }
        }

        TiXmlElement *states = append(matrix.get(), "WinState");
        for (const HdWindowStateNode *n = windowStates.get(); n; n = n->next) {
            TiXmlElement *window = append(states, "Window");
            setInt(window, "ID", n->window);
            setInt(window, "InputID", n->input);
            setInt(window, "Channel", n->stream);
            // Bounded: the field is not trusted to hold its terminating zero.
            window->SetAttribute("Resolution", QByteArray(n->resolution, int(qstrnlen(n->resolution, sizeof n->resolution))).constData());
            setInt(window, "State", n->state);
            setInt(window, "Alarm", n->sixth);
        }
    }
    return walls;
}

void CDecCofingPanel::writeScheme(const SchemeWalls &walls, TiXmlElement *scheme, const TiXmlElement *previous)
{
    const QStringList &placed = walls.placed;
    const QStringList &ids = walls.ids;
    const QMap<QString, std::shared_ptr<TiXmlElement>> &written = walls.written;
    // What the scheme held before stays where it stood: another writer's elements, and the walls
    // of decoders placed in the scheme that were not read now (not registered, a web matrix, an
    // unreadable wall). A wall read now takes the place of its old element and keeps what that
    // element held beyond the wall. Walls of decoders taken off the scheme go.
    QSet<QString> done;
    auto fresh = [&](const QString &id, const TiXmlElement *old) {
        TiXmlElement *matrix = written.value(id).get();
        auto *out = static_cast<TiXmlElement *>(matrix->Clone());
        if (old) {
            for (const TiXmlAttribute *a = old->FirstAttribute(); a; a = a->Next())
                if (!out->Attribute(a->Name()))
                    out->SetAttribute(a->Name(), a->Value());
            for (const TiXmlNode *n = old->FirstChild(); n; n = n->NextSibling()) {
                const QByteArray name = n->ToElement() ? QByteArray(n->Value()) : QByteArray();
                if (name != "Canvas" && name != "Tour" && name != "WinState")
                    out->LinkEndChild(n->Clone());
            }
        }
        done.insert(id);
        return out;
    };
    for (const TiXmlNode *n = previous ? previous->FirstChild() : nullptr; n; n = n->NextSibling()) {
        const TiXmlElement *e = n->ToElement();
        if (!e || QByteArray(e->Value()) != "Matrix") {
            scheme->LinkEndChild(n->Clone());
            continue;
        }
        const char *value = e->Attribute("ID");
        const QString id = value ? QString::fromUtf8(value) : QString();
        if (written.contains(id)) {
            if (!done.contains(id))
                scheme->LinkEndChild(fresh(id, e));
        } else if (placed.contains(id)) {
            scheme->LinkEndChild(n->Clone());
        }
    }
    for (const QString &id : qAsConst(ids))
        if (written.contains(id) && !done.contains(id))
            scheme->LinkEndChild(fresh(id, nullptr));
}

bool CDecCofingPanel::applyScheme(DecoderPreProgram *program)
{
    if (!multiScheme())
        return false;
    holdRefetch();
    const auto release = qScopeGuard([this] { releaseRefetch(); });
    TiXmlDocument doc;
    QString why;
    const SchemeFile state = loadSchemeFile(doc, schemeFilePath(), &why);
    if (state == SchemeFile::Unreadable) {
        qCWarning(lcTvWall) << "cannot read" << schemeFilePath() << "-" << why;
        FancyMessageBox::showMessage(CInitLanguage::text(QStringLiteral(LANGKEY("TvWall.Scheme file unreadable"))));
    }
    if (state != SchemeFile::Loaded || !program)
        return true;
    const int32_t programId = program->id;
    const SchemeServer server = loggedServer();
    bool before = false;
    TiXmlElement *scheme = schemeEntry(doc.RootElement(), programId, server, &before);
    if (!scheme)
        return true;
    if (before && server.known()) {
        // Written before entries named their user or server: this login's scheme of the id takes
        // it over, and another login's scheme of the id no longer applies it.
        nameServer(scheme, server);
        TiXmlPrinter printer;
        doc.Accept(&printer);
        if (!SavedFile::write(schemeFilePath(), QByteArray(printer.CStr(), int(printer.Size()))))
            qCWarning(lcTvWall) << "cannot write" << schemeFilePath() << "- the entry stays as it was written";
    }
    // A box whose id names a device of another address here does not act on that device.
    QSet<QString> here, misnamed;
    for (const PreProgramWnd *entry : qAsConst(program->windows))
        if (entry) {
            here << CDecoderItem::deviceHere(*entry);
            if (!entry->devIP.isEmpty())
                misnamed << entry->devID;
        }
    misnamed -= here;
    for (TiXmlElement *m = scheme->FirstChildElement("Matrix"); m; m = m->NextSiblingElement("Matrix")) {
        const char *id = m->Attribute("ID");
        const QString deviceId = id ? QString::fromUtf8(id) : QString();
        // A decoder no longer registered keeps its wall in the file until it is back.
        if (!CMatrixSdkConnect::instance()->HasDevice(deviceId) || misnamed.contains(deviceId)) {
            qCDebug(lcTvWall) << "scheme" << programId << "wall of" << deviceId << "kept: not registered";
            continue;
        }
        MatrixTask layout;
        layout.deviceId = deviceId;
        layout.kind = 5;
        layout.element1 = copyOf(m->FirstChildElement("Canvas"));
        layout.context = quint64(quintptr(this));
        CNvdDeviceHandle::instance()->AddTask(std::move(layout));

        MatrixTask video;
        video.deviceId = deviceId;
        video.kind = 6;
        video.element1 = copyOf(m->FirstChildElement("WinState"));
        video.element2 = copyOf(m->FirstChildElement("Tour"));
        video.context = quint64(quintptr(this));
        // The end of this task ends this wait, and only this one; so does a worker that will
        // not run it any more (stopped or released).
        CNvdDeviceHandle *worker = CNvdDeviceHandle::instance();
        int applied = 0;
        bool ended = false;
        quint64 serial = 0; // set before the worker's answer is delivered here
        QObject turn;
        CLoadingWidget *indicator = CLoadingWidget::instance();
        const int hold = indicator->hold();
        connect(worker, &CNvdDeviceHandle::sig_TaskEnded, &turn,
                [&applied, &ended, &serial, indicator, hold](quint64 task, int result) {
                    if (task != serial)
                        return;
                    applied = result;
                    ended = true;
                    indicator->release(hold);
                });
        const auto unrun = [indicator, hold] { indicator->release(hold); };
        connect(worker, &QThread::finished, &turn, unrun);
        connect(worker, &QObject::destroyed, &turn, unrun);
        serial = worker->AddTask(std::move(video));
        if (worker->willRun())
            indicator->wait(hold);
        QCoreApplication::sendPostedEvents(&turn, QEvent::MetaCall);
        indicator->release(hold);
        if (!ended)
            applied = -1;
        qCDebug(lcTvWall) << "scheme" << programId << "applied to" << deviceId << applied;
        if (applied != 0) {
            // A refused layout or a failed video: the decoders after this one are left as they are.
            CMatrixDevice *device = CMatrixSdkConnect::instance()->GetDevice(deviceId);
            const QString name = device ? device->GetTitle() : deviceId;
            const QString text = ended ? CInitLanguage::text(QStringLiteral(LANGKEY("TvWall.Scheme not applied"))).arg(name, QString::number(applied))
                                       : CInitLanguage::text(QStringLiteral(LANGKEY("TvWall.Scheme not run"))).arg(name);
            ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), text,
                                  QMessageBox::Ok, boxParent(this));
            break;
        }
    }
    return true;
}

// ---- Device menus ----

QList<QPair<QString, int>> CDecCofingPanel::deviceMenuEntries(const QString &decId, int nAuto) const
{
    QList<QPair<QString, int>> entries;
    entries.append({CInitLanguage::text(LANGKEY("Decoder.Preview")), PreviewCode});
    if (!CMatrixSdkConnect::instance()->HasDevice(decId) && CClient::instance()->getDigitalChannelCount(decId) > 0)
        entries.append({CInitLanguage::text(LANGKEY("Decoder.ChannelConfig")), ChannelConfigCode});
    if (nAuto != 0 && m_editMode)
        entries.append({CInitLanguage::text(LANGKEY("Playback.Delete")), RemoveCode});
    if (CMatrixSdkConnect::instance()->HasDevice(decId)) {
        entries.append({CInitLanguage::text(LANGKEY("Tour Config")), TourCode});
        entries.append({CInitLanguage::text(LANGKEY("Decoder.Init")), InitCode});
    }
    return entries;
}

QAction *CDecCofingPanel::runMenu(QMenu *menu)
{
    return menu->exec(QCursor::pos());
}

void CDecCofingPanel::onShowDecRightMenu(QString decId, int nAuto)
{
    m_menuDeviceId = decId;
    QMenu menu(this);
    for (const auto &entry : deviceMenuEntries(decId, nAuto))
        menu.addAction(entry.first)->setData(entry.second);
    connect(&menu, &QMenu::triggered, this, &CDecCofingPanel::onMenuTriggered);
    runMenu(&menu);
    m_menuDeviceId.clear();
}

CDecoderItem *CDecCofingPanel::menuBox() const
{
    return m_menuBox;
}

void CDecCofingPanel::onBoxRightClicked(CDecoderItem *box)
{
    if (!box || !box->window())
        return;
    m_menuBox = box;
    onShowDecRightMenu(box->deviceHere(), 1);
    m_menuBox.clear();
}

void CDecCofingPanel::onBoxDoubleClicked(CDecoderItem *box)
{
    if (!box || !box->window())
        return;
    const QString device = box->deviceHere();
    if (device.isEmpty()) {
        // Another workstation's device: no screen of this one can show or drive it.
        FancyMessageBox::showMessage(CDecoderItem::titleFor(*box->window()));
        return;
    }
    onShowDecoderDisplay(device);
}

void CDecCofingPanel::onMenuTriggered(QAction *action)
{
    if (!action)
        return;
    switch (action->data().toInt()) {
    case PreviewCode:
        onTreeDecoderShow();
        break;
    case ChannelConfigCode:
        onTreeDecoderConfig();
        break;
    case RemoveCode:
        onRemoveWnd();
        break;
    case InitCode:
        onInitTVWall();
        break;
    case TourCode:
        onTourConfig();
        break;
    default:
        break;
    }
}

void CDecCofingPanel::onTreeDecoderShow()
{
    if (m_menuBox)
        onBoxDoubleClicked(m_menuBox);
    else
        onShowDecoderDisplay(m_menuDeviceId);
}

void CDecCofingPanel::onTreeDecoderConfig()
{
    onShowDigiChlCfg(m_menuDeviceId);
}

void CDecCofingPanel::onRemoveWnd()
{
    m_scene->removeDecoder(m_menuBox);
}

void CDecCofingPanel::onInitTVWall()
{
    const QString id = m_menuDeviceId;
    CMatrixDevice *device = CMatrixSdkConnect::instance()->GetDevice(id);
    const QString name = device && !device->GetTitle().isEmpty() ? device->GetTitle() : id;
    // The decoder's window file is every workstation's, and nothing brings its splits back.
    if (ModalSeam::messageBox(QMessageBox::Question, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Initialise the screens of %1?")).arg(name),
                              QMessageBox::Yes | QMessageBox::No, this, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The notice comes when the decoder has answered; the window is not held meanwhile.
    const QString succeeded = CInitLanguage::text(LANGKEY("Decoder.Screens of %1 initialised")).arg(name);
    const QString failed = CInitLanguage::text(LANGKEY("Decoder.Screens of %1 not initialised")).arg(name);
    queueDecoderCall(id, [id, succeeded, failed] {
        const bool done = CMatrixSdkConnect::instance()->InitScreen(id);
        FancyMessageBox::showMessage(done ? succeeded : failed);
    });
}

void CDecCofingPanel::onTourConfig()
{
    holdRefetch();
    const auto release = qScopeGuard([this] { releaseRefetch(); });
    const QString id = m_menuDeviceId;
    awaitDecoderCall(id, [&id] { return CMatrixSdkConnect::instance()->UpdateWindowsState(id); });
    CMatrixTourConfigPanel dialog;
    dialog.setDeviceId(m_menuDeviceId);
    dialog.move(view->mapToGlobal(QPoint(0, 0)));
    dialog.loadWindows();
    ModalSeam::exec(&dialog);
    // The scheme file records the tours just edited, once the worker has written them.
    dialog.waitForQueuedSteps();
    saveSchemeFile(m_current);
}

void CDecCofingPanel::onShowDecoderDisplay(QString decId)
{
    if (!CDecoderItem::isListedHere(decId)) {
        // Another workstation's device: no screen of this one can show or drive it.
        FancyMessageBox::showMessage(CDecoderItem::titleFor(decId));
        return;
    }
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    if (registry->HasDevice(decId)) {
        CMatrixDevice *device = registry->GetDevice(decId);
        const int kind = device ? device->GetVender() : -1;
        CMatrixPageDialog *page = nullptr;
        if (kind == 0) {
            if (!m_zmContainer) {
                m_zmContainer = new CZMMatrixContainer(this);
                m_zmContainer->fitToDesktop();
            }
            page = m_zmContainer;
        } else if (kind == 1) {
            if (!m_qvContainer) {
                m_qvContainer = new CQvMatrixContainer(this);
                m_qvContainer->fitToDesktop();
            }
            page = m_qvContainer;
        }
        if (page)
            page->setDevice(decId);
        return;
    }
    if (!m_displayBox) {
        m_displayBox = new CDecoderDisplayBox(this);
        m_displayBox->resize(850, 650);
    }
    m_displayBox->move(view->mapToGlobal(QPoint(0, 0)));
    m_displayBox->setDecoder(decId);
    m_displayBox->show();
}

void CDecCofingPanel::onShowDigiChlCfg(QString decId)
{
    if (!m_digiDialog)
        m_digiDialog = new CDigiChannelCfgPanel(this);
    m_digiDialog->setDecoder(decId);
    bringForward(m_digiDialog);
}

int CDecCofingPanel::treeMenuCode(const QModelIndex &row)
{
    const int kind = row.data(NodeKindRole).toInt();
    if (kind == KindDepartment)
        return 11;
    if (kind == KindDevice)
        return 12;
    return -1;
}

void CDecCofingPanel::onDeviceTreeRightClicked(QModelIndex index)
{
    const int code = treeMenuCode(index);
    if (code < 0)
        return;
    m_orgTree->setMenuRow(index);
    QMenu menu(this);
    menu.addAction(CInitLanguage::text(LANGKEY("expand")))->setData(code);
    connect(&menu, &QMenu::triggered, this, &CDecCofingPanel::onDeviceTreeTriggered);
    runMenu(&menu);
}

void CDecCofingPanel::onDeviceTreeTriggered(QAction *pAction)
{
    if (!pAction)
        return;
    const QModelIndex row = m_orgTree->menuRow();
    if (!row.isValid())
        return;
    const int code = pAction->data().toInt();
    if (code == 11) {
        m_orgTree->expand(row);
        CClient::instance()->loadDepartment(row.data(kDepartmentIdRole).toString());
    } else if (code == 12) {
        CClient::instance()->loadChannels(row.data(NodeIdRole).toString());
    }
}

void CDecCofingPanel::onMatrixWndClosed()
{
    // The scheme is held across the reads of its walls and their boxes: a fetch waits until then.
    holdRefetch();
    const auto release = qScopeGuard([this] { releaseRefetch(); });
    saveSchemeFile(m_current);
}

void CDecCofingPanel::onTreeItemPressed(QTreeWidgetItem *) {}

bool CDecCofingPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (m_orgTree && watched == m_orgTree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::RightButton) {
            // The menu is the highlighted row's (the press made it current), and only over it: a
            // press released on another row opens none.
            const QModelIndex at = m_orgTree->indexAt(me->pos());
            const QModelIndex current = m_orgTree->currentIndex();
            const QModelIndex row = at.isValid() && current.isValid() && at.sibling(at.row(), 0) == current.sibling(current.row(), 0)
                ? current.sibling(current.row(), 0)
                : QModelIndex();
            const int kind = row.data(NodeKindRole).toInt();
            if (row.isValid() && kind == KindDecoderDevice)
                onShowDecRightMenu(row.data(NodeIdRole).toString(), 0);
            else if (row.isValid() && kind == KindDepartment)
                onDeviceTreeRightClicked(row);
        }
    }
    return QFrame::eventFilter(watched, event);
}

void CDecCofingPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
}

void CDecCofingPanel::hideEvent(QHideEvent *event)
{
    // The page's own windows go with it, also when the page is hidden with the page around it
    // (another page chosen): Qt hides no window with its parent.
    if (!event->spontaneous()) {
        if (m_displayBox)
            m_displayBox->hide();
        if (m_digiDialog) {
            m_channelDialogWasVisible = m_digiDialog->isVisible();
            m_digiDialog->hide();
        }
    }
    // Scheme edits not saved are not uploaded without a word: Apply or Discard is asked once
    // the switch to another page is done (the quit asks before the program ends).
    if (hasUnsavedScheme()) {
        if (!event->spontaneous() && window() != this && window()->isVisible())
            QMetaObject::invokeMethod(this, &CDecCofingPanel::askAboutSchemeEdits, Qt::QueuedConnection);
        QFrame::hideEvent(event);
        return;
    }
    // The server's document is another operator's too: left with nothing changed here since
    // it was read or sent, the page sends nothing over what they may have saved meanwhile.
    const QByteArray now = programsText();
    if (!now.isEmpty() && now == m_sentPrograms) {
        QFrame::hideEvent(event);
        return;
    }
    // Leaving the page asks for nothing else: a failure is a notice, not a box.
    const int result = CClient::instance()->saveDecoderPreProgram();
    if (result >= 0)
        m_sentPrograms = programsText();
    if (result == CClient::PreProgramNotRead)
        FancyMessageBox::showMessage(CInitLanguage::text(QStringLiteral(LANGKEY("TvWall.Schemes not read whole"))));
    // Kept here by the operator (the merge question cancelled): nothing went, nothing failed.
    else if (result < 0 && result != CClient::PreProgramHeldBack)
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Tip.Upload Failed!")) + CInitLanguage::text(LANGKEY("error:%1")).arg(result));
    QFrame::hideEvent(event);
}
