#include "cmatrixtourconfigpanel.h"

CMatrixTourConfigPanel::CMatrixTourConfigPanel() : QDialog(nullptr) {}

CMatrixTourConfigPanel::~CMatrixTourConfigPanel() = default;

void CMatrixTourConfigPanel::setDeviceId(const QString &deviceId) { m_deviceId = deviceId; }

void CMatrixTourConfigPanel::loadWindows() {}

QString CMatrixTourConfigPanel::buildStreamUrl(const QString &, int, int) { return QString(); }

void CMatrixTourConfigPanel::onWindowClick(const QModelIndex &) {}

void CMatrixTourConfigPanel::onDeviceTreeDoubleClicked(const QModelIndex &) {}

void CMatrixTourConfigPanel::onRemoveChannel(QTreeWidgetItem *) {}

void CMatrixTourConfigPanel::onHandleResult(const QString &, const QString &, int, int, int, int) {}

void CMatrixTourConfigPanel::onCancel() { close(); }
