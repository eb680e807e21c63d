/*
 * Builds the fisheye tool strip from the fish type. Every shape button sits in one exclusive
 * button group whose id encodes mount * 11 + shape, so a click decodes straight into the pair that
 * sig_setVRMountAndShapeType emits. Fish types of layout kind 1 get ceiling and wall mount
 * buttons, kept outside the group, beside ten ceiling shapes and two wall shapes. Kind 2 gets one
 * row of five shapes under mount 4. setMountAndShape checks the buttons of a pair, both at
 * construction and when the window reports the renderer's choice.
 */
#include "cvrtoolwidget.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QPainter>
#include <QToolButton>

#include "cinitlanguage.h"

namespace {

// Indexed by shape number 0..10; each name is both the translation key of a tooltip and the stem
// of its icon files.
const char *const kShapes[] = {"Ball",     "Ball_Hat",     "Ball_Bowl", "Cylinder",   "Cylinders", "Rectangle",
                               "Rectangle_2R", "Grid_4R", "Grid_1O_5R", "Grid_1L_2R", "Grid_3R"};

} // namespace

QString CVRToolWidget::shapeName(int shape)
{
    return shape >= 0 && shape < 11 ? QString::fromLatin1(kShapes[shape]) : QString();
}

QString CVRToolWidget::iconDir()
{
    // The application folder the program was set up with (the executable's by default).
    QString app = CInitLanguage::instance()->appPath();
    if (app.isEmpty())
        app = QCoreApplication::applicationDirPath();
    return app + QStringLiteral("/skin/VR/icons");
}

QString CVRToolWidget::buttonStyle(const QString &iconDir, const QString &name)
{
    // The icons are read from a subfolder of iconDir; the hover, press and checked states all show
    // the Select image.
    return QStringLiteral("QToolButton{border:0px;background: transparent;border-image:url(%1/Lumavik/VR_%2_Normal.png)}"
                          "QToolButton:hover{border:0px;background: transparent;border-image:url(%1/Lumavik/VR_%2_Select.png)}"
                          "QToolButton:press{border:0px;background: transparent;border-image:url(%1/Lumavik/VR_%2_Select.png)}"
                          "QToolButton:checked{border:0px;background: transparent;border-image:url(%1/Lumavik/VR_%2_Select.png);"
                          "color:rgb(250,250,250)}")
        .arg(iconDir, name);
}

CVRToolWidget::CVRToolWidget(int fishType, int mount, int shape, QWidget *parent)
    : QWidget(parent)
    , m_fishType(fishType)
    , m_mount(mount)
    , m_shape(shape)
{
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setObjectName(QStringLiteral("VRtoolWidget"));
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    connect(m_group, SIGNAL(buttonClicked(int)), this, SLOT(onBtnClicked(int)));

    const QString iconDir = CVRToolWidget::iconDir();
    // Fish type 0 means no fisheye, so the strip stays hidden and empty.
    if (fishType == 0) {
        hide();
    } else if (layoutKind() == 1) {
        CInitLanguage *lang = CInitLanguage::instance();
        m_ceiling = makeButton(iconDir, QStringLiteral("Ceiling"), lang->translate(QStringLiteral("Ceiling")));
        m_layout->addWidget(m_ceiling, 0, 0);
        for (int s = 0; s <= 9; ++s) {
            QToolButton *b = makeButton(iconDir, shapeName(s), lang->translate(shapeName(s)));
            // Ceiling shapes take ids 0..9, that is mount 0 with shape s.
            m_group->addButton(b, s);
            m_layout->addWidget(b, 0, s + 1);
        }
        m_wall = makeButton(iconDir, QStringLiteral("Wall"), lang->translate(QStringLiteral("Wall")));
        m_layout->addWidget(m_wall, 1, 0);
        int column = 1;
        for (int s : {0, 5}) {
            QToolButton *b = makeButton(iconDir, shapeName(s), lang->translate(shapeName(s)));
            // Wall shapes get ids 11 and 16, which decode to mount 1 with shapes 0 and 5.
            m_group->addButton(b, 11 + s);
            m_layout->addWidget(b, 1, column++);
        }
        // The mount follows the shape chosen: a mount button shows it and a click does not move it.
        for (QToolButton *b : {m_ceiling, m_wall})
            connect(b, &QToolButton::clicked, this, [this] {
                // A click has already toggled the button's check, so both buttons are set again
                // from m_mount.
                m_ceiling->setChecked(m_mount == 0);
                m_wall->setChecked(m_mount == 1);
            });
    } else if (layoutKind() == 2) {
        int column = 0;
        for (int s : {0, 3, 5, 7, 10}) {
            // Shape 0 of this layout shows the Cylinders icon, while its tooltip still names shape
            // 0.
            const QString icon = s == 0 ? QStringLiteral("Cylinders") : shapeName(s);
            QToolButton *b = makeButton(iconDir, icon, CInitLanguage::instance()->translate(shapeName(s)));
            // Ids 44 + s decode to mount 4 with shape s; for example, 47 gives mount 4 and shape
            // 3.
            m_group->addButton(b, 44 + s);
            m_layout->addWidget(b, 0, column++);
        }
    }
    // Checks the buttons of the initial pair; a pair with no button leaves every shape unchecked.
    setMountAndShape(mount, shape);
}

