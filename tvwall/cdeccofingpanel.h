#pragma once
// The TV wall page: device lists in a drawer on the left, a row of scheme buttons and the wall
// scene on the right. Schemes are the decoder pre-programs of the server; with the local
// "MatrixMultiScheme" setting on, "MatrixScheme.xml" also keeps each placed decoder's wall
// (layout, tours, window video), which selecting the scheme pushes back to the decoders.
#include <QFrame>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QModelIndex>
#include <QPointer>
#include <QRect>
#include <QToolButton>

#include <memory>

#include "ui_cdeccofingpanel.h"
#include "xmldecoderdocuments.h"

class QHBoxLayout;
class QScrollArea;

class CDecoderDisplayBox;
class CDecoderItem;
class CDigiChannelCfgPanel;
class CMyFilterTreeView;
class CQvMatrixContainer;
class CTVWallTreeView;
class CXmlDecoderPreProgramManager;
class CZMMatrixContainer;
class QAction;
class QMenu;
class QSpacerItem;
class QTreeWidgetItem;
class QTVWallScene;
class TiXmlDocument;
class TiXmlElement;

class CSchemeButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CSchemeButton(const QString &text, QWidget *parent = nullptr);

    void setData(DecoderPreProgram *program) { m_program = program; }
    DecoderPreProgram *data() const { return m_program; }
    // The scheme's name; the button shows it whole, or cut with an ellipsis and whole as its tip.
    QString name() const { return m_name; }

signals:
    void sig_clicked(CSchemeButton *button);

public slots:
    void onBtnClicked();

protected:
    bool event(QEvent *event) override;

private:
    void fitName();

    DecoderPreProgram *m_program = nullptr;
    QString m_name;
};

class CDecCofingPanel : public QFrame, public Ui_CDecCofingPanel
{
    Q_OBJECT
public:
    // Codes of the device menu's actions.
    enum MenuCode { PreviewCode = 0, ChannelConfigCode = 1, RemoveCode = 2, InitCode = 3, TourCode = 4 };

    explicit CDecCofingPanel(QWidget *parent = nullptr);
    ~CDecCofingPanel() override;

    void setDisplayRect(const QRect &rect) { m_displayRect = rect; }
    QRect displayRect() const { return m_displayRect; }

    // The scheme file: the application folder and "/MatrixScheme.xml".
    static QString schemeFilePath();
    // Where an unreadable scheme file is set aside when a scheme is saved: the same name
    // followed by ".damaged" (replacing an older one).
    static QString damagedSchemeFilePath() { return schemeFilePath() + QStringLiteral(".damaged"); }

    QTVWallScene *scene() const { return m_scene; }
    CMyFilterTreeView *organisationTree() const { return m_orgTree; }
    CTVWallTreeView *deviceList() const { return m_deviceList; }
    QList<CSchemeButton *> schemeButtons() const { return m_buttons; }
    CSchemeButton *selectedButton() const { return m_selected; }
    DecoderPreProgram *currentProgram() const { return m_current; }
    bool isUnsaved() const { return m_unsaved; }
    bool isEditMode() const { return m_editMode; }
    CDecoderDisplayBox *displayBox() const { return m_displayBox; }
    CDigiChannelCfgPanel *channelDialog() const { return m_digiDialog; }
    CZMMatrixContainer *decoderPage() const { return m_zmContainer; }
    CQvMatrixContainer *matrixPage() const { return m_qvContainer; }
    QString menuDeviceId() const { return m_menuDeviceId; }
    CDecoderItem *menuBox() const;

    // The device menu's entries (text, code) for the device, as onShowDecRightMenu offers them.
    QList<QPair<QString, int>> deviceMenuEntries(const QString &decId, int nAuto) const;
    // The department/device menu's code for an organisation row (11, 12), or -1 for none.
    static int treeMenuCode(const QModelIndex &row);

    // The scheme in edit mode differs from what it was when editing began (or is new).
    bool hasUnsavedScheme() const;
    // The scheme's edits or the digital channel dialog's, not saved.
    bool hasUnsavedWork() const;
    // Before the program ends: asks for the digital channel dialog's edits and the scheme's
    // (Apply, Discard, Cancel); false when the program is to stay.
    bool settleEditsBeforeQuit();

