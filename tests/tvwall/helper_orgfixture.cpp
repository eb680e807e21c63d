#include "helper_orgfixture.h"

#include "cdevicemanager.h"
#include "florganization.h"

#include <QFile>
#include <QTextCodec>

OrgFixture::OrgFixture()
    : devices(std::make_unique<CDeviceManager>())
{
    QFile f(clienttest::sourceDir("/resources/app/demo-server/organization.xml"));
    f.open(QIODevice::ReadOnly);
    // The server sends the organisation as GB18030; the demo file is UTF-8.
    const QByteArray org = QTextCodec::codecForName("GB18030")->fromUnicode(QString::fromUtf8(f.readAll()));
    CFLOrganization doc;
    doc.Parse(org.constData());
    devices->loadOrganization(&doc);
}

OrgFixture::~OrgFixture() = default;