CVRToolWidget::~CVRToolWidget() = default;

QToolButton *CVRToolWidget::makeButton(const QString &iconDir, const QString &icon, const QString &tip)
{
    auto *b = new QToolButton(this);
    b->setMaximumSize(20, 20);
    b->setToolTip(tip);
    b->setStyleSheet(buttonStyle(iconDir, icon));
    b->setCheckable(true);
    b->setChecked(false);
    return b;
}

int CVRToolWidget::layoutKind() const
{
    switch (m_fishType) {
    case 1:
    case 2:
    case 4:
        return 1;
    case 3:
    case 5:
        return 2;
    default:
        return 0;
    }
}

void CVRToolWidget::setMountAndShape(int mount, int shape)
{
    m_mount = mount;
    m_shape = shape;
    if (m_fishType == 0) {
        hide();
        return;
    }
    const int kind = layoutKind();
    if (kind != 1 && kind != 2)
        return;
    if (kind == 1 && m_ceiling && m_wall) {
        m_ceiling->setChecked(mount == 0);
        m_wall->setChecked(mount == 1);
    }
    // An exclusive group keeps its checked button when it is unchecked: a shape that this mount
    // does not offer would leave the old shape checked beside it.
    m_group->setExclusive(false);
    // Kind 2 ids run from 44 to 54, and the kind 1 ids 0..16 fall within 0..43.
    const int first = kind == 2 ? 44 : 0;
    const int last = kind == 2 ? 54 : 43;
    for (int id = first; id <= last; ++id)
        if (QAbstractButton *b = m_group->button(id))
            b->setChecked(false);
    if (QAbstractButton *b = m_group->button(mount * 11 + shape))
        b->setChecked(true);
    m_group->setExclusive(true);
}

void CVRToolWidget::setSmallButtons(bool small)
{
    // m_small starts at -1, so the first call always sets the sizes.
    if (m_small == int(small))
        return;
    m_small = int(small);
    const QSize size = small ? QSize(10, 10) : QSize(20, 20);
    for (QToolButton *b : {m_ceiling, m_wall})
        if (b)
            b->setFixedSize(size);
    // Ids 0..54 cover both layouts; an id with no button is skipped.
    for (int id = 0; id <= 54; ++id)
        if (QAbstractButton *b = m_group->button(id))
            b->setFixedSize(size);
}

void CVRToolWidget::onBtnClicked(int id)
{
    // A negative id carries no mount or shape to decode.
    if (id < 0)
        return;
    // For example, id 16 decodes to mount 1 (16 / 11) and shape 5 (16 % 11); the strip checks
    // itself before the pair is emitted.
    setMountAndShape(id / 11, id % 11);
    emit sig_setVRMountAndShapeType(id / 11, id % 11);
}

void CVRToolWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Paints a translucent black backdrop (alpha 200) under the buttons.
    p.fillRect(rect(), QColor(0, 0, 0, 200));
}