    // Runs the scheme's saved wall on its decoders; false when the local setting is off.
    bool applyScheme(DecoderPreProgram *program);
    // Writes the program's wall into "MatrixScheme.xml" (setting on only).
    void saveSchemeFile(DecoderPreProgram *program);
    // Takes the walls of a deleted scheme out of the scheme file.
    void forgetSchemeFile(int32_t programId);
    // The walls kept for scheme `from` go to scheme `to` (a scheme that went up under a new id).
    void moveSchemeFile(int32_t from, int32_t to);
    // The scheme file's path once it is read whole into doc; empty when the setting is off or
    // the file is missing or unreadable (nothing to change in it then).
    QString readSchemeFileToEdit(TiXmlDocument &doc) const;
    // Writes the scheme file; a box tells the operator when it was not written.
    static void writeSchemeFile(const TiXmlDocument &doc, const QString &file);

public slots:
    void onNewScheme();
    void onModify(bool bModify);
    void onRemoveScheme();
    // The upload's result (CClient::saveDecoderPreProgram).
    int onSavePreProgram(bool bHandle);
    void onSaveLayout();
    void onSchemeButtonClicked(CSchemeButton *pButton);
    void onShowDecoderDisplay(QString decId);
    // The menu of a device: of the organisation tree (nAuto 0), or of a scheme box's device
    // (nAuto 1, with Delete in edit mode; onBoxRightClicked opens it for the box clicked).
    void onShowDecRightMenu(QString decId, int nAuto);
    // A scheme box clicked, named by its entry id (QTVWallScene::box): its menu and its double
    // click act on the device the box finds here, and refuse with the box's words where it
    // finds none; its Delete takes that box.
    void onBoxRightClicked(CDecoderItem *box);
    void onBoxDoubleClicked(CDecoderItem *box);
    void onMenuTriggered(QAction *action);
    void onTreeDecoderShow();
    void onTreeDecoderConfig();
    void onRemoveWnd();
    void onInitTVWall();
    void onTourConfig();
    void onShowDigiChlCfg(QString decId);
    void onDeviceTreeRightClicked(QModelIndex index);
    void onDeviceTreeTriggered(QAction *pAction);
    void onMatrixWndClosed();
    void onTreeItemPressed(QTreeWidgetItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Asked once the page has been left with scheme edits not saved: Apply or Discard.
    void askAboutSchemeEdits();
    // Saves and uploads the scheme; a failed upload leaves the edits pending in edit mode.
    int saveSchemeEdits();
    // The scheme back as it was when editing began; a new scheme never saved goes.
    void discardSchemeEdits();
    void dropSelectedButton();
    void retireButton(CSchemeButton *button);
    int askSchemeUnsaved(QMessageBox::StandardButtons buttons, QWidget *parent);
    void buildDeviceTrees();
    void fitDrawerWidth();
    // One button per program; the program in use is selected, and applied to the wall when
    // apply is true (the page's first fetch).
    void loadSchemeButtons(bool apply = true);
    // While the last pre-program fetch did not read the server's document, fetches it again
    // and shows its schemes (not while a scheme is being edited).
    // 0 when nothing was fetched or the fetch read the schemes; else the fetch's failure,
    // told on the notice line when tell is set (the page is shown).
    int refetchUnreadPrograms(bool tell);
    // The bar's buttons and the scene let the programs go before a read replaces them (the id
    // of the scheme shown is returned), and show the programs read, that scheme chosen again.
    int32_t dropSchemeBar();
    void showSchemeBar(int32_t shown);
    // The bar's scheme of the id is the one shown, checked and on the scene, not applied; which
    // scheme is in use stays as the document marks it (a click on the shown one chooses it).
    void markShown(int32_t shown);
    // A step that keeps a program across a wait holds the fetch until it has ended.
    void holdRefetch();
    void releaseRefetch();
    // False when the scheme edited now stays (its edits cancelled or not saved).
    bool selectScheme(CSchemeButton *button);
    // Save, Discard or Cancel for the scheme's edits not saved; false when the page is to stay
    // on the scheme (cancelled, or the upload refused).
    bool settleSchemeEdits(QWidget *parent);
    // The walls of a scheme's decoders as read now ("Matrix" elements by decoder id), and the
    // decoders placed in it.
    struct SchemeWalls
    {
        QStringList placed;
        QStringList ids;
        QMap<QString, std::shared_ptr<TiXmlElement>> written;
    };
    // Reads the walls of the scheme's decoders; the operator is told of those not read.
    SchemeWalls readWalls(DecoderPreProgram *program);
    // Fills the scheme element; a decoder whose wall was not read keeps its element of the
    // scheme as saved before (previous).
    static void writeScheme(const SchemeWalls &walls, TiXmlElement *scheme, const TiXmlElement *previous = nullptr);
    bool multiScheme() const;
    CSchemeButton *addSchemeButton(DecoderPreProgram *program);
    void insertSchemeButton(CSchemeButton *button);
    void showChosenButton();
    // Runs the menu at the cursor (a test answers it instead).
    QAction *runMenu(QMenu *menu);

    CMyFilterTreeView *m_orgTree = nullptr;
    CTVWallTreeView *m_deviceList = nullptr;
    QTVWallScene *m_scene = nullptr;
    CDecoderDisplayBox *m_displayBox = nullptr;
    CQvMatrixContainer *m_qvContainer = nullptr;
    CZMMatrixContainer *m_zmContainer = nullptr;
    bool m_channelDialogWasVisible = false;
    CDigiChannelCfgPanel *m_digiDialog = nullptr;
    CXmlDecoderPreProgramManager *m_programs = nullptr;
    QString m_menuDeviceId;
    QPointer<CDecoderItem> m_menuBox; // the scheme box whose menu stands, or none
    DecoderPreProgram *m_current = nullptr;
    bool m_unsaved = false;
    bool m_editMode = false;
    bool m_newSchemeInEdit = false;
    QList<CSchemeButton *> m_buttons;
    CSchemeButton *m_selected = nullptr;
    QRect m_displayRect;
    QSpacerItem *m_spacer = nullptr;
    // The scheme buttons' row, which scrolls sideways where the page has less room than they
    // need.
    QScrollArea *m_schemeStrip = nullptr;
    QHBoxLayout *m_schemeRow = nullptr;
    // The current scheme's placed decoders when edit mode began, and for a new scheme the one
    // that was current before it.
    QList<PreProgramWnd> m_editStart;
    DecoderPreProgram *m_beforeNew = nullptr;
    int32_t m_inUseBeforeNew = -1;
    // The programs as last read from the server or sent to it.
    QByteArray programsText() const;
    QByteArray m_sentPrograms;
    // The scheme file's entries this program wrote, as written, by scheme id: a scheme that goes
    // up under a new id takes along only its own entry.
    QHash<int32_t, QByteArray> m_writtenEntries;
    int m_refetchHold = 0;
    int32_t m_mergedShown = -1;
    bool m_refetchWanted = false;
};
